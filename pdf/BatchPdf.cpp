#include "BatchPdf.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "PdfDoc.h"
#include "PdfFonts.h"
#include "PdfImages.h"
#include "PdfQtImage.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Font.h"
#include "platform/Numbers.h"
#include "platform/ClassRegistry.h"
#include "platform/Random.h"
#include "platform/WaitCursor.h"
#include "report/ARRep.h"
#include "report/ARRepCommon.h"

namespace {
const QChar kCR(u'\r');
const QChar kLF(u'\n');
} // namespace

namespace fc::pdf {

namespace {

bool IsBreakChar(QChar c)
{
    return c == u'\t' || c == u' ' || c == u'-' || c == u'.' || c == u'/' || c == u'+';
}
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsQuoteChar(QChar c) { return c == u'"' || c == u'\''; }

// Whether the wrap may break at position p (counted from 1) of len
// characters read through at. A point, dash or slash between digits is part
// of a number ("12.5", "1.250", "2026-27"): no line breaks there.
template <class At, class Pos>
bool BreaksAt(const At& at, Pos p, Pos len)
{
    const QChar c = at(p);
    return IsBreakChar(c) && !(c != u'+' && !c.isSpace() && p > 1 && p < len && IsDigit(at(p - 1)) && IsDigit(at(p + 1)));
}

// A quote character opens a quote where none is open and closes its own.
void FollowQuote(QChar c, QChar& quote)
{
    if (c == quote)
        quote = QChar();
    else if (quote.isNull())
        quote = c;
}
} // namespace

QString WrapText(const QString& Text, int MaxCol)
{
    const int len = int(Text.size());
    int pos = 1, col = 1, linePos = 1, breakPos = 0;
    QChar quote; // null: outside quotes
    bool existing = false;
    QString result;
    // Positions count from 1, as in the rule.
    auto at = [&Text](int p) { return Text.at(p - 1); };
    auto breaksAt = [&](int p) { return BreaksAt(at, p, len); };
    while (pos <= len) {
        const QChar c = at(pos);
        if (c == kCR && quote.isNull()) {
            existing = true;
            breakPos = pos;
        } else if (quote.isNull() && breaksAt(pos)) {
            breakPos = pos;
        } else if (IsQuoteChar(c)) {
            FollowQuote(c, quote);
        }
        ++pos;
        ++col;
        if (quote.isNull() && (existing || (col > MaxCol && breakPos > linePos))) {
            col = pos - breakPos;
            result += Text.mid(linePos - 1, breakPos - linePos + 1);
            if (!IsQuoteChar(c)) {
                while (pos <= len && (breaksAt(pos) || at(pos) == kCR || at(pos) == kLF))
                    ++pos;
            }
            // Any text left, even one character, goes to the next line: the
            // caller would otherwise cut this line one character short.
            if (!existing && pos <= len)
                result += kCR;
            ++breakPos;
            linePos = breakPos;
            existing = false;
        }
    }
    result += Text.mid(linePos - 1);
    return result;
}

namespace {

// The first line of WrapText(text[from, to), maxCol) found without wrapping
// the rest: the wrap decides a line's break from the characters up to the
// fit and a few past it, from the last characters of the paragraph that it
// never breaks at, and from whether an open quote closes before the end.
class ParagraphWrap {
public:
    ParagraphWrap(const QString& text, qsizetype from, qsizetype to) : t_(text), from_(from), to_(to)
    {
        lastKept_ = to - 1;
        while (lastKept_ >= from && Passed(lastKept_))
            --lastKept_;
    }

