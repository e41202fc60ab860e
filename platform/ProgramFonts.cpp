#include "ProgramFonts.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <array>
#include <mutex>

#include "Font.h"
#include "TrueTypeFace.h"

namespace fc {

int ProgramFaceIndex(const QString& FontName, bool Bold, bool Italic)
{
    // The families the screen's font names resolve to (the text measurer
    // resolves them the same way); any other name is drawn in Sans.
    const QString n = FontName.trimmed().toLower();
    int family = 1;
    if (n == QLatin1String("courier new") || n == QLatin1String("courier") || n == QLatin1String("fixedsys")
        || n == QLatin1String("liberation mono"))
        family = 0;
    else if (n == QLatin1String("times new roman") || n == QLatin1String("times") || n == QLatin1String("ms serif")
             || n == QLatin1String("liberation serif"))
        family = 2;
    return family * 4 + (Bold ? 1 : 0) + (Italic ? 2 : 0);
}

int ProgramFaceIndex(const TFont& Font) { return ProgramFaceIndex(Font.Name, Font.Bold(), Font.Italic()); }

namespace {
const std::shared_ptr<const TrueTypeFace>& FaceRef(int Face)
{
    static const char* const kFamilies[] = {"LiberationMono", "LiberationSans", "LiberationSerif"};
    static const char* const kStyles[] = {"Regular", "Bold", "Italic", "BoldItalic"};
    // Read once, whichever of the preview, the print or a PDF export asks
    // first; later looks cost no lock.
    static std::array<std::shared_ptr<const TrueTypeFace>, 12> faces;
    static std::array<std::once_flag, 12> once;
    static const std::shared_ptr<const TrueTypeFace> none;
    if (Face < 0 || Face >= 12)
        return none;
    std::call_once(once[size_t(Face)], [Face] {
        const QString file =
            QStringLiteral("%1-%2.ttf").arg(QLatin1String(kFamilies[Face / 4]), QLatin1String(kStyles[Face % 4]));
        QStringList dirs{QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                         QStringLiteral("/usr/share/fonts/truetype/liberation"),
                         QStringLiteral("/usr/share/fonts/liberation2"), QStringLiteral("/usr/share/fonts/liberation")};
        dirs << QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
        for (const QString& dir : dirs) {
            if (QFileInfo(dir + u'/' + file).isFile()
                && (faces[size_t(Face)] = TrueTypeFace::Load(dir + u'/' + file)))
                break;
        }
    });
    return faces[size_t(Face)];
}
} // namespace

std::shared_ptr<const TrueTypeFace> ProgramFace(int Face) { return FaceRef(Face); }

namespace {
// Code page 1252 at 0x80..0x9F; 0 where it has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

int WinAnsiByte(char16_t U)
{
    if (U == 0x00A0 || U == 0x2007 || U == 0x2009 || U == 0x202F)
        return 0x20;
    if (U < 0x80 || (U >= 0xA0 && U <= 0xFF))
        return U;
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == U)
            return 0x80 + i;
    }
    return -1;
}

int ProgramGlyph(const QString& Text, qsizetype Index, int Face)
{
    const QChar c = Text.at(Index);
    if (c.isLowSurrogate() && Index > 0 && Text.at(Index - 1).isHighSurrogate())
        return kDrawnAsByte;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && Index + 1 < Text.size() && Text.at(Index + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(c, Text.at(Index + 1));
    else if (c.isSurrogate())
        return kNoProgramFont;
    else if (WinAnsiByte(c.unicode()) >= 0)
        return kDrawnAsByte;
    const TrueTypeFace* face = FaceRef(Face).get();
    return face ? face->GlyphOf(code) : kNoProgramFont;
}

namespace {
// The first unit beyond code page 1252's first half and Latin-1, or -1:
// text without one is drawn as it is.
qsizetype FirstBeyondLatin1(const QString& Text)
{
    const QChar* p = Text.constData();
    for (qsizetype i = 0, n = Text.size(); i < n; ++i)
        if (p[i].unicode() >= 0x80 && (p[i].unicode() < 0xA0 || p[i].unicode() > 0xFF))
            return i;
    return -1;
}

QString Replaced(const QString& Text, qsizetype From, int Face)
{
    // Letters the faces hold (€, Greek, Cyrillic) leave the text as it is.
    while (From < Text.size() && ProgramGlyph(Text, From, Face) != kNoProgramFont)
        ++From;
    if (From == Text.size())
        return Text;
    QString out = Text.left(From);
    out.reserve(Text.size());
    for (qsizetype i = From, n = Text.size(); i < n; ++i) {
        if (ProgramGlyph(Text, i, Face) != kNoProgramFont) {
            out += Text.at(i);
            continue;
        }
        out += u'?';
        if (Text.at(i).isHighSurrogate() && i + 1 < n && Text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return out;
}
} // namespace

QString ProgramFontsText(const QString& Text, int Face)
{
    const qsizetype from = FirstBeyondLatin1(Text);
    return from < 0 ? Text : Replaced(Text, from, Face);
}

QString ProgramFontsText(const QString& Text, const TFont& Font)
{
    const qsizetype from = FirstBeyondLatin1(Text);
    return from < 0 ? Text : Replaced(Text, from, ProgramFaceIndex(Font));
}

} // namespace fc
