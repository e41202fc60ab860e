// The standard fonts: aliases in the class registry, their dictionaries and
// the WinAnsi width tables.
#include <gtest/gtest.h>

#include <iostream>

#include "PdfTestSupport.h"
#include "platform/ClassRegistry.h"
#include "platform/ProgramFonts.h"
#include "platform/TrueTypeFace.h"

using namespace fc::pdf;
using namespace fc::test;

namespace {

// Each test starts with a document that has one page, because GetFont throws when there is no
// document.
class PdfFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.NewDoc();
        doc.AddPage();
    }
    // dynamic_cast gives null for a font that is not Type 1, which the alias test asserts against.
    TPdfType1Font* font(const char* alias) { return dynamic_cast<TPdfType1Font*>(doc.GetFont(QString::fromLatin1(alias))); }
    // The second argument is the 1-based position in the text, so this measures the only
    // character.
    int width(const char* alias, const QString& ch) { return font(alias)->GetCharWidth(ch, 1); }
    TPdfDoc doc;
};

} // namespace

TEST_F(PdfFontsTest, AliasesSelectTheirBaseFonts)
{
    const struct {
        const char* alias;
        const char* baseFont;
    } cases[] = {
        {"FixedWidth", "Courier"},
        {"FixedWidth-Bold", "Courier-Bold"},
        {"FixedWidth-Italic", "Courier-Oblique"},
        {"FixedWidth-BoldItalic", "Courier-BoldOblique"},
        {"Arial", "Helvetica"},
        {"Arial-Bold", "Helvetica-Bold"},
        {"Arial-Italic", "Helvetica-Oblique"},
        {"Arial-BoldItalic", "Helvetica-BoldOblique"},
        {"Times-Roman", "Times-Roman"},
        {"Times-Bold", "Times-Bold"},
        {"Times-Italic", "Times-Italic"},
        {"Times-BoldItalic", "Times-BoldItalic"},
        {"aRiAl", "Helvetica"},
        {"ARIAL-BOLD", "Helvetica-Bold"},
    };
    for (const auto& c : cases) {
        TPdfType1Font* f = font(c.alias);
        ASSERT_NE(f, nullptr) << c.alias;
        // Name keeps the alias exactly as it was asked for ("aRiAl"), while BaseFont gives the
        // standard name.
        EXPECT_EQ(f->Name(), QString::fromLatin1(c.alias));
        EXPECT_EQ(f->Data()->NameByName(QStringLiteral("BaseFont"))->Value(), QString::fromLatin1(c.baseFont));
        EXPECT_EQ(f->FirstChar(), 32);
        EXPECT_EQ(f->LastChar(), 255);
    }
    // An alias in another case still gets its own class.
    EXPECT_TRUE(dynamic_cast<TPdfArialBold*>(doc.GetFont(QStringLiteral("ARIAL-BOLD"))));
    // Resource names in the order of first use; a second use makes nothing.
    EXPECT_EQ(doc.FontCount(), 14);
    EXPECT_EQ(doc.GetFont(QStringLiteral("Arial"))->Data()->NameByName(QStringLiteral("Name"))->Value(),
              QStringLiteral("F0"));
    EXPECT_EQ(doc.GetFont(QStringLiteral("FixedWidth"))->Data()->NameByName(QStringLiteral("Name"))->Value(),
              QStringLiteral("F1"));
    EXPECT_EQ(doc.FontCount(), 14);

    // Each name not in the registry must throw EClassNotFound with the name in the message; a call
    // that returns records a failure.
    for (const char* bad : {"Arial Bold", "Helvetica", "Verdana", "Times-Roman-Bold", "Pdf-Bitmap"}) {
        try {
            doc.GetFont(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EClassNotFound& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Class %1 not found").arg(QString::fromLatin1(bad)));
        }
    }
}

TEST_F(PdfFontsTest, FontDictionaryHidesItsWidths)
{
    QByteArray s;
    // Times-Italic is object 7 and F1, next after the page's font at 6; its written dictionary
    // leaves out /Widths even though it holds 224 of them, one for each code from 32 to 255.
    doc.GetFont(QStringLiteral("Times-Italic"))->Data()->WriteIndirectToStream(s);
    EXPECT_EQ(s, "7 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar "
                 "32\r\n/LastChar 255\r\n/BaseFont /Times-Italic\r\n/Name /F1\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(doc.GetFont(QStringLiteral("Times-Italic"))->Data()->ArrayByName(QStringLiteral("Widths"))->ItemCount(),
              224);
}

TEST_F(PdfFontsTest, SampleWidths)
{
    const struct {
        const char* alias;
        char16_t ch;
        int width;
    } cases[] = {
        {"Arial", ' ', 278},        {"Arial-Bold", ' ', 278},      {"Times-Roman", ' ', 250},
        {"Times-Bold", ' ', 250},   {"Times-Italic", ' ', 250},    {"Times-BoldItalic", ' ', 250},
        {"Arial", '0', 556},        {"Arial-Bold", '9', 556},      {"Times-Roman", '5', 500},
        {"Times-BoldItalic", '1', 500},
        {"Arial", 'A', 667},        {"Arial-Bold", 'A', 722},      {"Times-Roman", 'A', 722},
        {"Times-Bold", 'A', 722},   {"Times-Italic", 'A', 611},    {"Times-BoldItalic", 'A', 667},
        {"Arial-Italic", 'A', 667}, {"Arial-BoldItalic", 'A', 722},
        {"Arial", '@', 1015},       {"Arial-Bold", '@', 975},
        {"Arial", u'\u20AC', 556},  {"Arial-Bold", u'\u20AC', 556}, {"Times-Roman", u'\u20AC', 500},
        {"Times-BoldItalic", u'\u20AC', 500},
        {"Arial", u'\u00A0', 278},  {"Times-Roman", u'\u00A0', 250}, {"Arial", u'\u00AD', 0}, // written as a blank
        {"Arial", '\t', 0},         {"Times-Bold", '\r', 0},       {"Arial", u'\u0001', 0},
        {"Arial", u'\u00E0', 556},  {"Arial", u'\u2013', 556},     {"Arial", u'\u00B0', 400},
        {"Arial", u'\u00B3', 333},  {"Arial", u'\u00B7', 278},     {"Times-Roman", u'\u2019', 333},
        {"Arial", u'\u202F', 278},  {"Arial", u'\u2007', 278},     {"Arial", u'\u4E2D', 556}, // blank, blank, "?"
        {"FixedWidth-Bold", 'i', 600}, {"FixedWidth", u'\u20AC', 600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(width(c.alias, QString(QChar(c.ch))), c.width) << c.alias << " " << int(c.ch);
}

TEST_F(PdfFontsTest, FixedPointsOfTheTables)
{
    for (const char* alias : {"Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic", "Times-Roman", "Times-Bold",
                              "Times-Italic", "Times-BoldItalic"}) {
        TPdfType1Font* f = font(alias);
        // These codes measure 0 in the table, yet U+00A0 measures as a space in SampleWidths, so
        // GetCharWidth maps the character before it looks up the table.
        for (int code : {127, 129, 141, 143, 144, 157, 160, 173})
            EXPECT_EQ(f->Width(code), 0) << alias << " " << code;
        for (int code = 0; code < 32; ++code)
            EXPECT_EQ(f->Width(code), 0) << alias << " " << code;
    }
    for (const char* alias : {"FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic"}) {
        TPdfType1Font* f = font(alias);
        // Every monospaced face gives 600 to every code from 32 to 255, DEL included.
        for (int code = 32; code < 256; ++code)
            ASSERT_EQ(f->Width(code), 600) << alias << " " << code;
    }
    // The oblique faces share the upright widths.
    for (int code = 32; code < 256; ++code) {
        EXPECT_EQ(font("Arial-Italic")->Width(code), font("Arial")->Width(code)) << code;
        EXPECT_EQ(font("Arial-BoldItalic")->Width(code), font("Arial-Bold")->Width(code)) << code;
    }
    // Position is 1-based; outside the text there is nothing to measure.
    TPdfFont* arial = doc.GetFont(QStringLiteral("Arial"));
    // Position 2 of "iW" is the W, at 944.
    EXPECT_EQ(arial->GetCharWidth(QStringLiteral("iW"), 2), 944);
    EXPECT_EQ(arial->GetCharWidth(QStringLiteral("iW"), 3), 0);
    // The emoji is a surrogate pair: position 2 is its first half, measured as "?", and position 3
    // is the second half, which measures 0.
    EXPECT_EQ(arial->GetCharWidth(QStringLiteral("a\U0001F600"), 2), 556); // "?"
    EXPECT_EQ(arial->GetCharWidth(QStringLiteral("a\U0001F600"), 3), 0);   // its second half
}

namespace {
// What each byte of code page 1252 stands for (0 where it has no character).
char32_t Cp1252Char(int code)
{
    static const char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    // Only 0x80 to 0x9F go through the table; every other code stands for the character with the
    // same number, so 0xE0 gives U+00E0.
    return code >= 0x80 && code < 0xA0 ? kHigh[code - 0x80] : char32_t(code);
}
} // namespace

// A text with a letter beyond code page 1252 is drawn whole in the embedded
// Liberation face of the standard font's family and style: every letter of
// the code page that the standard font draws is in that face (DEL, which
// the monospaced face lacks, is drawn as a blank). The widths mostly agree;
// where a face differs (Liberation 2 has its own macron, plus-minus, micro,
// middle dot and division sign), the file gives the glyph the standard width
// the text was measured with, so the differences are listed, not failed.
TEST_F(PdfFontsTest, EveryWindows1252LetterIsInTheEmbeddedFaces)
{
    const struct {
        const char* alias;
        const char* family;
        bool bold, italic;
    } fonts[] = {
        {"FixedWidth", "Courier New", false, false},       {"FixedWidth-Bold", "Courier New", true, false},
        {"FixedWidth-Italic", "Courier New", false, true}, {"FixedWidth-BoldItalic", "Courier New", true, true},
        {"Arial", "Arial", false, false},                  {"Arial-Bold", "Arial", true, false},
        {"Arial-Italic", "Arial", false, true},            {"Arial-BoldItalic", "Arial", true, true},
        {"Times-Roman", "Times New Roman", false, false},  {"Times-Bold", "Times New Roman", true, false},
        {"Times-Italic", "Times New Roman", false, true},  {"Times-BoldItalic", "Times New Roman", true, true},
    };
    for (const auto& f : fonts) {
        // A missing face skips the whole test at the first font whose face is absent.
        const auto face = fc::ProgramFace(fc::ProgramFaceIndex(QString::fromLatin1(f.family), f.bold, f.italic));
        if (!face)
            GTEST_SKIP() << "the Liberation fonts are not installed";
        TPdfType1Font* standard = font(f.alias);
        QStringList missing, wider;
        for (int code = 32; code < 256; ++code) {
            const char32_t ch = Cp1252Char(code);
            // Codes the standard font doesn't draw, empty code page slots and DEL are skipped.
            if (standard->Width(code) == 0 || ch == 0 || code == 127)
                continue;
            const int glyph = face->GlyphOf(ch);
            // Glyph 0 means the face has no glyph for the letter.
            if (glyph == 0)
                missing << QString::number(code);
            else if (face->Width(glyph) != standard->Width(code))
                wider << QStringLiteral("%1: %2 against %3").arg(code).arg(face->Width(glyph)).arg(standard->Width(code));
        }
        EXPECT_TRUE(missing.isEmpty()) << f.alias << ": " << missing.join(QStringLiteral(", ")).toStdString();
        // Width differences are printed, not failed, because the file uses the standard width for
        // them.
        if (!wider.isEmpty())
            std::cout << f.alias << " widths of the face against the standard font: "
                      << wider.join(QStringLiteral(", ")).toStdString() << "\n";
    }
}
