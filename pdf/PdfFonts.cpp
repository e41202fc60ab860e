/*
 * Builds the PDF fonts: standard Type1 fonts with WinAnsi widths taken from a built-in table, and,
 * for characters outside WinAnsi, a companion TrueType face from the program that is written as a
 * Type0 font of glyph IDs. GetCharWidth and AppendCompanionGlyphs make the same choice for each
 * character (WinAnsi width, companion glyph, or "?"), so text is measured exactly as it is drawn.
 * UseCompanion creates the companion's numbered objects once. AppendCompanionGlyphs notes every
 * glyph it draws, and BeforeSave turns the glyphs noted so far into the subset font file, its
 * widths and its ToUnicode map. RegisterPdfFontClasses makes the standard fonts available by alias
 * through the class registry.
 */
#include "PdfFonts.h"

#include <set>

#include "platform/ClassRegistry.h"
#include "platform/ProgramFonts.h"
#include "platform/TrueTypeFace.h"

namespace {
#include "PdfFontWidths.inc"
} // namespace

// The base font has no metrics, so every character measures 0.
int TPdfFont::GetCharWidth(const QString&, int) const { return 0; }

// Reads the widths back from the font dictionary, indexed by character code.
void TPdfType1Font::SetData(TPdfDictionary* Dictionary)
{
    TPdfFont::SetData(Dictionary);
    quint16 missing = 0;
    if (TPdfNumber* m = Dictionary->NumberByName(QStringLiteral("MissingWidth")))
        missing = quint16(m->Value());
    // Every code starts at MissingWidth (0 without one), so codes outside the Widths array measure
    // that value.
    for (quint16& w : FWidths)
        w = missing;
    if (TPdfNumber* n = Dictionary->NumberByName(QStringLiteral("FirstChar")))
        FFirstChar = quint8(n->Value());
    if (TPdfNumber* n = Dictionary->NumberByName(QStringLiteral("LastChar")))
        FLastChar = quint8(n->Value());
    if (TPdfArray* widths = Dictionary->ArrayByName(QStringLiteral("Widths"))) {
        // Entry i belongs to code FirstChar + i; the loop stops at code 255, and an item that is
        // not a number keeps the missing width.
        for (int i = 0; i < widths->ItemCount() && FFirstChar + i < 256; ++i) {
            if (auto* n = dynamic_cast<TPdfNumber*>(widths->Items(i)))
                FWidths[FFirstChar + i] = quint16(n->Value());
        }
    }
}

// Pos is 1-based. A WinAnsi character takes its table width; any other character takes the
// companion glyph's width, or the width of "?" when there is no glyph.
int TPdfType1Font::GetCharWidth(const QString& Text, int Pos) const
{
    if (Pos < 1 || Pos > Text.size())
        return 0;
    const char16_t u = Text.at(Pos - 1).unicode();
    int code = fc::WinAnsiByte(u);
    if (code < 0) {
        // Measured with the font that draws it.
        int glyph = 0;
        if (!QChar::isSurrogate(u)) {
            const fc::TrueTypeFace* face = Companion();
            glyph = face ? face->GlyphOf(u) : 0;
        } else if (fc::pdf::WinAnsiCodeOf(Text, Pos - 1) == -1) {
            return 0; // the second half of a surrogate pair
        } else {
            // A high surrogate: CompanionGlyph resolves the whole pair, so the pair's width is
            // counted here and its low half adds 0.
            glyph = CompanionGlyph(Text, Pos - 1);
        }
        if (glyph)
            return GlyphWidth(glyph);
        // Measured as the "?" that AppendCompanionGlyphs draws in its place.
        code = '?';
    }
    // Codes below 32 are never drawn, and AppendCompanionGlyphs skips them as well.
    if (code < 32)
        return 0; // control characters
    return FWidths[code];
}

// Reads widths from the face lazily, caching each in a const method; -1 marks a width not yet
// read, and each value is clamped to 0..0x7FFF so it fits a qint16. A missing face or an
// out-of-range glyph gives 0.
int TPdfType1Font::GlyphWidth(int Glyph) const
{
    const fc::TrueTypeFace* face = Companion();
    if (!face || Glyph < 0 || Glyph >= face->GlyphCount())
        return 0;
    if (FGlyphWidths.empty())
        FGlyphWidths.assign(size_t(face->GlyphCount()), -1);
    qint16& w = FGlyphWidths[size_t(Glyph)];
    if (w < 0)
        w = qint16(qBound(0, face->Width(Glyph), 0x7FFF));
    return w;
}