    // The length of the line WrapText ends with its first CR from start,
    // or -1 when it puts none there.
    qsizetype FirstBreak(qsizetype start, qsizetype maxCol)
    {
        const qsizetype len = to_ - start;
        // Positions count from 1 within the rest of the paragraph, as in the rule.
        auto at = [&](qsizetype p) { return t_.at(start + p - 1); };
        auto breaksAt = [&](qsizetype p) { return BreaksAt(at, p, len); };
        qsizetype pos = 1, breakPos = 0;
        QChar quote;
        while (pos <= len) {
            const QChar c = at(pos);
            if (quote.isNull() && breaksAt(pos)) {
                breakPos = pos;
            } else if (IsQuoteChar(c)) {
                FollowQuote(c, quote);
            }
            ++pos;
            // On a line's first scan the column is the position.
            const bool past = pos > maxCol;
            if (quote.isNull() && past && breakPos > 1) {
                // A CR goes in only when something follows that is not
                // passed over as a break.
                const bool more = IsQuoteChar(c) ? pos <= len : lastKept_ >= start + pos - 1;
                return more ? breakPos : -1;
            }
            if (past) {
                // Inside quotes the wrap waits for the closing one, and then
                // breaks after the last break before them.
                if (!quote.isNull())
                    return breakPos > 1 && ClosesBeforeEnd(quote, start + pos - 2) ? breakPos : -1;
                // No break yet: one after a character beyond the fit that
                // is not blank is not taken.
                if (pos - 1 > maxCol && !c.isSpace())
                    return -1;
            }
        }
        return -1;
    }

private:
    // A character the wrap passes over after a break (within the paragraph,
    // never at its first position).
    bool Passed(qsizetype i) const
    {
        const QChar c = t_.at(i);
        if (!IsBreakChar(c))
            return false;
        return c == u'+' || c.isSpace() || i <= from_ || i + 1 >= to_ || !IsDigit(t_.at(i - 1)) ||
               !IsDigit(t_.at(i + 1));
    }

    // Whether quote occurs after index i and before the paragraph's last
    // character (the wrap adds no CR after a quote that ends the text).
    bool ClosesBeforeEnd(QChar quote, qsizetype i)
    {
        const int k = quote == u'"' ? 0 : 1;
        if (lastQuote_[k] == kUnknown) {
            qsizetype j = to_ - 2;
            while (j >= from_ && t_.at(j) != quote)
                --j;
            lastQuote_[k] = j;
        }
        return lastQuote_[k] > i;
    }

    static constexpr qsizetype kUnknown = -2;
    const QString& t_;
    qsizetype from_, to_;
    qsizetype lastKept_;
    qsizetype lastQuote_[2] = {kUnknown, kUnknown};
};

} // namespace

void WrapParagraph(const QString& Text, qsizetype From, qsizetype To, const std::function<int(qsizetype)>& Fit,
                   const std::function<void(qsizetype, qsizetype)>& Line)
{
    ParagraphWrap wrap(Text, From, To);
    qsizetype start = From;
    while (start < To) {
        const qsizetype n = Fit(start);
        qsizetype cr = wrap.FirstBreak(start, n);
        // The wrap breaks after the last break character that fits, or, with
        // none, after the next one: then the line is cut where it stops
        // fitting (a blank beyond it shows nothing), and the rest is wrapped
        // anew.
        if (cr > n) {
            for (qsizetype i = start + n; i < start + cr; ++i) {
                if (!Text.at(i).isSpace()) {
                    cr = -1;
                    break;
                }
            }
        }
        // A cell narrower than one character still takes one per line, so
        // that the text always comes to an end.
        const qsizetype length = cr >= 0 ? cr : qMax<qsizetype>(n, 1);
        Line(start, length);
        start += length;
    }
}

} // namespace fc::pdf

