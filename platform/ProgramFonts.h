#pragma once
// The fonts the program draws text with: the Liberation faces (the metric
// twins of Arial, Times New Roman and Courier New) that the preview and the
// print draw with and that the PDF embeds beside its standard fonts. Which
// characters they draw is decided here, once for every output, so that a
// character none of them has shows the same "?" in the preview, the print
// and the PDF instead of another font's glyph, a box or nothing.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct TFont;

namespace fc {

class TrueTypeFace;

// A face by family and style, in the order of the PDF's standard fonts
// (Courier, Helvetica, Times; each upright, bold, italic, bold italic):
// Liberation Mono, Sans and Serif.
int ProgramFaceIndex(const QString& FontName, bool Bold, bool Italic);
int ProgramFaceIndex(const TFont& Font);

// The Liberation face of an index, read once, when first asked for;
// nullptr when the fonts are not installed or the index is none of the
// twelve. The file is the one fontconfig gives for the face (the newest
// version first), else one of the folders where distributions keep the
// Liberation files; a file that cannot be read as a face gives way to the
// next.
std::shared_ptr<const TrueTypeFace> ProgramFace(int Face);
// The file the face of an index was read from; empty when none was.
QString ProgramFaceFile(int Face);

// Tests: forgets the faces read, reloads fontconfig's configuration (as
// FONTCONFIG_FILE now names it) and looks in Folders instead of the usual
// folders, or in the usual ones when none are given. Only while no other
// thread draws text.
void ReloadProgramFontsForTests(std::optional<QStringList> Folders = std::nullopt);

// The code page 1252 byte a single-byte font draws a UTF-16 unit with, or
// -1 when the code page has none. The space-like thousands separators of
// the system locales (no-break, figure, thin, narrow no-break space) are
// drawn as a blank.
int WinAnsiByte(char16_t U);
// The character a code page 1252 byte stands for; 0 for a byte the code
// page leaves empty (0x81, 0x8D, 0x8F, 0x90, 0x9D) or a number beyond a byte.
char32_t WinAnsiChar(int Byte);

// How the program's fonts draw the character at Index of Text in Face:
// kDrawnAsByte when code page 1252 holds it (every face, the PDF's standard
// fonts included, draws those) or it is the second half of a surrogate
// pair; otherwise the glyph of the Liberation face that draws it, or
// kNoProgramFont when none does (a lone surrogate included).
constexpr int kDrawnAsByte = -1;
constexpr int kNoProgramFont = 0;
int ProgramGlyph(const QString& Text, qsizetype Index, int Face);

// Text as the program's fonts draw it: each character that none of them
// draws (a surrogate pair is one character) becomes one "?". Text in code
// page 1252 comes back as it is, uncopied.
QString ProgramFontsText(const QString& Text, int Face);
QString ProgramFontsText(const QString& Text, const TFont& Font);

} // namespace fc
