// Drawing primitives: units, wrapping and text heights on a fake measurer,
// frame lines and cells drawn onto images, rich text, pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "ARRep.h"
#include "ReportTestUtil.h"
#include "TestSupport.h"
#include "platform/JpegImage.h"
#include "platform/QtTextMeasurer.h"
#include "platform/RtfReader.h"

namespace {
// Letters 10 pixels wide, blanks 5; lines 13 high.
class CharMeasurer : public ITextMeasurer {
public:
    // Sums a fixed width per character and ignores the font: each blank adds 5 and any other
    // character adds 10, so "ab c" measures 10 + 10 + 5 + 10 = 35.
    int TextWidth(const TFont&, const QString& t) const override
    {
        int w = 0;
        for (QChar c : t)
            w += c == u' ' ? 5 : 10;
        return w;
    }
    // Every text is 13 high, including the empty one. The wrapping table below therefore depends
    // only on widths.
    int TextHeight(const TFont&, const QString&) const override { return 13; }
};

// An image with a painter and a canvas over it, filled with a background.
struct Surface {
    // The image is filled before the painter opens it, so the background is in place before
    // anything is drawn. The members are declared image, measurer, painter, canvas, so they are
    // destroyed in the reverse order: the canvas goes before the painter and measurer it was built
    // on, and the painter before its image.
    explicit Surface(int w, int h, QColor bg = QColor(0x80, 0x80, 0x80)) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(bg);
        painter = std::make_unique<QPainter>(&image);
        canvas = std::make_unique<TCanvas>(painter.get(), &measurer);
    }
    // Ends the painter so that what was drawn reaches the image before the pixel is read, then
    // begins again on the same image. Because begin restores the painter's default settings, any
    // pen, brush or clip set directly on the painter before the call is not carried over.
    QColor at(int x, int y)
    {
        painter->end();
        QColor c = image.pixelColor(x, y);
        painter->begin(&image);
        return c;
    }
    // Ends the painter for good and hands back the image; the surface takes no further drawing
    // after this.
    QImage done()
    {
        painter->end();
        return image;
    }
    QImage image;
    FixedPitchMeasurer measurer;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TCanvas> canvas;
};

// Equals the default background of Surface, so a pixel that compares equal to it is one that
// nothing drew on.
const QColor kBg(0x80, 0x80, 0x80);
} // namespace

TEST(DrawingUnits, ConversionsAndRanges)
{
    // The factor is 10 × 25.4 / 96, so one screen pixel is 2.6458333 of the base unit.
    EXPECT_NEAR(UnitFactor(uPix), 2.6458333, 1e-6);
    // 2100 / 2.6458333 ≈ 793.70, which rounds to 794; 2970 gives ≈ 1122.52, which rounds to 1123.
    // The conversion rounds to the nearest pixel rather than truncating.
    EXPECT_EQ(ToScreenPixels(2100), 794);
    EXPECT_EQ(ToScreenPixels(2970), 1123);
    EXPECT_DOUBLE_EQ(ConvertUnits(uMM, uCm, 25), 2.5);
    EXPECT_DOUBLE_EQ(ConvertUnits(uIn, uIn, 3), 3);
    EXPECT_NEAR(ConvertUnits(uIn, uPix, 1), 96, 1e-9);
    // The four cases fit an inclusive range from the second argument to the second plus the third:
    // 10 lies in [10,10] and 15 in [10,15], while 11 and 9 fall outside.
    EXPECT_TRUE(InRange(10, 10, 0));
    EXPECT_FALSE(InRange(11, 10, 0));
    EXPECT_TRUE(InRange(15, 10, 5));
    EXPECT_FALSE(InRange(9, 10, 5));
}

TEST(DrawingUnits, LineStyleNames)
{
    // Names are matched without regard to case, and an unknown name such as "Wavy" falls back to
    // solid.
    EXPECT_EQ(StrToLineStyle("double21"), cbsDouble21);
    EXPECT_EQ(StrToLineStyle("DASHDOTDOT"), cbsDashDotDot);
    EXPECT_EQ(StrToLineStyle("Wavy"), cbsSolid);
    // Every style from 0 to 7 has to survive a trip to its name and back.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(StrToLineStyle(LineStyleToStr(TLineStyle(i))), TLineStyle(i));
}

TEST(TextLayout, SplitWordsKeepsEveryBlank)
{
    QStringList l;
    // Each blank becomes an entry of its own, so two blanks in a row give two " " entries instead
    // of being merged.
    SplitWords("ab  c", l);
    EXPECT_EQ(l, (QStringList{"ab", " ", " ", "c"}));
    // The second result holds only its own words, so the list is cleared before it is filled.
    SplitWords(" a ", l);
    EXPECT_EQ(l, (QStringList{" ", "a", " "}));
    SplitWords("", l);
    EXPECT_TRUE(l.isEmpty());
}

// Traced with CharMeasurer: "abcd efgh " is 40 + 5 + 40 + 5 = 90, which fits a width of 90
// exactly, so a piece whose width equals the limit stays on the line. The whole string is 130 and
// fits at 130.
TEST(TextLayout, WrapStringTable)
{
    CharMeasurer m;
    TCanvas canvas(nullptr, &m);
    // in holds the input lines, width is the line width in pixels, and out holds the lines
    // expected after wrapping.
    struct Case {
        QStringList in;
        int width;
        QStringList out;
    };
    const Case cases[] = {
        {{"abcd efgh ijkl"}, 90, {"abcd efgh ", "ijkl"}},
        {{"abcd efgh ijkl"}, 130, {"abcd efgh ijkl"}},
        // A word wider than the line is cut where it stops fitting, one
        // character a line at least.
        {{"abcdefghijkl mn"}, 50, {"abcde", "fghij", "kl mn"}},
        {{"abc"}, 5, {"a", "b", "c"}},
        {{"ab", "abcd efgh"}, 45, {"ab", "abcd ", "efgh"}},
        {{"abcd  efgh"}, 45, {"abcd ", " efgh"}}, // a line may start with the blank that did not fit
        {{""}, 10, {""}},
    };
    for (const Case& c : cases) {
        // The case's lines are copied because WrapString rewrites the list it is given.
        QStringList lines = c.in;
        WrapString(lines, canvas, c.width);
        EXPECT_EQ(lines, c.out) << c.in.join('|').toStdString() << " @" << c.width;
    }
}