namespace {

using fc::pdf::WrapText;

// Report pixels to page points.
constexpr double kHorzScale = 0.76;
constexpr double kVertScale = 0.79;
// The top of the first band on every page, and the lowest a band may reach:
// the same 20 points from the paper's edge below as above.
constexpr int kTopY = 822;
constexpr int kBottomY = 20;
// The screen lays a TAB out to the next stop of every 80 pixels from the
// start of the line (Qt's default, as the preview and the print draw a
// line at a point).
constexpr int kTabStopPixels = 80;

// The family of the standard fonts that draws a face name (lower case):
// 0 Courier, 1 Helvetica, 2 Times: the names the print resolves to the
// Liberation faces (the metric twins of the three), those faces' own names
// and the names the system's font matching gives them as metric aliases,
// and the families of the standard fonts themselves; -1 for none.
int StandardFamilyOf(const QString& name)
{
    static const char* const kNames[3][12] = {
        {"courier new", "courier", "fixedsys", "liberation mono", "cousine", "nimbus mono ps", "nimbus mono l",
         "fixedwidth"},
        {"", "arial", "helvetica", "liberation sans", "arimo", "nimbus sans", "nimbus sans l", "ms sans serif",
         "tahoma", "verdana", "ms shell dlg", "ms shell dlg 2"},
        {"times new roman", "times", "ms serif", "liberation serif", "tinos", "nimbus roman", "nimbus roman no9 l"},
    };
    for (int family = 0; family < 3; ++family)
        for (const char* n : kNames[family])
            if (n && name == QLatin1String(n))
                return family;
    return -1;
}

// The alias of the standard font that draws a cell's font as the print
// draws it, or an empty text when none does. The name is matched without
// regard to case; the aliases of the standard fonts ("Times-Bold") are
// names too, their style added to the cell's.
QString StandardFontOf(const QString& fontName, TFontStyles style)
{
    static const char* const kAliases[3][4] = {
        {"FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic"},
        {"Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic"},
        {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    };
    bool bold = style & fsBold, italic = style & fsItalic;
    QString n = fontName.trimmed().toLower();
    const struct {
        const char* suffix;
        bool bold, italic;
    } kStyles[] = {{"-bolditalic", true, true}, {"-boldoblique", true, true}, {"-bold", true, false},
                   {"-italic", false, true},    {"-oblique", false, true},   {"-roman", false, false}};
    for (const auto& st : kStyles) {
        if (n.endsWith(QLatin1String(st.suffix)) && StandardFamilyOf(n.chopped(qsizetype(strlen(st.suffix)))) >= 0) {
            n.chop(qsizetype(strlen(st.suffix)));
            bold = bold || st.bold;
            italic = italic || st.italic;
            break;
        }
    }
    const int family = StandardFamilyOf(n);
    if (family < 0)
        return QString();
    return QLatin1String(kAliases[family][(bold ? 1 : 0) + (italic ? 2 : 0)]);
}

// The text of a cell as the page draws it: letters pasted as a base letter
// and its marks composed, as the screen shapes them (nothing below U+0300
// composes or decomposes).
QString ComposedText(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    return text;
}

int HorzPoints(int pixels) { return int(fc::Round(pixels * kHorzScale)); }
int VertPoints(int pixels) { return int(fc::Round(pixels * kVertScale)); }

class ReportPdfWriter {
public:
    ReportPdfWriter(TPdfDoc& doc, const QString& templateName)
        : doc_(doc), canvas_(doc.GetCanvas()), templateName_(templateName)
    {
        canvas_->Attribute()->SetTabStops(float(kTabStopPixels * kHorzScale));
    }

    void DrawReport(const TARRep& rep)
    {
        rep_ = &rep;
        y_ = kTopY;
        for (int i = 0; i < rep.BandCount(); ++i) {
            const TARBand& band = *rep.GetBandItem(i);
            bandIndex_ = i;
            // A band that would reach below the page goes to the next one,
            // as on the printed pages, so that nothing is drawn off the
            // paper; one taller than a whole page can only start at the top.
            if ((band.BandState & arbsPageBreak) || (y_ < kTopY && y_ - Depth(band) < kBottomY)) {
                doc_.AddPage();
                y_ = kTopY;
            }
            for (int j = 0; j < band.CellCount(); ++j) {
                if (!band.GetCell(j)->Shared())
                    DrawPdfCell(band, j);
            }
            y_ -= VertPoints(band.Height());
        }
    }

private:
    // The points the band takes from its top: its own height, or down to
    // the last band a merged cell of it frames.
    int Depth(const TARBand& band) const
    {
        int below = 0;
        for (int j = 0; j < band.CellCount(); ++j)
            if (!band.GetCell(j)->Shared())
                below = qMax(below, SpanBelow(band, j));
        return VertPoints(band.Height()) + below;
    }

    void DrawPdfCell(const TARBand& band, int index)
    {
        const TARCell& cell = *band.GetCell(index);
        // A size the canvas refuses is told with the cell that has it.
        if (!TPdfCanvasAttribute::FontSizeInRange(float(cell.FontSize())))
            throw EPdfInvalidValue(CellPlace(band, index) + QStringLiteral("SetFontSize --invalid font size %1")
                                                                .arg(cell.FontSize()));
        canvas_->SetFont(FontOf(band, index), float(cell.FontSize()));

        const int left = band.CellLeft(index);
        const int x = HorzPoints(left) + 21;
        const int w = HorzPoints(band.CellRight(index) - left);
        const int fontSize = cell.FontSize();
        int off = fontSize;
        const QString s = ComposedText(cell.S());

        // Each line of the text (CR, LF or CR LF end one) is wrapped to the
        // cell's width less 1 point at either side, so that a line ends as
        // far inside the right frame line as it starts inside the left one.
        const float wrapWidth = float(qMax(0, w - 2));
        ar::ForEachTextLine(s, [&](qsizetype from, qsizetype to) {
            if (from == to) {
                off += fontSize;
                return;
            }
            // Each character is measured once: the line drawn takes its
            // width from the sums of the wrap's measure.
            fc::pdf::WrapParagraph(
                s, from, to,
                [&](qsizetype start) {
                    lineTotals_.clear();
                    return canvas_->MeasureText(s, start, to, wrapWidth, &lineTotals_);
                },
                [&](qsizetype start, qsizetype length) {
                    const float width = length <= qsizetype(lineTotals_.size()) ? lineTotals_[size_t(length - 1)] : -1;
                    DrawPdfTextLine(x, y_ - off, w, s.mid(start, length), cell.HAlign(), width);
                    off += fontSize;
                });
        });

        DrawPicture(cell, x);
        DrawPdfCellBorders(band, index);
    }

    // Where a cell is, for a message: the template when known, the band
    // and the cell (from 1).
    QString CellPlace(const TARBand& band, int index) const
    {
        const QString cell = QStringLiteral("band \"%1\", cell %2: ").arg(band.Name(), QString::number(index + 1));
        if (templateName_.isEmpty())
            return u'B' + cell.mid(1);
        return QStringLiteral("Report template %1, ").arg(QDir::toNativeSeparators(templateName_)) + cell;
    }

    // The font a cell is drawn in. A name with "-Bold" added for a bold
    // cell that is registered as it is ("Arial-Bold" in any case) keeps
    // its own font object, as it always had; any other is drawn in the
    // standard font of the face the print uses.
    // A report has a few fonts over thousands of cells: each name and style
    // is resolved once an export.
    const QString& FontOf(const TARBand& band, int index)
    {
        const TARCell& cell = *band.GetCell(index);
        const int style = cell.FontStyle() & (fsBold | fsItalic);
        for (const FontMemo& m : fonts_)
            if (m.style == style && m.cellFont == cell.FontName())
                return m.font;
        QString name = cell.FontName();
        if (cell.FontStyle() & fsBold)
            name += QStringLiteral("-Bold");
        if (!(cell.FontStyle() & fsItalic) && fc::GetClass<TPdfFontClass>(name))
            return fonts_.emplace_back(FontMemo{cell.FontName(), style, name}).font;
        const QString standard = StandardFontOf(cell.FontName(), cell.FontStyle());
        if (standard.isEmpty())
            throw EPdfInvalidValue(CellPlace(band, index) +
                                   QStringLiteral("the font \"%1\" has no face in the PDF").arg(cell.FontName()));
        return fonts_.emplace_back(FontMemo{cell.FontName(), style, standard}).font;
    }

    struct FontMemo {
        QString cellFont;
        int style = 0;
        QString font;
    };

    struct LoadedPicture {
        TPdfBitmap bitmap;
        int width = 0; // 0: no pixels (a metafile)
        int height = 0;
        QString name; // of its image in the document, once drawn
    };

    // A report draws the same logos on every page: each file is read and
    // converted once an export.
    LoadedPicture& Picture(const QString& fileName)
    {
        auto it = pictures_.find(fileName);
        if (it != pictures_.end())
            return it->second;
        LoadedPicture loaded;
        TPicture picture;
        picture.LoadFromFile(fileName);
        QImage image = picture.Image();
        if (!image.isNull()) {
            // The page is white paper: transparent parts of an icon show it
            // rather than whatever colour their alpha hides.
            if (image.hasAlphaChannel()) {
                QImage flat(image.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                QPainter painter(&flat);
                painter.drawImage(0, 0, image);
                painter.end();
                image = flat;
            }
            loaded.bitmap = fc::pdf::BitmapFromImage(image);
            loaded.width = image.width();
            loaded.height = image.height();
        }
        return pictures_.emplace(fileName, std::move(loaded)).first->second;
    }

    // The name of the picture's image in the document. Each picture is one
    // image of the file, made when it is first drawn and named by every page
    // that draws it; two files of the same pixels share one image.
    QString ImageName(LoadedPicture& picture)
    {
        if (!picture.name.isEmpty())
            return picture.name;
        std::unique_ptr<TPdfImage> pdfImage(fc::pdf::CreatePdfImage(&picture.bitmap, QStringLiteral("Pdf-Bitmap")));
        // What the image shows: its size, colours and samples.
        QByteArray content;
        pdfImage->Attributes()->WriteToStream(content);
        content.append(pdfImage->Stream());
        if (const auto known = imagesByContent_.constFind(content); known != imagesByContent_.cend())
            return picture.name = known.value();
        // Pictures first drawn at the same height on two pages can draw the
        // same number (and "Imm82" 2313 reads as "Imm822" 313): draw again,
        // rather than fail the export on a name.
        QString name;
        do
            name = QStringLiteral("Imm%1%2").arg(y_).arg(fc::Random(9999));
        while (doc_.GetXObject(name));
        doc_.AddXObject(name, pdfImage.get());
        pdfImage.release();
        imagesByContent_.insert(content, name);
        return picture.name = name;
    }

    void DrawPicture(const TARCell& cell, int x)
    {
        const QString& fileName = cell.PictureFileName();
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
            return;
        LoadedPicture& picture = Picture(fileName);
        // A metafile has no pixels to write.
        if (picture.width <= 0)
            return;
        const QString name = ImageName(picture);
        const int width = int(fc::Trunc(picture.width * kHorzScale));
        const int height = int(fc::Trunc(picture.height * kVertScale));
        canvas_->DrawXObject(x, y_ - 2 - height, width, height, name);
    }

    // Width: the points the line takes, as its measure summed them, or
    // negative when it is to be measured here.
    void DrawPdfTextLine(int x, int y, int w, QString line, THAlign align, float width = -1)
    {
        if (line.isEmpty())
            return;
        const int len = int(line.size());
        // The text starts 1 point inside the left frame line but the width
        // reaches 1 point past the right one: aligned text is padded within
        // 2 points less, so that it ends inside its frame like the left, and
        // centred text sits in the middle of the frame: the blanks of 200
        // that fit after the line.
        const int padWidth = qMax(0, w - 2);
        int fit = 0;
        if (align == ahRight || align == ahCenter) {
            const TPdfCanvasAttribute& attr = *canvas_->Attribute();
            if (width >= 0 && attr.WordSpace() == 0 && attr.CharSpace() >= 0) {
                fit = attr.BlanksAfter(width, float(padWidth), 200);
            } else {
                padded_.resize(0);
                padded_.append(line);
                padded_.resize(len + 200, u' ');
                fit = canvas_->MeasureText(padded_, float(padWidth)) - len;
            }
        }
        int blanks = 0;
        if (align == ahRight)
            blanks = fit;
        else if (align == ahCenter)
            blanks = fit / 2;
        if (blanks > 0)
            line.prepend(QString(blanks, u' '));
        // The tab stops count from the line's own start, after the blanks.
        canvas_->TextOut(x, y, line, qMax(blanks, 0));
    }

    // The first cell of the band with that left edge and width, as a span
    // is matched from band to band.
    static const TARCell* CellAt(const TARBand& band, int left, int width)
    {
        for (int j = 0; j < band.CellCount(); ++j) {
            const TARCell* c = band.GetCell(j);
            if (band.CellLeft(j) == left && c->Width() == width)
                return c;
        }
        return nullptr;
    }

    // The points the cell's frame reaches below its own band: the heights
    // of the bands below it that its span covers. The report is walked on
    // from the band being drawn, rather than each band looked up in it.
    int SpanBelow(const TARBand& band, int index) const
    {
        const TARCell& cell = *band.GetCell(index);
        int below = 0;
        if (band.Parent() == rep_) {
            const int left = band.CellLeft(index);
            for (int k = bandIndex_ + 1; k < rep_->BandCount(); ++k) {
                const TARBand& next = *rep_->GetBandItem(k);
                const TARCell* c = CellAt(next, left, cell.Width());
                if (!c || !c->Shared())
                    break;
                below += VertPoints(next.Height());
            }
            return below;
        }
        const TARBand* last = cell.LastSpanBand();
        if (last && last != &band && band.Parent()) {
            const TARBandList& list = *band.Parent();
            const int first = list.IndexOfBand(&band);
            const int end = list.IndexOfBand(last);
            for (int k = first + 1; first >= 0 && k <= end; ++k)
                below += VertPoints(list.GetBandItem(k)->Height());
        }
        return below;
    }

    void DrawPdfCellBorders(const TARBand& band, int index)
    {
        const TARCell& cell = *band.GetCell(index);
        const int left = HorzPoints(band.CellLeft(index)) + 20;
        const int right = HorzPoints(band.CellRight(index)) + 20;
        const int top = y_;
        // A cell merged downwards frames all the bands it covers.
        const int bottom = y_ - VertPoints(band.Height()) - SpanBelow(band, index);
        auto side = [&cell](int s) { return cell.GetSideWidth(s); };
        if (side(0) > 0)
            DrawPdfLine(left, top, left, bottom, side(0));
        if (side(2) > 0)
            DrawPdfLine(left, top, right, top, side(2));
        if (side(1) > 0)
            DrawPdfLine(right, top, right, bottom, side(1));
        if (side(3) > 0)
            DrawPdfLine(left, bottom, right, bottom, side(3));
    }

    void DrawPdfLine(int x1, int y1, int x2, int y2, int frameWidth)
    {
        canvas_->SetLineWidth(frameWidth == 1 ? 0.2 : frameWidth == 2 ? 0.4 : 0.8);
        canvas_->MoveTo(x1, y1);
        canvas_->LineTo(x2, y2);
        canvas_->Stroke();
    }

    TPdfDoc& doc_;
    TPdfCanvas* canvas_;
    QString templateName_;
    const TARRep* rep_ = nullptr;
    int bandIndex_ = 0; // of the band being drawn, in rep_
    int y_ = kTopY;
    std::map<QString, LoadedPicture> pictures_;
    std::deque<FontMemo> fonts_; // the font of each cell font and style drawn
    QHash<QByteArray, QString> imagesByContent_; // image names by what they show
    QString padded_; // a line and 200 blanks, kept to save an allocation a line
    std::vector<float> lineTotals_; // the wrap's sums of the line being drawn
};

} // namespace

void ExportReportToPdf(const TARRep& Rep, const QString& FileName, const QString& TemplateName)
{
    fc::WaitCursor wait; // until the export ends, whatever way
    const QString shownName = QDir::toNativeSeparators(FileName);
    // Written beside the target and renamed at the end, so that a failed
    // export never leaves a damaged or partial file in place of the old one.
    fc::AtomicFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file %1: %2").arg(shownName, file.errorString()));

    TPdfDoc doc;
    doc.NewDoc();
    doc.AddPage();
    ReportPdfWriter(doc, TemplateName).DrawReport(Rep);

    try {
        doc.SaveToStream(file);
    } catch (const EFileError&) {
        throw EFileError(QStringLiteral("Cannot write file %1: %2").arg(shownName, file.errorString()));
    }
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot write file %1: %2").arg(shownName, file.errorString()));
}
