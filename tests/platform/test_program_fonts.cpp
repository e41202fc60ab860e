// Which characters the program's fonts draw: code page 1252 and what the
// Liberation faces hold are drawn, anything else is one "?" per character.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "platform/Font.h"
#include "platform/ProgramFonts.h"
#include "platform/TrueTypeFace.h"

using namespace fc;

TEST(ProgramFonts, ACharacterNoFaceHoldsIsOneQuestionMark)
{
    ASSERT_TRUE(ProgramFace(ProgramFaceIndex(QStringLiteral("ARIAL"), false, false)))
        << "the Liberation fonts are installed";
    const QString loneHigh(QChar(0xD83D)), loneLow(QChar(0xDE00));
    const struct {
        QString text, shown;
    } cases[] = {
        {QStringLiteral("Hotel Nord, 25 €"), QStringLiteral("Hotel Nord, 25 €")},
        {QStringLiteral("Łódź ΔT ≥ 5 K – Αθήνα, Москва"), QStringLiteral("Łódź ΔT ≥ 5 K – Αθήνα, Москва")},
        // Thousands separators of the system locales, and a tab.
        {QStringLiteral("1\u202F000\u00A0000\u2009,5\t"), QStringLiteral("1\u202F000\u00A0000\u2009,5\t")},
        {QStringLiteral("A水B😀C"), QStringLiteral("A?B?C")},
        {QStringLiteral("😀😀水"), QStringLiteral("???")},
        {QStringLiteral("a") + loneHigh + QStringLiteral("b") + loneLow, QStringLiteral("a?b?")},
        {loneHigh, QStringLiteral("?")},
        // A control character of the upper half, not in code page 1252.
        {QStringLiteral("x\u0081y"), QStringLiteral("x?y")},
    };
    for (const auto& c : cases) {
        for (const char* family : {"Arial", "Times New Roman", "Courier New"}) {
            const TFont font = MakeFont(QString::fromLatin1(family), 8, fsBold);
            SCOPED_TRACE(c.text.toStdString() + " in " + family);
            EXPECT_EQ(ProgramFontsText(c.text, font).toStdString(), c.shown.toStdString());
            // The decision per character is the one the text gives.
            const int face = ProgramFaceIndex(font);
            int unshown = 0;
            for (qsizetype i = 0; i < c.text.size(); ++i)
                unshown += ProgramGlyph(c.text, i, face) == kNoProgramFont;
            EXPECT_EQ(unshown, c.shown.count(u'?'));
        }
    }
}

// The screen's font names reach the Liberation face of their family and
// style, the face the PDF's standard font of that name embeds beside it.
TEST(ProgramFonts, FontNamesReachTheFaceOfTheirFamilyAndStyle)
{
    const struct {
        const char* name;
        bool bold, italic;
        const char* face;
    } cases[] = {
        {"courier new", false, false, "LiberationMono-Regular"}, {"ARIAL", true, false, "LiberationSans-Bold"},
        {"MS Sans Serif", false, true, "LiberationSans-Italic"},
        {"Times New Roman", true, true, "LiberationSerif-BoldItalic"},
        {"Tahoma", false, false, "LiberationSans-Regular"},
    };
    for (const auto& c : cases) {
        const auto face = ProgramFace(ProgramFaceIndex(QString::fromLatin1(c.name), c.bold, c.italic));
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->PostScriptName.toStdString(), c.face);
    }
    EXPECT_FALSE(ProgramFace(12));
    EXPECT_FALSE(ProgramFace(-1));
}

namespace {

// FONTCONFIG_FILE for the scope (unset for none), and the faces looked up
// afresh both when it is set and when it is restored.
class ScopedFontconfigFile {
public:
    ScopedFontconfigFile(const std::optional<QString>& file, std::optional<QStringList> folders)
        : had_(qEnvironmentVariableIsSet("FONTCONFIG_FILE")), previous_(qgetenv("FONTCONFIG_FILE"))
    {
        if (file)
            qputenv("FONTCONFIG_FILE", QFile::encodeName(*file));
        else
            qunsetenv("FONTCONFIG_FILE");
        ReloadProgramFontsForTests(std::move(folders));
    }
    ~ScopedFontconfigFile()
    {
        if (had_)
            qputenv("FONTCONFIG_FILE", previous_);
        else
            qunsetenv("FONTCONFIG_FILE");
        ReloadProgramFontsForTests();
    }
    ScopedFontconfigFile(const ScopedFontconfigFile&) = delete;
    ScopedFontconfigFile& operator=(const ScopedFontconfigFile&) = delete;

private:
    bool had_;
    QByteArray previous_;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

} // namespace

// The faces are where the system's fontconfig says they are, in a folder of
// any name; the usual folders are looked in when it knows none, and with
// the faces nowhere, a letter beyond code page 1252 is a "?".
TEST(ProgramFonts, FacesAreFoundWhereFontconfigSaysTheSystemKeepsThem)
{
    const int bold = ProgramFaceIndex(QStringLiteral("Arial"), true, false);
    const QString installed = ProgramFaceFile(bold);
    ASSERT_FALSE(installed.isEmpty()) << "the Liberation fonts are installed";
    ASSERT_EQ(ProgramFace(bold)->PostScriptName.toStdString(), "LiberationSans-Bold");

    QTemporaryDir dir;
    const QString fonts = dir.filePath(QStringLiteral("fonts")), kept = fonts + "/liberation-sans/LiberationSans-Bold.ttf";
    QDir().mkpath(fonts + "/liberation-sans");
    ASSERT_TRUE(QFile::copy(installed, kept));
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    auto config = [&](const QString& name, const QString& fontFolder) {
        const QString file = dir.filePath(name);
        WriteFile(file, QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                       "<fontconfig>\n<dir>%1</dir>\n<cachedir>%2</cachedir>\n</fontconfig>\n")
                            .arg(fontFolder.toHtmlEscaped(), dir.filePath(QStringLiteral("cache")).toHtmlEscaped())
                            .toUtf8());
        return file;
    };
    const QString withFace = config(QStringLiteral("fonts.conf"), fonts);
    const QString withoutFace = config(QStringLiteral("empty.conf"), dir.filePath(QStringLiteral("empty")));
    const QString cyrillic = QStringLiteral("Москва 25 €");