TEST(TextLayout, TextHeightOfPlainText)
{
    FixedPitchMeasurer m(6, 13);
    TCanvas canvas(nullptr, &m);
    // Each line counts 14 with a measurer that reports 13 per line, so three lines give 42 and an
    // empty text gives 0.
    EXPECT_EQ(TextHeight(canvas, "", 100, 0, false, true), 0);
    EXPECT_EQ(TextHeight(canvas, "one\r\ntwo\r\nthree", 100, 0, false, true), 42);
    // A bare LF and a bare CR each end a line, and a trailing CRLF adds no empty line, so this
    // text is also three lines.
    EXPECT_EQ(TextHeight(canvas, "one\ntwo\rthree\r\n", 100, 0, false, false), 42);
    // "aaaa bbbb cccc" is 84 pixels: three lines at 30, one without wrapping.
    EXPECT_EQ(TextHeight(canvas, "aaaa bbbb cccc", 30, 0, false, true), 42);
    // With the last argument false, the 84-pixel text stays on one line of 14 even though the
    // width is 30.
    EXPECT_EQ(TextHeight(canvas, "aaaa bbbb cccc", 30, 0, false, false), 14);
}

TEST(FrameLines, DashedTopEdgeIsCutAtTheEnd)
{
    // The expected row is an 18-pixel dash at x 0 to 17, a gap from 18 to 23, then a dash stopped
    // at x 30, the rectangle's right coordinate, which is itself drawn. Row 1 staying background
    // shows the line is one pixel thick.
    Surface s(40, 10);
    DrawFrameLine(*s.canvas, Rect(0, 0, 30, 9), cbsDash, 2, clBlack, 1, 1, 1);
    const QImage img = s.done();
    for (int x = 0; x < 40; ++x) {
        const bool expected = x <= 17 || (x >= 24 && x <= 30);
        EXPECT_EQ(img.pixelColor(x, 0) == QColor(Qt::black), expected) << x;
        EXPECT_EQ(img.pixelColor(x, 1), kBg) << x;
    }
}

TEST(FrameLines, CornersOfEveryStyle)
{
    // A 40 x 30 cell framed on all sides in one style; points inside the
    // top-left corner and on the left edge, drawn (1) or not (0).
    struct Case {
        TLineStyle style;
        int width;
        std::vector<std::tuple<int, int, bool>> points;
    };
    // The tables pin down dash and dot lengths from the top-left corner, and for the double styles
    // which pixels across the width belong to each line and which form the gap between them.
    const Case cases[] = {
        {cbsSolid, 2, {{0, 0, 1}, {1, 1, 1}, {1, 15, 1}, {2, 15, 0}, {2, 2, 0}, {38, 28, 1}, {37, 27, 0}}},
        {cbsDash, 1, {{0, 0, 1}, {0, 17, 1}, {0, 20, 0}, {20, 0, 0}, {24, 0, 1}, {39, 29, 1}, {1, 1, 0}}},
        {cbsDot, 1, {{0, 0, 1}, {2, 0, 1}, {4, 0, 0}, {6, 0, 1}, {0, 4, 0}}},
        {cbsDashDot, 1, {{8, 0, 1}, {10, 0, 0}, {15, 0, 1}, {18, 0, 0}, {24, 0, 1}}},
        {cbsDashDotDot, 1, {{8, 0, 1}, {10, 0, 0}, {12, 0, 1}, {15, 0, 0}, {18, 0, 1}, {21, 0, 0}, {24, 0, 1}}},
        {cbsDouble11, 3, {{0, 0, 1}, {1, 15, 0}, {2, 15, 1}, {2, 1, 0}, {2, 2, 1}, {1, 2, 0}, {2, 27, 1}, {2, 28, 0}}},
        {cbsDouble21, 4, {{1, 0, 1}, {1, 15, 1}, {2, 15, 0}, {3, 15, 1}, {2, 2, 0}, {3, 3, 1}, {3, 2, 0}}},
        {cbsDouble12, 4, {{0, 15, 1}, {1, 15, 0}, {2, 15, 1}, {3, 15, 1}, {2, 1, 0}, {2, 2, 1}, {3, 2, 1}, {4, 15, 0}}},
    };
    // A fresh surface is used for each style so that no earlier frame shows through.
    for (const Case& c : cases) {
        Surface s(40, 30);
        TARCell cell;
        cell.SetBorderStyle(c.style);
        // All four sides get the same width, so every corner joins two lines of equal thickness.
        for (int i = 0; i < 4; ++i)
            cell.SetSideWidth(i, c.width);
        cell.SetFrameColor(clBlue);
        // DrawFrames is called instead of Draw so that no fill or content competes with the blue
        // frame pixels.
        cell.DrawFrames(*s.canvas, Rect(0, 0, 40, 30));
        const QImage img = s.done();
        for (auto [x, y, drawn] : c.points)
            EXPECT_EQ(img.pixelColor(x, y) == QColor(Qt::blue), drawn)
                << LineStyleToStr(c.style).toStdString() << " at " << x << "," << y;
    }
}

TEST(FrameLines, InnerLinesAreNeverLengthened)
{
    // A start width of 1 would shorten the second line of Double12 by -1.
    Surface s(60, 50);
    DrawFrameLine(*s.canvas, Rect(10, 10, 49, 39), cbsDouble12, 0, clBlack, 4, 1, 1);
    // The line on row 10 is drawn at x 12, while rows 9 and 40 just outside the rectangle stay
    // background.
    EXPECT_EQ(s.at(12, 10), QColor(Qt::black));
    EXPECT_EQ(s.at(12, 9), kBg);
    EXPECT_EQ(s.at(12, 40), kBg);
    // 9 lies outside the eight styles, 0 to 7, checked by LineStyleNames.
    DrawFrameLine(*s.canvas, Rect(10, 10, 49, 39), TLineStyle(9), 0, clRed, 4, 1, 1);
    EXPECT_NE(s.at(10, 20), QColor(Qt::red)) << "an unknown style draws nothing";
}