// True when some character has no WinAnsi byte but the companion can draw it; the test skips the
// lookup for characters below 0x80.
bool TPdfType1Font::NeedsCompanion(const QString& Text) const
{
    const QChar* p = Text.constData();
    for (qsizetype i = 0, n = Text.size(); i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= 0x80 && fc::WinAnsiByte(u) < 0 && CompanionGlyph(Text, i))
            return true;
    }
    return false;
}

// Keeps the first code and width drawn for each glyph; FNoted grows to cover the glyph, and later
// uses of the same glyph change nothing.
void TPdfType1Font::Note(int Glyph, char32_t Code, int Width)
{
    if (size_t(Glyph) >= FNoted.size())
        FNoted.resize(size_t(Glyph) + 1, 0);
    if (FNoted[size_t(Glyph)])
        return;
    FNoted[size_t(Glyph)] = 1;
    FUsed.emplace(Glyph, Drawn{Code, Width});
}

// Appends one 4-digit hex glyph ID per character drawn, as Identity-H needs; for example, glyph
// 0x1A3 becomes "01A3". WinAnsi characters take the companion's glyph but keep the standard width,
// so the line keeps the length it was measured with. Nothing is appended without a face.
void TPdfType1Font::AppendCompanionGlyphs(QByteArray& Out, const QString& Text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const fc::TrueTypeFace* face = Companion();
    if (!face)
        return;
    const QChar* p = Text.constData();
    const qsizetype n = Text.size();
    const qsizetype start = Out.size();
    // Room for the worst case, 4 bytes per UTF-16 unit; the buffer is cut back at the end.
    Out.resize(start + 4 * n);
    char* to = Out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        const int byte = fc::WinAnsiByte(u);
        char32_t code = 0;
        int glyph = 0, width = 0;
        if (byte >= 0) {
            // What the standard font would draw, at its width.
            width = FWidths[byte];
            // Control codes and zero-width codes write nothing, matching the 0 that GetCharWidth
            // gives them.
            if (byte < 32 || width == 0)
                continue;
            code = fc::WinAnsiChar(byte);
            glyph = face->GlyphOf(code);
            if (!glyph) {
                // A sign the face lacks (DEL in the monospaced one): a
                // blank as wide.
                code = u' ';
                glyph = face->GlyphOf(code);
            }
        } else {
            // A valid pair becomes one code point and its low half is consumed; a lone surrogate
            // leaves code 0 and falls back to "?".
            if (QChar::isHighSurrogate(u) && i + 1 < n && p[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(u, p[i + 1].unicode());
                ++i;
            } else if (!QChar::isSurrogate(u)) {
                code = u;
            }
            glyph = code ? face->GlyphOf(code) : 0;
            if (glyph) {
                width = GlyphWidth(glyph);
            } else {
                code = u'?';
                glyph = face->GlyphOf(code);
                // The "?" keeps the standard font's width, as GetCharWidth measures it.
                width = FWidths['?'];
            }
        }
        Note(glyph, code, width);
        to[0] = kHex[(glyph >> 12) & 15];
        to[1] = kHex[(glyph >> 8) & 15];
        to[2] = kHex[(glyph >> 4) & 15];
        to[3] = kHex[glyph & 15];
        to += 4;
    }
    // Trims the bytes reserved for characters that wrote nothing.
    Out.resize(to - Out.constData());
}

// The face is looked up once per font, even when the lookup finds none.
const fc::TrueTypeFace* TPdfType1Font::Companion() const
{
    if (!FCompanionLooked) {
        FCompanionLooked = true;
        FCompanion = fc::ProgramFace(FFace);
    }
    return FCompanion.get();
}

int TPdfType1Font::CompanionGlyph(const QString& Text, qsizetype Index) const
{
    // The decision the preview and the print share: what the standard font
    // cannot draw is drawn by the companion, or is a "?" in every output.
    return qMax(0, fc::ProgramGlyph(Text, Index, FFace));
}