    {
        ScopedFontconfigFile scoped(withFace, QStringList());
        EXPECT_EQ(ProgramFaceFile(bold).toStdString(), kept.toStdString());
        ASSERT_TRUE(ProgramFace(bold));
        EXPECT_EQ(ProgramFace(bold)->PostScriptName.toStdString(), "LiberationSans-Bold");
        EXPECT_EQ(ProgramFontsText(cyrillic, bold).toStdString(), cyrillic.toStdString());
        // Only that face is there.
        EXPECT_FALSE(ProgramFace(ProgramFaceIndex(QStringLiteral("Arial"), false, false)));
        EXPECT_EQ(ProgramFontsText(cyrillic, ProgramFaceIndex(QStringLiteral("Arial"), false, false)).toStdString(),
                  "?????? 25 €");
    }
    {
        ScopedFontconfigFile scoped(withoutFace, QStringList{fonts + "/liberation-sans"});
        EXPECT_EQ(ProgramFaceFile(bold).toStdString(), kept.toStdString()) << "the usual folders are looked in";
    }
    {
        ScopedFontconfigFile scoped(withoutFace, QStringList());
        EXPECT_FALSE(ProgramFace(bold));
        EXPECT_EQ(ProgramFaceFile(bold).toStdString(), "");
        EXPECT_EQ(ProgramFontsText(cyrillic, bold).toStdString(), "?????? 25 €");
        int unshown = 0;
        for (qsizetype i = 0; i < cyrillic.size(); ++i)
            unshown += ProgramGlyph(cyrillic, i, bold) == kNoProgramFont;
        EXPECT_EQ(unshown, 6);
    }
    {
        // A file that is no font, where fontconfig's would be, gives way to
        // the next.
        ScopedFontconfigFile scoped(withoutFace, QStringList{dir.filePath(QStringLiteral("bad")), fonts + "/liberation-sans"});
        WriteFile(dir.filePath(QStringLiteral("bad/LiberationSans-Bold.ttf")), QByteArray(4096, 'x'));
        EXPECT_EQ(ProgramFaceFile(bold).toStdString(), kept.toStdString());
    }
    {
        // As the machine is set, fontconfig alone finds every face.
        ScopedFontconfigFile scoped(std::nullopt, QStringList());
        for (int face = 0; face < 12; ++face) {
            ASSERT_TRUE(ProgramFace(face)) << face;
            EXPECT_TRUE(ProgramFaceFile(face).endsWith(ProgramFace(face)->PostScriptName + ".ttf"))
                << ProgramFaceFile(face).toStdString();
        }
    }
    // As the machine is set again.
    EXPECT_EQ(ProgramFaceFile(bold).toStdString(), installed.toStdString());
}

// Every UTF-16 unit against code page 1252 as published: the byte of the
// unit, a blank for the space-like separators, -1 for anything else; and
// back from the byte to the character.
TEST(ProgramFonts, WinAnsiBytesOfEveryUnit)
{
    const char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    std::vector<int> want(0x10000, -1);
    for (int u = 0; u < 0x100; ++u)
        if (u < 0x80 || u >= 0xA0)
            want[size_t(u)] = u;
    for (int b = 0; b < 32; ++b)
        if (high[b])
            want[high[b]] = 0x80 + b;
    for (int u : {0x00A0, 0x2007, 0x2009, 0x202F})
        want[size_t(u)] = 0x20;
    int wrong = 0;
    for (int u = 0; u < 0x10000; ++u)
        if (WinAnsiByte(char16_t(u)) != want[size_t(u)] && ++wrong < 10)
            ADD_FAILURE() << "U+" << std::hex << u << ": " << std::dec << WinAnsiByte(char16_t(u)) << " against "
                          << want[size_t(u)];
    EXPECT_EQ(wrong, 0);
    for (int b = 0; b < 0x100; ++b)
        EXPECT_EQ(WinAnsiChar(b), b >= 0x80 && b < 0xA0 ? char32_t(high[b - 0x80]) : char32_t(b)) << b;
    EXPECT_EQ(WinAnsiChar(-1), 0u);
    EXPECT_EQ(WinAnsiChar(0x100), 0u);
}