TEST(CellDrawing, FillFramesAndClip)
{
    Surface s(120, 40);
    TARCell cell;
    cell.SetValue("");
    cell.SetColor(clRed);
    cell.SetFrameColor(clBlue);
    // The cell spans x 0 to 100, but the visible area ends at 50, so only its left half may
    // appear.
    cell.Draw(*s.canvas, Rect(0, 0, 100, 30), Rect(0, 0, 50, 40), scsNone, fcsNone);
    EXPECT_EQ(s.at(20, 15), QColor(Qt::red));
    EXPECT_EQ(s.at(0, 15), QColor(Qt::blue));
    EXPECT_EQ(s.at(20, 0), QColor(Qt::blue));
    EXPECT_EQ(s.at(20, 29), QColor(Qt::blue));
    // Column 49 is the last inside the visible area and 50 the first outside it, so the visible
    // rectangle's right edge is exclusive.
    EXPECT_EQ(s.at(49, 15), QColor(Qt::red));
    EXPECT_EQ(s.at(50, 15), kBg) << "the fill is clipped";
    EXPECT_EQ(s.at(99, 15), kBg) << "the frame is clipped";

    // Scrolled fully to the left: nothing.
    Surface t(50, 40);
    // The cell lies entirely left of the visible area, its right edge at 0, and even column 0
    // receives nothing.
    cell.Draw(*t.canvas, Rect(-100, 0, 0, 30), Rect(0, 0, 50, 40), scsNone, fcsNone);
    EXPECT_EQ(t.at(0, 10), kBg);
}

TEST(CellDrawing, SelectionAndFocus)
{
    Surface s(60, 40);
    TARCell cell;
    cell.SetValue("");
    cell.SetSelected(true);
    cell.SetFocused(true);
    cell.Draw(*s.canvas, Rect(0, 0, 50, 30), Rect(0, 0, 60, 40), scsSelected, fcsRect);
    // Selected, the fill becomes the highlight colour; the focus rectangle is black at x 1 and the
    // highlight shows again at x 3.
    EXPECT_EQ(s.at(20, 15), ar::ToQColor(clHighlight));
    EXPECT_EQ(s.at(1, 15), QColor(Qt::black)) << "3-pixel focus frame";
    EXPECT_EQ(s.at(3, 15), ar::ToQColor(clHighlight));

    Surface g(60, 40);
    cell.SetFocused(false);
    cell.Draw(*g.canvas, Rect(0, 0, 50, 30), Rect(0, 0, 60, 40), scsGray, fcsNone);
    // The expected grey is each channel of 255 XORed with 0x18, that is 231.
    EXPECT_EQ(g.at(20, 15), QColor(0xFF ^ 0x18, 0xFF ^ 0x18, 0xFF ^ 0x18));
}

TEST(CellDrawing, CentredPicture)
{
    Surface s(60, 40);
    TARCell cell;
    cell.SetValue("");
    cell.SetWidth(40);
    cell.SetHAlign(ahCenter);
    cell.SetVAlign(avCenter);
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    cell.Picture().SetImage(TPicture::Bitmap, img);
    cell.Draw(*s.canvas, Rect(0, 0, 40, 30), Rect(0, 0, 60, 40), scsNone, fcsNone);
    // Inner rectangle (1,1)-(39,29): x = 1 + (38 - 10) / 2, y = 1 + (28 - 10) / 2.
    EXPECT_EQ(s.at(15, 10), QColor(Qt::blue));
    EXPECT_EQ(s.at(24, 19), QColor(Qt::blue));
    EXPECT_EQ(s.at(14, 10), QColor(Qt::white));
    EXPECT_EQ(s.at(25, 19), QColor(Qt::white));
    EXPECT_EQ(s.at(15, 9), QColor(Qt::white));
}

TEST(CellDrawing, TiledOnePixelPictureFillsAndEnds)
{
    Surface s(30, 20);
    TARCell cell;
    cell.SetValue("");
    cell.SetWidth(30);
    // A 1×1 tile has to be repeated 600 times to cover the cell. Checking the far corner (28,18)
    // shows the repetition reaches across the whole cell and returns.
    cell.SetTile(true);
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(Qt::green);
    cell.Picture().SetImage(TPicture::Bitmap, img);
    cell.Draw(*s.canvas, Rect(0, 0, 30, 20), Rect(0, 0, 30, 20), scsNone, fcsNone);
    EXPECT_EQ(s.at(5, 5), QColor(Qt::green));
    EXPECT_EQ(s.at(28, 18), QColor(Qt::green));
}

TEST(CellDrawing, SharedCellWithoutMasterIsACrossedBox)
{
    TARRep rep;
    // A default report already holds a first band with a cell, and this cell has no band above it
    // that could supply a master.
    TARCell* cell = rep.GetBand(0)->GetCell(0);
    cell->SetShared(true);
    cell->SetColor(clRed);
    cell->SetValue("");
    // Pass 0 uses Draw and pass 1 uses DrawPart; both must give the same black box with a diagonal
    // over the red fill.
    for (int pass = 0; pass < 2; ++pass) {
        Surface s(110, 30);
        if (pass == 0)
            cell->Draw(*s.canvas, Rect(0, 0, 100, 25), Rect(0, 0, 110, 30), scsNone, fcsNone);
        else
            cell->DrawPart(*s.canvas, Rect(0, 0, 100, 25), Rect(0, 0, 110, 30));
        EXPECT_EQ(s.at(50, 0), QColor(Qt::black)) << pass;
        EXPECT_EQ(s.at(40, 10), QColor(Qt::black)) << "diagonal, pass " << pass;
        EXPECT_EQ(s.at(30, 5), QColor(Qt::red)) << pass;
    }
    // The continuation below draws its master; DrawPart draws nothing.
    cell->SetShared(false);
    TARCell* below = rep.GetBand(1)->GetCell(0);
    below->SetShared(true);
    // A non-zero offset is set so that the check after DrawPart can show the call leaves it alone.
    below->DrawnOffset = 7;
    Surface s(110, 30);
    // DrawPart returns 20, the bottom of the visible area, yet paints nothing: the pixel checked
    // stays background.
    EXPECT_EQ(below->DrawPart(*s.canvas, Rect(0, 0, 100, 25), Rect(0, 0, 110, 20)), 20);
    EXPECT_EQ(below->DrawnOffset, 7);
    EXPECT_EQ(s.at(30, 5), kBg);
    // Draw, by contrast, paints the master's red fill from the cell above.
    below->Draw(*s.canvas, Rect(0, 0, 100, 25), Rect(0, 0, 110, 30), scsNone, fcsNone);
    EXPECT_EQ(s.at(30, 5), QColor(Qt::red));
}