namespace {
// Six capital letters that name a subset after its glyphs, the same for the
// same glyphs in every run.
template <class Map>
QString SubsetTag(const QString& Name, const Map& Glyphs)
{
    // 32-bit FNV-1a over the name and then the glyph IDs, each value mixed as four bytes, low byte
    // first.
    quint32 h = 2166136261u;
    auto mix = [&h](quint32 v) {
        for (int k = 0; k < 4; ++k) {
            h ^= (v >> (8 * k)) & 0xFF;
            h *= 16777619u;
        }
    };
    for (QChar c : Name)
        mix(c.unicode());
    for (const auto& g : Glyphs)
        mix(quint32(g.first));
    QString tag;
    // Six base-26 digits of the hash, lowest first, each written as a letter A to Z.
    for (int k = 0; k < 6; ++k) {
        tag += QChar(u'A' + h % 26);
        h /= 26;
    }
    return tag;
}

QByteArray Hex4(quint32 v)
{
    // Uppercase hex, padded to at least four digits; a larger value keeps all of its digits.
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

QByteArray Utf16Hex(char32_t code)
{
    // A code above 0xFFFF becomes a surrogate pair of eight digits, as in U+1F600 giving
    // "D83DDE00"; U+00E9 gives "00E9".
    const QString s = QString::fromUcs4(&code, 1);
    QByteArray out;
    for (QChar c : s)
        out += Hex4(c.unicode());
    return out;
}
} // namespace

// Expects a companion face, since its fields are read. A later call returns the cached name, the
// font's Name followed by "U". This creates and numbers the font file, descriptor, ToUnicode
// stream, CID font and Type0 font; BeforeSave fills the file, widths and map.
const QString& TPdfType1Font::UseCompanion(TPdfXref* AXref)
{
    if (FType0)
        return FCompanionName;
    FCompanionName = Data()->NameByName(QStringLiteral("Name"))->Value() + QStringLiteral("U");
    const fc::TrueTypeFace* face = Companion();
    FFontFile = new TPdfStream(AXref);
    AXref->AddObject(FFontFile);
    FFontFile->Attributes()->AddItem(QStringLiteral("Filter"), new TPdfName(QStringLiteral("FlateDecode")));

    FDescriptor = new TPdfDictionary(AXref);
    AXref->AddObject(FDescriptor);
    FDescriptor->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("FontDescriptor")));
    FDescriptor->AddItem(QStringLiteral("FontName"), new TPdfName(face->PostScriptName));
    // FFace is read as four styles per family: family 2 gets the serif flag, styles 2 and 3 get
    // the italic flag, and odd styles get the heavier StemV of 140.
    const int family = FFace / 4, style = FFace % 4;
    int flags = 32; // not symbolic: the standard Latin glyphs
    if (face->FixedPitch)
        flags |= 1;
    if (family == 2)
        flags |= 2; // serif
    if (style >= 2)
        flags |= 64; // italic
    FDescriptor->AddItem(QStringLiteral("Flags"), new TPdfNumber(flags));
    FDescriptor->AddItem(QStringLiteral("FontBBox"),
                         TPdfArray::CreateNumArray(AXref, {face->BBox[0], face->BBox[1], face->BBox[2], face->BBox[3]}));
    FDescriptor->AddItem(QStringLiteral("ItalicAngle"), new TPdfNumber(face->ItalicAngle));
    FDescriptor->AddItem(QStringLiteral("Ascent"), new TPdfNumber(face->Ascent));
    FDescriptor->AddItem(QStringLiteral("Descent"), new TPdfNumber(face->Descent));
    FDescriptor->AddItem(QStringLiteral("CapHeight"), new TPdfNumber(face->CapHeight));
    FDescriptor->AddItem(QStringLiteral("StemV"), new TPdfNumber(style % 2 ? 140 : 80));
    FDescriptor->AddItem(QStringLiteral("FontFile2"), FFontFile);

    FToUnicode = new TPdfStream(AXref);
    AXref->AddObject(FToUnicode);

    FCIDFont = new TPdfDictionary(AXref);
    AXref->AddObject(FCIDFont);
    FCIDFont->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("Font")));
    FCIDFont->AddItem(QStringLiteral("Subtype"), new TPdfName(QStringLiteral("CIDFontType2")));
    FCIDFont->AddItem(QStringLiteral("BaseFont"), new TPdfName(face->PostScriptName));
    auto* info = new TPdfDictionary(AXref);
    info->AddItem(QStringLiteral("Registry"), new TPdfText(QStringLiteral("Adobe")));
    info->AddItem(QStringLiteral("Ordering"), new TPdfText(QStringLiteral("Identity")));
    info->AddItem(QStringLiteral("Supplement"), new TPdfNumber(0));
    FCIDFont->AddItem(QStringLiteral("CIDSystemInfo"), info);
    FCIDFont->AddItem(QStringLiteral("FontDescriptor"), FDescriptor);
    // An empty placeholder that BeforeSave replaces with the widths of the glyphs drawn.
    FCIDFont->AddItem(QStringLiteral("W"), new TPdfArray(AXref));
    // Character IDs equal glyph IDs, which is why the codes drawn are the glyph IDs themselves.
    FCIDFont->AddItem(QStringLiteral("CIDToGIDMap"), new TPdfName(QStringLiteral("Identity")));

    FType0 = new TPdfDictionary(AXref);
    AXref->AddObject(FType0);
    FType0->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("Font")));
    FType0->AddItem(QStringLiteral("Subtype"), new TPdfName(QStringLiteral("Type0")));
    FType0->AddItem(QStringLiteral("BaseFont"), new TPdfName(face->PostScriptName));
    FType0->AddItem(QStringLiteral("Encoding"), new TPdfName(QStringLiteral("Identity-H")));
    auto* descendants = new TPdfArray(AXref);
    descendants->AddItem(FCIDFont);
    FType0->AddItem(QStringLiteral("DescendantFonts"), descendants);
    FType0->AddItem(QStringLiteral("ToUnicode"), FToUnicode);
    return FCompanionName;
}

