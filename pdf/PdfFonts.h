#pragma once
// The standard Type 1 fonts that every PDF reader has built in: no font data
// is embedded, only a dictionary naming the font, and a WinAnsiEncoding
// width table that the canvas measures text with. A text with letters
// WinAnsi does not hold (Polish, Czech, Greek, Cyrillic, symbols) is drawn
// whole by a companion font of each standard font: the Liberation face of
// the same family and style, embedded with the glyphs the document draws,
// its WinAnsi letters at the standard font's widths.

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "PdfDoc.h"

class TPdfFont : public TPdfDictionaryWrapper {
public:
    TPdfFont(TPdfXref* AXref, const QString& AName) : FName(AName) { (void)AXref; }
    // The alias the font was made for, as the caller gave it.
    const QString& Name() const { return FName; }
    // Width of the character at Pos (1-based) in 1/1000 of the font size.
    virtual int GetCharWidth(const QString& Text, int Pos) const;
    // Brings what depends on the text drawn so far up to date before the
    // document is written.
    virtual void BeforeSave() {}

private:
    QString FName;
};

namespace fc {
class TrueTypeFace;
}

class TPdfType1Font : public TPdfFont {
public:
    using TPdfFont::TPdfFont;
    void SetData(TPdfDictionary* Dictionary) override;
    int GetCharWidth(const QString& Text, int Pos) const override;

    quint8 FirstChar() const { return FFirstChar; }
    quint8 LastChar() const { return FLastChar; }
    quint16 Width(int Code) const { return FWidths[Code & 255]; }

    // The companion font's glyph for the character at Index (0-based; a
    // surrogate pair at its first half), or 0 when WinAnsi holds the
    // character or the companion has no glyph for it (then drawn as "?").
    int CompanionGlyph(const QString& Text, qsizetype Index) const;
    // Whether a letter of Text is drawn by the companion: then the whole
    // text is shown in it.
    bool NeedsCompanion(const QString& Text) const;
    // The resource name of the companion font, made with its objects on
    // first use.
    const QString& UseCompanion(TPdfXref* AXref);
    TPdfDictionary* CompanionData() const { return FType0; }
    // Text in the companion: its glyph numbers, four hexadecimal digits
    // each, appended to Out. The letters of WinAnsi take the companion's
    // glyph of the same character at the width the text was measured with;
    // a character neither font draws is a "?"; what the standard font draws
    // as nothing (control characters) is left out. Each glyph is kept for
    // the file with the character it stands for and its width.
    void AppendCompanionGlyphs(QByteArray& Out, const QString& Text);
    void BeforeSave() override;

protected:
    // Makes, numbers and fills the dictionary of a standard font.
    void InitStandard(TPdfXref* AXref, const char* BaseFont, int Face);

private:
    const fc::TrueTypeFace* Companion() const;

    quint8 FFirstChar = 0;
    quint8 FLastChar = 0;
    quint16 FWidths[256] = {};
    int FFace = -1;
    mutable std::shared_ptr<const fc::TrueTypeFace> FCompanion;
    mutable bool FCompanionLooked = false;
    // The companion's objects (the cross-reference table owns them).
    TPdfDictionary* FType0 = nullptr;
    TPdfDictionary* FCIDFont = nullptr;
    TPdfDictionary* FDescriptor = nullptr;
    TPdfStream* FFontFile = nullptr;
    TPdfStream* FToUnicode = nullptr;
    QString FCompanionName;
    // A glyph drawn: the character it was first drawn for and its width.
    struct Drawn {
        char32_t code;
        int width;
        bool operator==(const Drawn&) const = default;
    };
    void Note(int Glyph, char32_t Code, int Width);
    // The companion's width of a glyph, read once.
    int GlyphWidth(int Glyph) const;
    std::map<int, Drawn> FUsed;  // by glyph
    std::map<int, Drawn> FSaved; // what the objects were last made for
    std::vector<char> FNoted;    // by glyph: in FUsed already
    mutable std::vector<qint16> FGlyphWidths; // by glyph; -1 not read yet
};

#define FC_PDF_STD_FONT(Cls)                                      \
    class Cls : public TPdfType1Font {                            \
    public:                                                       \
        Cls(TPdfXref* AXref, const QString& AName);               \
    };
FC_PDF_STD_FONT(TPdfFixedWidth)
FC_PDF_STD_FONT(TPdfFixedWidthBold)
FC_PDF_STD_FONT(TPdfFixedWidthItalic)
FC_PDF_STD_FONT(TPdfFixedWidthBoldItalic)
FC_PDF_STD_FONT(TPdfArial)
FC_PDF_STD_FONT(TPdfArialBold)
FC_PDF_STD_FONT(TPdfArialItalic)
FC_PDF_STD_FONT(TPdfArialBoldItalic)
FC_PDF_STD_FONT(TPdfTimesRoman)
FC_PDF_STD_FONT(TPdfTimesBold)
FC_PDF_STD_FONT(TPdfTimesItalic)
FC_PDF_STD_FONT(TPdfTimesBoldItalic)
#undef FC_PDF_STD_FONT

// What the class registry holds under a font alias.
using TPdfFontClass = TPdfFont* (*)(TPdfXref* AXref, const QString& AName);

namespace fc::pdf {
// Registers the twelve aliases ("Arial", "Times-Bold", ...).
void RegisterPdfFontClasses();
} // namespace fc::pdf