TEST(CellDrawing, CalcHeightFigures)
{
    FixedPitchMeasurer m(6, 13);
    TCanvas canvas(nullptr, &m);
    TARCell cell;
    cell.SetValue("one line");
    // With frame width 1 the height is 14 + 2 × 1 + 2 = 18. With width 3 it is 14 + 2 × 3 + 2 =
    // 22: one line plus twice the frame plus 2.
    EXPECT_EQ(cell.CalcHeight(canvas), 13 + 5);
    cell.SetFrameWidth(3);
    EXPECT_EQ(cell.CalcHeight(canvas), 14 + 6 + 2);
    cell.SetFrameWidth(1);
    // 96 pixels of text in a 98-pixel cell: the drawing wraps at 95, so the
    // height counts two lines.
    cell.SetWidth(98);
    // 16 characters at 6 pixels make 96.
    cell.SetValue("aaaaaaa aaaaaaaa");
    EXPECT_EQ(cell.CalcHeight(canvas), 2 * 14 + 4);
    cell.SetWidth(99);
    EXPECT_EQ(cell.CalcHeight(canvas), 14 + 4);
    // A taller picture wins when auto-stretching, less what was drawn.
    QImage img(10, 60, QImage::Format_RGB32);
    cell.Picture().SetImage(TPicture::Bitmap, img);
    // The 60-pixel picture is taller than the 18 the text needs, so it wins. With 50 already drawn
    // only 10 remain, and the text's 18 is the larger.
    EXPECT_EQ(cell.CalcHeight(canvas), 60);
    cell.DrawnOffset = 50;
    EXPECT_EQ(cell.CalcHeight(canvas), 18);
    // Without auto-stretching the picture no longer counts, and the text's 18 is returned even
    // from offset 0.
    cell.SetAutoStretch(false);
    cell.DrawnOffset = 0;
    EXPECT_EQ(cell.CalcHeight(canvas), 18);
}

TEST(CellDrawing, DrawPartContinuesOnTheNextPage)
{
    Surface s(120, 400, Qt::white);
    TARCell cell;
    cell.SetValue("");
    // The return value is the bottom of the visible area, and DrawnOffset grows by the height
    // drawn: 120, then 120 + (210 − 10) = 320.
    EXPECT_EQ(cell.DrawPart(*s.canvas, Rect(0, 0, 100, 300), Rect(0, 0, 100, 120)), 120);
    EXPECT_EQ(cell.DrawnOffset, 120);
    EXPECT_EQ(cell.DrawPart(*s.canvas, Rect(0, 10, 100, 310), Rect(0, 10, 100, 210)), 210);
    EXPECT_EQ(cell.DrawnOffset, 120 + 200);
    // Both DrawnOffset and RTFStart return to 0, so the next draw starts from the top of the
    // value.
    cell.ResetContinuation();
    EXPECT_EQ(cell.DrawnOffset, 0);
    EXPECT_EQ(cell.RTFStart, 0);
}

TEST(CellValues, ParseVarNamesTable)
{
    struct Case {
        const char* value;
        QStringList pieces;
        std::vector<qint64> kinds;
    };
    // Kind 1 marks a bracketed name and 0 a literal piece. Brackets nest, so "[A[B]C]" is one
    // name. A stray "]" stays literal, and an unclosed "[" drops everything from it to the end.
    const Case cases[] = {
        {"", {}, {}},
        {"[A][B]", {"A", "B"}, {1, 1}},
        {"abc]", {"abc]"}, {0}},
        {"Model [MODEL] at [SPEED]", {"Model ", "MODEL", " at ", "SPEED"}, {0, 1, 0, 1}},
        {"[A[B]C]x", {"A[B]C", "x"}, {1, 0}},
        {"text[", {"text"}, {0}},
        {"a[b", {"a"}, {0}},
    };
    for (const Case& c : cases) {
        TARCell cell;
        cell.SetValue(c.value);
        cell.ParseVarNames();
        const TAIStringList& l = cell.VarNameList();
        // ASSERT ends the whole test on a wrong piece count before kinds is indexed by the list's
        // count.
        ASSERT_EQ(l.Strings(), c.pieces) << c.value;
        for (int i = 0; i < l.Count(); ++i)
            EXPECT_EQ(l.Object(i), c.kinds[size_t(i)]) << c.value;
    }
}