void TPdfType1Font::BeforeSave()
{
    // Does nothing when no companion is in use, or when no glyph has been drawn since the last
    // save, so a repeated save reuses the same subset.
    if (!FType0 || FUsed == FSaved)
        return;
    FSaved = FUsed;
    const fc::TrueTypeFace* face = Companion();
    TPdfObjectMgr* xref = FType0->ObjectMgr();
    // The names become "TAG+PostScriptName", with the tag derived from the glyphs used.
    const QString baseFont = SubsetTag(face->PostScriptName, FUsed) + u'+' + face->PostScriptName;
    for (TPdfDictionary* d : {FType0, FCIDFont})
        d->NameByName(QStringLiteral("BaseFont"))->SetValue(baseFont);
    FDescriptor->NameByName(QStringLiteral("FontName"))->SetValue(baseFont);

    // Widths of the glyphs drawn, as the text was measured with them.
    auto* widths = new TPdfArray(xref);
    std::set<int> glyphs;
    // W takes the form [g1 [w1] g2 [w2] ...], one entry per glyph, with the width it was noted
    // with.
    for (const auto& [glyph, drawn] : FUsed) {
        glyphs.insert(glyph);
        widths->AddItem(new TPdfNumber(glyph));
        widths->AddItem(TPdfArray::CreateNumArray(xref, {drawn.width}));
    }
    FCIDFont->AddItem(QStringLiteral("W"), widths);

    const QByteArray file = face->Subset(glyphs);
    // Length1 is the size of the font file before compression.
    FFontFile->Attributes()->AddItem(QStringLiteral("Length1"), new TPdfNumber(int(file.size())));
    // The zlib stream that FlateDecode reads, without Qt's length in front.
    FFontFile->Stream() = qCompress(file, 9).mid(4);

    // What a reader gives back for each glyph when the text is copied.
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Entries go in blocks of at most 100 per beginbfchar; for example, 250 glyphs give blocks of
    // 100, 100 and 50.
    auto it = FUsed.begin();
    while (it != FUsed.end()) {
        QByteArray block;
        int n = 0;
        for (; it != FUsed.end() && n < 100; ++it, ++n)
            block += '<' + Hex4(quint32(it->first)) + "> <" + Utf16Hex(it->second.code) + ">\n";
        cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    FToUnicode->Stream() = cmap;
}

// Builds a numbered Type1 dictionary for codes 32 to 255, whose 224 widths come from the table
// column for Face; SetData then loads them into FWidths.
void TPdfType1Font::InitStandard(TPdfXref* AXref, const char* BaseFont, int Face)
{
    static const TPDF_STR_TBL kNames[] = {
        {"Type", "Font"},
        {"Subtype", "Type1"},
        {"Encoding", "WinAnsiEncoding"},
    };
    static const TPDF_INT_TBL kNumbers[] = {
        {"FirstChar", 32},
        {"LastChar", 255},
    };
    auto* dict = new TPdfDictionary(AXref);
    AXref->AddObject(dict);
    fc::pdf::AddStrElements(dict, kNames, 3);
    fc::pdf::AddIntElements(dict, kNumbers, 2);
    dict->AddItem(QStringLiteral("BaseFont"), new TPdfName(QString::fromLatin1(BaseFont)));
    int widths[224];
    for (int i = 0; i < 224; ++i)
        widths[i] = kStdFaceWidths[i][Face];
    dict->AddInternalItem(QStringLiteral("Widths"), TPdfArray::CreateNumArray(AXref, widths, 224));
    FFace = Face;
    SetData(dict);
}

// Defines each standard font's constructor, which builds its dictionary through InitStandard.
#define FC_PDF_STD_FONT_IMPL(Cls, BaseFont, Face)                                     \
    Cls::Cls(TPdfXref* AXref, const QString& AName) : TPdfType1Font(AXref, AName)    \
    {                                                                                 \
        InitStandard(AXref, BaseFont, Face);                                          \
    }
FC_PDF_STD_FONT_IMPL(TPdfFixedWidth, "Courier", sfCourier)
FC_PDF_STD_FONT_IMPL(TPdfFixedWidthBold, "Courier-Bold", sfCourierBold)
FC_PDF_STD_FONT_IMPL(TPdfFixedWidthItalic, "Courier-Oblique", sfCourierOblique)
FC_PDF_STD_FONT_IMPL(TPdfFixedWidthBoldItalic, "Courier-BoldOblique", sfCourierBoldOblique)
FC_PDF_STD_FONT_IMPL(TPdfArial, "Helvetica", sfHelvetica)
FC_PDF_STD_FONT_IMPL(TPdfArialBold, "Helvetica-Bold", sfHelveticaBold)
FC_PDF_STD_FONT_IMPL(TPdfArialItalic, "Helvetica-Oblique", sfHelveticaOblique)
FC_PDF_STD_FONT_IMPL(TPdfArialBoldItalic, "Helvetica-BoldOblique", sfHelveticaBoldOblique)
FC_PDF_STD_FONT_IMPL(TPdfTimesRoman, "Times-Roman", sfTimesRoman)
FC_PDF_STD_FONT_IMPL(TPdfTimesBold, "Times-Bold", sfTimesBold)
FC_PDF_STD_FONT_IMPL(TPdfTimesItalic, "Times-Italic", sfTimesItalic)
FC_PDF_STD_FONT_IMPL(TPdfTimesBoldItalic, "Times-BoldItalic", sfTimesBoldItalic)
#undef FC_PDF_STD_FONT_IMPL

namespace {
// A factory of the TPdfFontClass form, one instance per font class.
template <class T>
TPdfFont* MakeFont(TPdfXref* AXref, const QString& AName)
{
    return new T(AXref, AName);
}
} // namespace

namespace fc::pdf {

// Registers the twelve standard fonts under their aliases: FixedWidth names the Courier faces and
// Arial names the Helvetica faces.
void RegisterPdfFontClasses()
{
    const struct {
        const char* alias;
        TPdfFontClass cls;
    } kAliases[] = {
        {"FixedWidth", &MakeFont<TPdfFixedWidth>},
        {"FixedWidth-Bold", &MakeFont<TPdfFixedWidthBold>},
        {"FixedWidth-Italic", &MakeFont<TPdfFixedWidthItalic>},
        {"FixedWidth-BoldItalic", &MakeFont<TPdfFixedWidthBoldItalic>},
        {"Arial", &MakeFont<TPdfArial>},
        {"Arial-Bold", &MakeFont<TPdfArialBold>},
        {"Arial-Italic", &MakeFont<TPdfArialItalic>},
        {"Arial-BoldItalic", &MakeFont<TPdfArialBoldItalic>},
        {"Times-Roman", &MakeFont<TPdfTimesRoman>},
        {"Times-Bold", &MakeFont<TPdfTimesBold>},
        {"Times-Italic", &MakeFont<TPdfTimesItalic>},
        {"Times-BoldItalic", &MakeFont<TPdfTimesBoldItalic>},
    };
    for (const auto& a : kAliases)
        fc::RegisterClass<TPdfFontClass>(QString::fromLatin1(a.alias), a.cls);
}

} // namespace fc::pdf
