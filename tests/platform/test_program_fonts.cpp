// Which characters the program's fonts draw: code page 1252 and what the
// Liberation faces hold are drawn, anything else is one "?" per character.
#include <gtest/gtest.h>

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