TEST(CellValues, TypedViews)
{
    // With the separators set this way, fractions are written with a comma, as "2,50" shows.
    fc::test::ScopedSeparators sep(u',', u'.');
    TARCell cell;
    cell.SetI(42);
    EXPECT_EQ(cell.Value(), "42");
    EXPECT_EQ(cell.I(), 42);
    cell.SetF(2.5);
    // A float is written with two decimals.
    EXPECT_EQ(cell.Value(), "2,50");
    EXPECT_DOUBLE_EQ(cell.F(), 2.5);
    cell.SetValue("abc");
    // A value that is not a number makes both numeric views throw EConvertError rather than return
    // a default.
    EXPECT_THROW(cell.I(), EConvertError);
    EXPECT_THROW(cell.F(), EConvertError);
    cell.SetC(1.23456);
    // The currency view keeps four decimals: 1.23456 rounds to 1.2346.
    EXPECT_DOUBLE_EQ(cell.C(), 1.2346);
    // Money keeps the separator of the start of the run, whatever is current.
    cell.SetM(3.5);
    EXPECT_EQ(cell.Value(), QString(u'3') + StartupDecimalSeparator() + QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(cell.M(), 3.5);
    cell.SetD(QDate(2024, 3, 1));
    EXPECT_EQ(cell.D(), QDate(2024, 3, 1));
    QImage img(3, 3, QImage::Format_RGB32);
    TPicture p;
    p.SetImage(TPicture::Bitmap, img);
    cell.SetG(p);
    EXPECT_TRUE(cell.G().HasGraphic());
}

TEST(CellValues, LinkedPicturesAndPictureFileName)
{
    QTemporaryDir dir;
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    ASSERT_TRUE(img.save(dir.filePath("logo.bmp"), "BMP"));

    TARCell cell;
    // A value in braces names a picture file that LoadLinkedPicture loads into the cell.
    cell.SetValue("{" + dir.filePath("logo.bmp") + "}");
    cell.LoadLinkedPicture();
    ASSERT_TRUE(cell.HasGraphic());
    EXPECT_EQ(cell.Picture().Width(), 6);
    cell.SetValue("{" + dir.filePath("missing.bmp") + "}");
    cell.LoadLinkedPicture();
    EXPECT_FALSE(cell.HasPictureObject()) << "a missing file frees the picture";
    // Calling Picture() again gives the cell a picture object once more, so the next check starts
    // with one present.
    cell.Picture();
    cell.SetValue("{}");
    cell.LoadLinkedPicture();
    EXPECT_FALSE(cell.HasPictureObject());
    cell.Picture();
    cell.SetValue("plain");
    cell.LoadLinkedPicture();
    EXPECT_TRUE(cell.HasPictureObject()) << "other values change nothing";

    // Blanks around the name are trimmed before the file is loaded, and the name is kept trimmed.
    cell.SetPictureFileName("  " + dir.filePath("logo.bmp") + " ");
    EXPECT_EQ(cell.PictureFileName(), dir.filePath("logo.bmp"));
    EXPECT_TRUE(cell.HasGraphic());
    cell.SetPictureFileName(dir.filePath("gone.bmp"));
    EXPECT_FALSE(cell.HasPictureObject());

    QFile bad(dir.filePath("bad.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a bitmap");
    bad.close();
    // Unreadable contents throw EInvalidGraphic instead of quietly clearing the picture.
    EXPECT_THROW(cell.SetPictureFileName(dir.filePath("bad.bmp")), EInvalidGraphic);
    // An update count of 0 after the throw shows no update is left pending.
    EXPECT_EQ(cell.UpdateCount(), 0);
}

TEST(Pictures, JpegThroughLibjpeg)
{
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QImageWriter w(&buf, "JPEG");
        // The sample comes from Qt's writer; without a JPEG plugin the test skips rather than
        // fails.
        if (!w.write(img))
            GTEST_SKIP() << "no JPEG writer to make the sample";
    }
    QString err;
    const QImage decoded = fc::DecodeJpeg(bytes, &err);
    ASSERT_FALSE(decoded.isNull()) << err.toStdString();
    EXPECT_EQ(decoded.size(), QSize(16, 8));
    // JPEG is lossy, so the red channel is only expected within 6 of 200.
    EXPECT_NEAR(decoded.pixelColor(8, 4).red(), 200, 6);

    // Truncated and garbage data come back as errors, the process goes on.
    EXPECT_TRUE(fc::DecodeJpeg(bytes.left(40), &err).isNull());
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(fc::DecodeJpeg(QByteArray("\xFF\xD8garbage"), &err).isNull());
    EXPECT_TRUE(fc::DecodeJpeg(QByteArray(), &err).isNull());

    QTemporaryDir dir;
    QFile f(dir.filePath("p.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TPicture p;
    p.LoadFromFile(dir.filePath("p.jpg"));
    EXPECT_EQ(p.kind(), TPicture::Jpeg);
    EXPECT_EQ(p.Width(), 16);
    EXPECT_FALSE(fc::LoadImageFile(dir.filePath("p.jpg")).isNull());
    // p.gif was never written, so this load fails on a missing file.
    EXPECT_THROW(p.LoadFromFile(dir.filePath("p.gif")), EInvalidGraphic);
}

TEST(Pictures, MetafilesKeepTheirBytesAndDrawAnEmptyFrame)
{
    // A placeable metafile header of 96 x 48 units at 96 units per inch.
    QByteArray wmf("\xD7\xCD\xC6\x9A\x00\x00", 6);
    // Appends v as two bytes, low byte first: 20 becomes 0x14, 0x00.
    auto put16 = [&](int v) {
        wmf += char(v & 0xFF);
        wmf += char((v >> 8) & 0xFF);
    };
    put16(0);
    put16(0);
    put16(20);
    put16(10);
    put16(96);
    // Ten zero bytes finish the header.
    wmf += QByteArray(10, '\0');
    TPicture p;
    // The header's values 20 and 10 are read back as the picture's width and height.
    HexToGraphic(QString::fromLatin1(wmf.toHex()), p, TPicture::Metafile);
    EXPECT_EQ(p.kind(), TPicture::Metafile);
    EXPECT_EQ(p.Width(), 20);
    EXPECT_EQ(p.Height(), 10);
    // The hex written back is the same bytes in upper case, so the metafile's bytes are kept as
    // they were read.
    EXPECT_EQ(GraphicToHex(p), QString::fromLatin1(wmf.toHex().toUpper()));
    // Four bytes are too short to be a metafile and are refused.
    EXPECT_THROW(HexToGraphic("00112233", p, TPicture::Metafile), EInvalidGraphic);

    Surface s(40, 30, Qt::white);
    s.canvas->Draw(5, 5, p);
    // The frame runs from (5,5) to (24,14), that is 5 + 20 − 1 by 5 + 10 − 1, while (10,10) inside
    // it stays white.
    EXPECT_EQ(s.at(5, 5), QColor(Qt::black));
    EXPECT_EQ(s.at(24, 14), QColor(Qt::black));
    EXPECT_EQ(s.at(10, 10), QColor(Qt::white));
}

TEST(RichText, ReadsFormatsParagraphsAndEscapes)
{
    // The font table, colour table, generator and stylesheet groups must add no text, and \cf1
    // selects the colour table's first entry.
    const QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\generator Some editor;}{\\stylesheet{\\s0 Normal;}}"
        "\\f0\\fs20 Plain {\\b bold} \\cf1 red\\cf0\\par"
        "\\f1\\fs30 Voil\\'e0 \\u8364?\\tab end\\line next\\par}");
    QTextDocument doc;
    fc::ReadRtf(rtf, doc, fc::ToQFont(MakeFont("Arial", 10)));
    QTextBlock b = doc.begin();
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.text(), "Plain bold red");
    struct Run {
        QString text;
        bool bold;
        QColor color;
    };
    std::vector<Run> runs;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        runs.push_back({f.text(), f.charFormat().font().bold(), f.charFormat().foreground().color()});
        // \fs20 is 10 points, and 10 × 96 / 72 = 13.33, which gives 13 pixels. \fs30 gives 15 × 96
        // / 72 = 20 below.
        EXPECT_EQ(f.charFormat().font().pixelSize(), 13) << "10 points at 96 dpi";
        // The test expects Arial to come out as Liberation Sans and, below, Courier New as
        // Liberation Mono.
        EXPECT_EQ(f.charFormat().font().family(), "Liberation Sans");
    }
    // The four runs are "Plain ", "bold", the blank after the bold group, and "red".
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Plain ");
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[1].text, "bold");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_FALSE(runs[2].bold);
    EXPECT_EQ(runs[3].text, "red");
    EXPECT_EQ(runs[3].color, QColor(Qt::red));

    b = b.next();
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.text(), QStringLiteral("Voil\u00E0 \u20AC\tend\u2028next"));
    const QTextCharFormat cf = b.begin().fragment().charFormat();
    EXPECT_EQ(cf.font().family(), "Liberation Mono");
    EXPECT_EQ(cf.font().pixelSize(), 20);
    // Nothing after the second paragraph may hold text; an empty trailing block is allowed.
    EXPECT_FALSE(b.next().isValid() && !b.next().text().isEmpty());
}

TEST(RichText, MeasuresAndDrawsInParts)
{
    fc::InstallQtTextMeasurer();
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\fs20 ");
    for (int i = 0; i < 12; ++i)
        rtf += QStringLiteral("Line %1\\par ").arg(i);
    rtf += u'}';
    TCanvas measure;
    // Twelve lines, each of text at 10 points, must measure more than 12 pixels apiece.
    const int full = TextHeight(measure, rtf, 200, 0, true, true);
    EXPECT_GT(full, 12 * 12);
    // Passing 30 instead of 0 as the fourth argument is expected to give a smaller height.
    EXPECT_LT(TextHeight(measure, rtf, 200, 30, true, true), full);

    Surface s(220, 400, Qt::white);
    int start = 0, calls = 0;
    int last = -1;
    // The cap of 40 calls keeps the loop finite if a call kept reporting progress; the check after
    // the loop shows it stopped well before that.
    while (calls < 40) {
        ++calls;
        const int before = start;
        // Each call fills one page of the visible area, 50 high, and moves start past what it
        // drew; a false return means nothing more fitted.
        const bool fitted = DrawRTFPart(*s.canvas, rtf, Rect(0, 0, 200, 1000), Rect(0, 0, 200, 50), true, ahLeft, start);
        if (!fitted) {
            EXPECT_EQ(start, before);
            break;
        }
        EXPECT_GT(start, before) << "every call that draws moves on";
        last = start;
    }
    EXPECT_LT(calls, 40);
    EXPECT_GT(last, 0);
    // A page too short for one line says so and keeps the position.
    int p = 0;
    // A page 3 pixels high cannot take a line, so the call returns false and leaves the position
    // at 0.
    EXPECT_FALSE(DrawRTFPart(*s.canvas, rtf, Rect(0, 0, 200, 1000), Rect(0, 0, 200, 3), true, ahLeft, p));
    EXPECT_EQ(p, 0);
    // The text measurer is put back to none so that later tests do not inherit the Qt measurer.
    fc::SetTextMeasurer(nullptr);
}

TEST(RealText, TextIsAnchoredAtItsTopLeft)
{
    fc::InstallQtTextMeasurer();
    QImage img(100, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in this scope, so it is destroyed, and the drawing finished, before
        // the pixels are scanned.
        QPainter painter(&img);
        TCanvas canvas(&painter);
        canvas.Font = MakeFont("Arial", 10, 0, clBlack);
        canvas.TextOut(10, 10, "Hg");
    }
    int top = 100, left = 100;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                top = std::min(top, y);
                left = std::min(left, x);
            }
    // The darkest ink begins within a few pixels right of and below (10,10), so the given point is
    // the top-left of the text rather than its baseline.
    EXPECT_GE(top, 10);
    EXPECT_LE(top, 13);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 12);
    fc::SetTextMeasurer(nullptr);
}

// A canvas keeps the Qt form of its font between texts: each text is drawn
// in the font set when it is drawn, as on a canvas of its own.
TEST(RealText, EachTextIsDrawnInTheFontSetForIt)
{
    fc::InstallQtTextMeasurer();
    // The font changes in size, weight, colour and family, then returns to the first, so a stale
    // Qt font kept from an earlier text would show in one of the five.
    const TFont fonts[] = {MakeFont("Arial", 10, 0, clBlack), MakeFont("Arial", 14, fsBold, clBlack),
                           MakeFont("Arial", 14, fsBold, clRed), MakeFont("Times New Roman", 14, fsBold, clRed),
                           MakeFont("Arial", 10, 0, clBlack)};
    auto draw = [&](bool oneCanvas) {
        QImage img(400, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TCanvas shared(&painter);
        for (int i = 0; i < 5; ++i) {
            TCanvas own(&painter);
            TCanvas& c = oneCanvas ? shared : own;
            c.Font = fonts[i];
            c.TextOut(5 + 80 * i, 10, "Hg");
        }
        painter.end();
        return img;
    };
    // Drawn on one canvas or on five fresh canvases, the images have to be identical pixel for
    // pixel.
    EXPECT_EQ(draw(true), draw(false));
    fc::SetTextMeasurer(nullptr);
}

TEST(RealText, RotatedTextAtOddAnglesDrawsEveryLineAtOnePoint)
{
    fc::InstallQtTextMeasurer();
    auto draw = [](const QString& text, int angle, int times = 1) {
        QImage img(120, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TCanvas canvas(&painter);
        canvas.Font = MakeFont("Arial", 12, 0, clBlack);
        for (int i = 0; i < times; ++i)
            DrawRectText(canvas, text, Rect(0, 0, 120, 120), Rect(0, 0, 120, 120), ahCenter, avCenter, false, false,
                         angle);
        painter.end();
        return img;
    };
    // Bounding box of the inked pixels.
    auto ink = [](const QImage& img) {
        // The box is the bounding rectangle of every pixel darker than grey 160.
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 160)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Both lines land where one line drawn twice does.
    EXPECT_EQ(draw("XY\r\nXY", 45), draw("XY", 45, 2));
    // −315 degrees turns to the same place as 45 and must draw the same.
    EXPECT_EQ(draw("XY\r\nXY", -315), draw("XY", 45, 2));
    // At 90 degrees the two lines stand side by side and the text runs upward.
    EXPECT_GT(ink(draw("XY\r\nXY", 90)).width(), ink(draw("XY", 90)).width() + 5);
    const QRect up = ink(draw("XYZ", 90));
    const int minX = up.left(), maxX = up.right(), minY = up.top(), maxY = up.bottom();
    // Turned by 90 degrees, the ink of one line is taller than it is wide.
    EXPECT_GT(maxY - minY, maxX - minX) << "the text runs upward";
    fc::SetTextMeasurer(nullptr);
}

TEST(CellDrawing, AFrameColourOfMinusOneIsBlack)
{
    Surface s(40, 30, Qt::white);
    TARCell cell;
    cell.SetValue("");
    // −1 as the frame colour is expected to be drawn as black.
    cell.SetFrameColor(-1);
    cell.Draw(*s.canvas, Rect(0, 0, 40, 30), Rect(0, 0, 40, 30), scsNone, fcsNone);
    EXPECT_EQ(s.at(0, 10), QColor(Qt::black));
}

TEST(RichText, OtherSingleByteCodePages)
{
    QTextDocument doc;
    // Under \ansicpg1250 the bytes are read through Windows-1250 and give š and č.
    fc::ReadRtf(QStringLiteral("{\\rtf1\\ansi\\ansicpg1250 \\'9a\\'e8}"), doc, QFont());
    EXPECT_EQ(doc.begin().text(), QStringLiteral("\u0161\u010D"));
    // Each call refills the document, so begin() reads the new text only.
    fc::ReadRtf(QStringLiteral("{\\rtf1\\ansi\\ansicpg99999 \\'e8}"), doc, QFont());
    EXPECT_EQ(doc.begin().text(), QStringLiteral("\u00E8")) << "an unknown code page reads as 1252";
}

TEST(CellDrawing, RichTextContinuesOnTheNextPage)
{
    fc::InstallQtTextMeasurer();
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\fs20 ");
    for (int i = 0; i < 10; ++i)
        rtf += QStringLiteral("Row %1\\par ").arg(i);
    rtf += u'}';
    TARCell cell;
    cell.SetIsRTF(true);
    cell.SetValue(rtf);
    QImage img(120, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    TCanvas canvas(&painter);
    // Ten paragraphs must need more than 100 pixels, more than the 60-pixel page below.
    const int h = cell.CalcHeight(canvas);
    ASSERT_GT(h, 100);
    // Drawing into a page 60 high moves RTFStart past the paragraphs drawn, and CalcHeight then
    // counts only what remains.
    cell.DrawPart(canvas, Rect(0, 0, 100, h), Rect(0, 0, 100, 60));
    const int first = cell.RTFStart;
    EXPECT_GT(first, 0);
    EXPECT_LT(cell.CalcHeight(canvas), h) << "what is left to draw";
    // The next page continues from that position and moves it further.
    cell.DrawPart(canvas, Rect(0, 100, 100, 100 + h), Rect(0, 100, 100, 160));
    EXPECT_GT(cell.RTFStart, first);
    painter.end();
    fc::SetTextMeasurer(nullptr);
}

TEST(RealText, AlignmentInTheRectangle)
{
    fc::InstallQtTextMeasurer();
    auto inkOf = [](THAlign h, TVAlign v) {
        QImage img(100, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TCanvas canvas(&painter);
        canvas.Font = MakeFont("Arial", 10, 0, clBlack);
        DrawRectText(canvas, "HH", Rect(0, 0, 100, 60), Rect(0, 0, 100, 60), h, v, true, false, 0);
        painter.end();
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 160)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect tl = inkOf(ahLeft, avTop), br = inkOf(ahRight, avBottom), cc = inkOf(ahCenter, avCenter);
    // Left and top alignment put the ink within 3 pixels of the left edge and within 5 of the top.
    EXPECT_LE(tl.left(), 3);
    EXPECT_LE(tl.top(), 5);
    EXPECT_GE(br.right(), 92);
    EXPECT_LE(br.right(), 97) << "two pixels kept from the right edge";
    EXPECT_GE(br.bottom(), 52);
    // Centred, the middle of the ink lies within 3 pixels of x 50 and within 4 of y 30.
    EXPECT_NEAR((cc.left() + cc.right()) / 2.0, 50, 3);
    EXPECT_NEAR((cc.top() + cc.bottom()) / 2.0, 30, 4);
    fc::SetTextMeasurer(nullptr);
}

TEST(Pictures, IconsRoundTripThroughTheTemplate)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 10));
    QByteArray ico;
    QBuffer buf(&ico);
    buf.open(QIODevice::WriteOnly);
    // The sample needs Qt's icon writer; without it the test skips.
    if (!img.save(&buf, "ICO"))
        GTEST_SKIP() << "no icon writer";
    TARCell cell;
    // The picture is kept in the cell rather than linked to a file, so the template has to carry
    // the icon itself.
    cell.SetLinkPictureToFile(false);
    cell.Picture().LoadFromBytes(TPicture::Icon, ico);
    const QStringList t = cell.ARTemplate();
    // The line is matched with its four-space indent.
    EXPECT_TRUE(t.contains("    PICTURETYPE=ICON"));
    TARCell back;
    back.SetARTemplate(t);
    ASSERT_TRUE(back.HasGraphic());
    EXPECT_EQ(back.Picture().kind(), TPicture::Icon);
    // The bytes come back unchanged, so the icon is not re-encoded on the way through the
    // template.
    EXPECT_EQ(back.Picture().Bytes(), ico);
    EXPECT_EQ(back.Picture().Width(), 16);
}

namespace {

QByteArray Encoded(const QImage& img, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setProgressiveScanWrite(progressive);
    // An empty result stands for a format Qt cannot write, which lets callers skip. The
    // progressive flag is passed to the writer as given.
    return w.write(img) ? bytes : QByteArray();
}

// A picture with something in every row, so that each row of its data differs.
QImage Gradient(QImage::Format format)
{
    // At most x = 39 and y = 29, so the channels reach 234, 232 and (39 + 29) × 3 = 204, all below
    // 256.
    QImage img(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) * 3));
    return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
}

// An 8-bit run-length compressed bitmap of width x height with a grey
// palette, its compressed pixels as given.
QByteArray Rle8Bitmap(int width, int height, const QByteArray& pixels)
{
    // A 14-byte file header, a 40-byte information header and 256 palette entries of 4 bytes, 1078
    // bytes before the pixels.
    QByteArray b(14 + 40 + 256 * 4, '\0');
    // Writes v little-endian into the given number of bytes from position at.
    auto put = [&](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    // The file size counts the headers, the palette and the compressed pixels.
    put(2, quint32(b.size() + pixels.size()), 4);
    put(10, quint32(b.size()), 4);
    put(14, 40, 4);
    put(18, quint32(width), 4);
    // A positive height makes the bitmap bottom-up.
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    // Compression 1 is the 8-bit run-length kind, with 8 bits per pixel set just above.
    put(30, 1, 4);
    put(34, quint32(pixels.size()), 4);
    for (int i = 0; i < 256; ++i)
        put(54 + 4 * i, quint32(i * 0x010101), 4);
    return b + pixels;
}

QByteArray Bytes(std::initializer_list<int> v)
{
    QByteArray b;
    // Each int is cut to one char, so values are meant to lie in 0 to 255.
    for (int x : v)
        b.append(char(x));
    return b;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An ASSERT in a void helper ends only the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file of that size whose bytes take no room on disk.
void SparseFile(const QString& path, qint64 size, const QByteArray& start)
{
    WriteFile(path, start);
    // Resizing extends the file with zero bytes after start.
    ASSERT_TRUE(QFile::resize(path, size));
}

} // namespace

// A picture whose file ends before the pixels its header promises, or whose
// data is corrupt, is refused with the file's name and why; it never comes
// back decoded, as the decoders would fill the missing rows with whatever
// memory held or made-up data. Whole pictures of the same kinds still load.
TEST(Pictures, DamagedFilesAreToldWithTheirNameAndNeverDecoded)
{
    const QByteArray rgb = Encoded(Gradient(QImage::Format_RGB32), "BMP");
    const QByteArray indexed = Encoded(Gradient(QImage::Format_Indexed8), "BMP");
    const QByteArray mono = Encoded(Gradient(QImage::Format_Mono), "BMP");
    const QByteArray jpeg = Encoded(Gradient(QImage::Format_RGB32), "JPEG");
    const QByteArray progressive = Encoded(Gradient(QImage::Format_RGB32), "JPEG", true);
    // BMP writing must work, while a missing JPEG writer only skips the test.
    ASSERT_FALSE(rgb.isEmpty() || indexed.isEmpty() || mono.isEmpty());
    if (jpeg.isEmpty() || progressive.isEmpty())
        GTEST_SKIP() << "no JPEG writer to make the samples";
    // Two rows of four pixels: a run, then four pixels as they are.
    const QByteArray rows = Bytes({4, 10, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1});
    const QString truncatedBmp = QStringLiteral("Bitmap image is truncated");
    const QString undefinedPixels = QStringLiteral("Bitmap image is not valid: its compressed pixels leave some");
    const QString truncatedJpeg = QStringLiteral("JPEG error: Premature end of JPEG file");
    const struct {
        const char* name;
        QByteArray bytes;
        QString why; // empty: the picture loads
    } cases[] = {
        {"whole.bmp", rgb, {}},
        {"indexed.bmp", indexed, {}},
        {"mono.bmp", mono, {}},
        {"rle.bmp", Rle8Bitmap(4, 2, rows), {}},
        {"rle-without-end.bmp", Rle8Bitmap(4, 2, rows.left(rows.size() - 2)), {}},
        {"whole.jpg", jpeg, {}},
        {"progressive.jpg", progressive, {}},
        {"half.bmp", rgb.left(rgb.size() / 2), truncatedBmp},
        {"one-byte-short.bmp", rgb.left(rgb.size() - 1), truncatedBmp},
        {"indexed-half.bmp", indexed.left(indexed.size() / 2), truncatedBmp},
        {"palette-cut.bmp", indexed.left(14 + 40 + 100), truncatedBmp},
        {"mono-half.bmp", mono.left(mono.size() / 2), truncatedBmp},
        {"rle-cut.bmp", Rle8Bitmap(4, 2, rows.left(4)), QStringLiteral("Bitmap image is truncated")},
        {"rle-cut-in-run.bmp", Rle8Bitmap(4, 2, rows.left(8)), QStringLiteral("Bitmap image is truncated")},
        {"rle-early-end.bmp", Rle8Bitmap(4, 2, Bytes({4, 10, 0, 1})), undefinedPixels},
        {"rle-short-row.bmp", Rle8Bitmap(4, 2, Bytes({2, 10, 0, 0, 4, 10, 0, 1})), undefinedPixels},
        {"rle-jump.bmp", Rle8Bitmap(4, 2, Bytes({4, 10, 0, 2, 0, 1, 0, 1})), undefinedPixels},
        {"half.jpg", jpeg.left(jpeg.size() / 2), truncatedJpeg},
        {"progressive-half.jpg", progressive.left(progressive.size() / 2), truncatedJpeg},
        {"no-end-marker.jpg", jpeg.left(jpeg.size() - 2), truncatedJpeg},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        WriteFile(path, c.bytes);
        TPicture p;
        QString err;
        const QImage shown = fc::LoadImageFile(path, &err);
        // A whole picture has to load both through TPicture and through LoadImageFile.
        if (c.why.isEmpty()) {
            EXPECT_NO_THROW(p.LoadFromFile(path));
            EXPECT_FALSE(p.Image().isNull());
            EXPECT_FALSE(shown.isNull()) << err.toStdString();
            continue;
        }
        try {
            p.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            // The message starts with the quoted path and the reason; further detail may follow.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Picture \"%1\": %2").arg(path, c.why)))
                << e.Message().toStdString();
        }
        // After a refused load the picture holds no image at all, rather than a partly decoded
        // one.
        EXPECT_TRUE(p.Image().isNull());
        EXPECT_TRUE(shown.isNull());
        EXPECT_TRUE(err.contains(path) && err.contains(c.why)) << err.toStdString();
    }
    // The whole run-length bitmap has the pixels its stream gives.
    TPicture p;
    p.LoadFromFile(dir.filePath("rle.bmp"));
    // The stream's first row is image row 1, the lowest, and holds the run of 10. The top row ends
    // with the fourth pixel of the stream's second row, 4.
    EXPECT_EQ(p.Image().pixel(0, 1), qRgb(10, 10, 10)) << "bottom-up: the first row is the lowest";
    EXPECT_EQ(p.Image().pixel(3, 0), qRgb(4, 4, 4));
}

// Files larger than any picture or template the program reads are refused
// by their size, naming the file, before anything is read.
TEST(Pictures, FilesBeyondTheirBoundAreRefusedUnread)
{
    QTemporaryDir dir;
    const QByteArray bmp = Encoded(Gradient(QImage::Format_RGB32), "BMP");
    for (const char* name : {"huge.bmp", "huge.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        const qint64 size = fc::kMaxPictureFileSize + 1;
        // The file starts with a valid bitmap, so the refusal rests on the size alone.
        SparseFile(path, size, bmp);
        const QString why = QStringLiteral("the file of %1 bytes is larger than any picture this program reads (256 MB)")
                                .arg(size);
        TPicture p;
        try {
            p.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Picture \"%1\": %2").arg(path, why));
        }
        QString err;
        EXPECT_TRUE(fc::LoadImageFile(path, &err).isNull());
        // LoadImageFile's message names the file without the quotes the exception uses.
        EXPECT_EQ(err, QStringLiteral("Picture %1: %2").arg(path, why));
    }
    // 3 << 30 is 3221225472, beyond the range of a 32-bit int, and the message must still show the
    // exact size.
    for (const qint64 size : {TARRep::kMaxTemplateSize + 1, qint64(3) << 30}) {
        SCOPED_TRACE(size);
        const QString path = dir.filePath(QStringLiteral("huge.AR"));
        // A plausible first line shows that the template, too, is refused by size and not by
        // content.
        SparseFile(path, size, "ORIENTATION=PORTRAIT\r\n");
        TARRep rep;
        try {
            rep.Load(path);
            ADD_FAILURE() << "loaded";
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Template %1: the file of %2 bytes is larger than any template this program reads "
                                     "(64 MB)")
                          .arg(path)
                          .arg(size));
        }
    }
}
