/*
 * Models a report template and draws it: cells carry frame, font, value and picture settings,
 * bands own rows of cells, band lists stack bands vertically, and the report root reads and writes
 * the whole tree as template text. Every object keeps an update count and a modified flag; a scope
 * raises the count, setters mark the object modified, and Changed fires OnChange only once the
 * count is back to zero. A cell tells its band through OnChange, and the band passes that on
 * through OnCellChange to the list holding it. TARSpares keeps cleared bands and cells so that
 * later copies reuse them. Cells that are marked shared continue the cell above them in the same
 * column, and drawing and measuring follow that chain.
 */
#include "ARRep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "ARVFS.h"
#include "platform/BlockPool.h"
#include "platform/Errors.h"
#include "platform/Numbers.h"

using CellScope = ar::UpdateScope<TARCell>;
using ListScope = ar::UpdateScope<TARBandList>;

// ======================= TARCell =======================

TARCell::TARCell() = default;

// Cells come from a block pool of their own; the size given to new is handed back to the pool on
// delete, so both must stay paired.
void* TARCell::operator new(size_t size) { return fc::BlockPool<TARCell>::Take(size); }
void TARCell::operator delete(void* p, size_t size) noexcept { fc::BlockPool<TARCell>::Give(p, size); }

TARCell::~TARCell() = default;

// Used when a spare cell is handed out again: every setting is copied from a default-built cell,
// and the handler, band, update count, picture and parsed pieces are dropped, so a recycled cell
// has no ties to its old band.
void TARCell::resetAsNew()
{
    // What the member initialisers give a new cell (the band sets its own).
    static const TARCell fresh;
    OnChange = nullptr;
    DrawnOffset = 0;
    RTFStart = 0;
    picture_.reset();
    for (int i = 0; i < 4; ++i) {
        sideColor_[i] = fresh.sideColor_[i];
        sideWidth_[i] = fresh.sideWidth_[i];
        sideStyle_[i] = fresh.sideStyle_[i];
    }
    fontName_ = fresh.fontName_;
    fontSize_ = fresh.fontSize_;
    fontColor_ = fresh.fontColor_;
    fontStyle_ = fresh.fontStyle_;
    textAngle_ = fresh.textAngle_;
    minWidth_ = fresh.minWidth_;
    widthRatio_ = fresh.widthRatio_;
    width_ = fresh.width_;
    hAlign_ = fresh.hAlign_;
    vAlign_ = fresh.vAlign_;
    color_ = fresh.color_;
    value_ = fresh.value_;
    wordWrap_ = fresh.wordWrap_;
    autoStretch_ = fresh.autoStretch_;
    autoSize_ = fresh.autoSize_;
    tile_ = fresh.tile_;
    selected_ = fresh.selected_;
    focused_ = fresh.focused_;
    isRTF_ = fresh.isRTF_;
    shared_ = fresh.shared_;
    userVar_ = fresh.userVar_;
    userVarValue_ = fresh.userVarValue_;
    updateCount_ = 0;
    linkPictureToFile_ = fresh.linkPictureToFile_;
    pictureFileName_ = fresh.pictureFileName_;
    band_ = nullptr;
    modified_ = false;
    varPieces_.reset();
}

// Closing the last open bracket delivers the one change notice that was held back while it was
// open.
void TARCell::EndUpdate()
{
    --updateCount_;
    Changed();
}

// The flag is cleared before the handler runs, so a handler that changes the cell again starts a
// new change instead of losing it.
void TARCell::Changed()
{
    if (modified_ && updateCount_ == 0) {
        modified_ = false;
        if (OnChange)
            OnChange(this);
    }
}

// The side index is masked to 0..3 (left, right, top, bottom, as the template keys name them); a
// side of 5 sets side 1.
void TARCell::SetSideColor(int side, TColor c) { store(sideColor_[side & 3], c); }
void TARCell::SetSideWidth(int side, int w) { store(sideWidth_[side & 3], w); }
void TARCell::SetSideStyle(int side, TLineStyle s) { store(sideStyle_[side & 3], s); }

// Bit i is set for each side whose width is above zero: widths {1,0,2,0} give 0b0101, which is 5.
TFrameStyle TARCell::FrameStyle() const
{
    TFrameStyle s = 0;
    for (int i = 0; i < 4; ++i)
        if (sideWidth_[i] > 0)
            s |= TFrameStyle(1 << i);
    return s;
}

// A side that is switched on keeps any width it already has and only gets 1 when it was 0; colours
// and styles stay unchanged.
void TARCell::SetFrameStyle(TFrameStyle s)
{
    CellScope scope(this);
    for (int i = 0; i < 4; ++i) {
        const bool in = s & (1 << i);
        if (in && sideWidth_[i] == 0)
            sideWidth_[i] = 1;
        else if (!in && sideWidth_[i] > 0)
            sideWidth_[i] = 0;
    }
    modified_ = true;
}

// clNone signals that the four sides differ; when they all match, their shared colour is returned.
TColor TARCell::FrameColor() const
{
    for (int i = 1; i < 4; ++i)
        if (sideColor_[i] != sideColor_[0])
            return clNone;
    return sideColor_[0];
}

void TARCell::SetFrameColor(TColor c)
{
    if (c == FrameColor())
        return;
    CellScope scope(this);
    for (TColor& x : sideColor_)
        x = c;
    modified_ = true;
}

// Mixed widths read as 1: {2,2,3,2} gives 1, while {2,2,2,2} gives 2.
int TARCell::FrameWidth() const
{
    for (int i = 1; i < 4; ++i)
        if (sideWidth_[i] != sideWidth_[0])
            return 1;
    return sideWidth_[0];
}

// Only sides already drawn get the new width and a solid style; hidden sides stay hidden, and a
// width of 0 hides the drawn ones.
void TARCell::SetFrameWidth(int w)
{
    CellScope scope(this);
    for (int i = 0; i < 4; ++i)
        if (sideWidth_[i] > 0) {
            sideWidth_[i] = w;
            sideStyle_[i] = cbsSolid;
        }
    modified_ = true;
}

TLineStyle TARCell::BorderStyle() const
{
    for (int i = 1; i < 4; ++i)
        if (sideStyle_[i] != sideStyle_[0])
            return cbsSolid;
    return sideStyle_[0];
}

// A non-solid style also sets all four widths, which turns every side on: 1 for styles up to
// cbsDashDotDot, 3 for cbsDouble11 and 4 for the rest; the solid style leaves the widths as they
// are.
void TARCell::SetBorderStyle(TLineStyle s)
{
    CellScope scope(this);
    for (int i = 0; i < 4; ++i)
        sideStyle_[i] = s;
    if (s != cbsSolid) {
        const int w = s <= cbsDashDotDot ? 1 : s == cbsDouble11 ? 3 : 4;
        for (int i = 0; i < 4; ++i)
            sideWidth_[i] = w;
    }
    modified_ = true;
}

void TARCell::SetLinkPictureToFile(bool v)
{
    CellScope scope(this);
    linkPictureToFile_ = v;
    modified_ = true;
}

// False for an empty path, a missing path or a directory.
static bool isFile(const QString& path)
{
    const QFileInfo fi(path);
    return !path.isEmpty() && fi.exists() && !fi.isDir();
}

// The name is trimmed and compared first, so setting the same name again neither reloads the
// picture nor marks a change; a name that is no file drops any picture the cell has.
void TARCell::SetPictureFileName(const QString& name)
{
    const QString n = name.trimmed();
    if (n == pictureFileName_)
        return;
    CellScope scope(this);
    pictureFileName_ = n;
    if (isFile(n))
        Picture().LoadFromFile(n);
    else
        picture_.reset();
    modified_ = true;
}

// The picture is created empty on first use, so simply calling this makes ARTemplate write the
// picture flags even though nothing is drawn.
TPicture& TARCell::Picture()
{
    if (!picture_)
        picture_ = std::make_unique<TPicture>();
    return *picture_;
}

void TARCell::SetPicture(const TPicture& p)
{
    CellScope scope(this);
    Picture() = p;
    modified_ = true;
}

void TARCell::FreePicture()
{
    if (!picture_)
        return;
    CellScope scope(this);
    picture_.reset();
    modified_ = true;
}

void TARCell::CopyFrom(const TARCell& src)
{
    // Field by field, as the setters would leave them, with one change
    // told at the end rather than a bracket per field.
    ar::Updated(this, [&] { copyFields(src); });
}

// The link flag and the embedded picture are copied after the file name, so a picture carried by
// the source replaces any picture loaded from that name.
void TARCell::copyFields(const TARCell& src)
{
    for (int i = 0; i < 4; ++i) {
        sideColor_[i] = src.sideColor_[i];
        sideWidth_[i] = src.sideWidth_[i];
        sideStyle_[i] = src.sideStyle_[i];
    }
    fontName_ = src.fontName_;
    fontSize_ = src.fontSize_;
    fontColor_ = src.fontColor_;
    fontStyle_ = src.fontStyle_;
    textAngle_ = src.textAngle_;
    color_ = src.color_;
    hAlign_ = src.hAlign_;
    vAlign_ = src.vAlign_;
    width_ = src.width_;
    widthRatio_ = src.widthRatio_;
    wordWrap_ = src.wordWrap_;
    autoStretch_ = src.autoStretch_;
    tile_ = src.tile_;
    userVar_ = src.userVar_;
    userVarValue_ = src.userVarValue_;
    autoSize_ = src.autoSize_;
    value_ = src.value_;
    isRTF_ = src.isRTF_;
    shared_ = src.shared_;
    // The cell is marked as changed even when every field already matched the source.
    modified_ = true;
    // Most cells name no picture on either side: nothing to trim or compare.
    if (!src.pictureFileName_.isEmpty() || !pictureFileName_.isEmpty())
        SetPictureFileName(src.pictureFileName_);
    linkPictureToFile_ = src.linkPictureToFile_;
    if (src.picture_)
        SetPicture(*src.picture_);
}

// ---- spans ----

namespace {
// A span goes on only through a cell that starts at the same x and has exactly the same width; the
// first such cell in the band is returned.
TARCell* matchingCell(const TARBand* b, int left, int width)
{
    for (int j = 0; j < b->CellCount(); ++j) {
        TARCell* c = b->GetCell(j);
        if (b->CellLeft(j) == left && c->Width() == width)
            return c;
    }
    return nullptr;
}
} // namespace

// Walks up through the bands above the cell's band while each has a matching cell, and stops at
// the first one that is not shared or at band 0. For example, shared cells in bands 4 and 5 under
// a plain cell in band 3: starting from 5, band 4 is shared so the walk goes on, and band 3 ends
// it as the master. A cell that is not shared, or has no band list, is its own master.
static void spanMaster(const TARCell* cell, TARBand*& band, TARCell*& master)
{
    band = cell->Band();
    master = const_cast<TARCell*>(cell);
    if (!cell->Shared() || !band || !band->Parent())
        return;
    TARBandList* parent = band->Parent();
    const int idx = parent->IndexOfBand(band);
    if (idx < 0)
        return;
    const int left = band->CellLeft(band->IndexOfCell(cell));
    // If the band above has no matching cell, the last match found stays the master, even when
    // that match is itself a shared cell.
    for (int j = idx - 1; j >= 0; --j) {
        TARBand* b = parent->GetBandItem(j);
        TARCell* c = matchingCell(b, left, cell->Width());
        if (!c)
            break;
        band = b;
        master = c;
        if (!c->Shared() || j == 0)
            break;
    }
}

TARBand* TARCell::MasterBand() const
{
    TARBand* b;
    TARCell* c;
    spanMaster(this, b, c);
    return b;
}

TARCell* TARCell::MasterCell() const
{
    TARBand* b;
    TARCell* c;
    spanMaster(this, b, c);
    return c;
}

// True only when the master is found in a band above this one; a shared cell with nothing matching
// above it is drawn as its own crossed box.
bool TARCell::IsContinuation() const { return band_ && MasterBand() != band_; }

// Walks down through the following bands while each has a matching shared cell; the last one is
// where this cell's span ends, or the cell's own band when there is none.
TARBand* TARCell::LastSpanBand() const
{
    TARBand* result = band_;
    if (!band_ || !band_->Parent())
        return result;
    TARBandList* parent = band_->Parent();
    const int idx = parent->IndexOfBand(band_);
    if (idx < 0)
        return result;
    const int left = band_->CellLeft(band_->IndexOfCell(this));
    for (int j = idx + 1; j < parent->BandCount(); ++j) {
        TARBand* b = parent->GetBandItem(j);
        TARCell* c = matchingCell(b, left, width_);
        if (!c || !c->Shared())
            break;
        result = b;
    }
    return result;
}

// ---- values ----

const TAIStringList& TARCell::VarNameList()
{
    // The parsed pieces are created on first request and stay in place until resetAsNew drops
    // them.
    if (!varPieces_)
        varPieces_ = std::make_unique<VarPieces>();
    return varPieces_->names;
}

std::vector<int>& TARCell::VarHints()
{
    VarNameList();
    return varPieces_->hints;
}

// Splits the value into literal pieces (tag 0) and bracketed names (tag 1), counting nested
// brackets: "Total [a[b]] x" gives "Total " 0, "a[b]" 1 and " x" 0. Everything after a '[' that is
// never closed is dropped: "ab[cd" gives only "ab". "[]" adds an empty name.
void TARCell::ParseVarNames()
{
    VarNameList();
    TAIStringList& names = varPieces_->names;
    names.Clear();
    QString s = value_;
    while (!s.isEmpty()) {
        const int open = int(s.indexOf(u'['));
        if (open < 0) {
            names.Add(s, 0);
            break;
        }
        if (open > 0)
            names.Add(s.left(open), 0);
        s.remove(0, open + 1);
        int depth = 1, match = -1;
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] == u'[')
                ++depth;
            else if (s[i] == u']' && --depth == 0) {
                match = i;
                break;
            }
        }
        if (match < 0)
            break;
        names.Add(s.left(match), 1);
        s.remove(0, match + 1);
    }
    // Nothing found yet for the new pieces.
    varPieces_->hints.assign(size_t(names.Count()), -1);
}

// A value in braces names a picture file: "{pic.bmp}" loads pic.bmp, while "{}" or a path that is
// no file frees the picture. A value without braces leaves the picture as it is.
void TARCell::LoadLinkedPicture()
{
    if (value_.size() >= 1 && value_.startsWith(u'{') && value_.endsWith(u'}')) {
        const QString path = value_.size() >= 2 ? value_.mid(1, value_.size() - 2) : QString();
        if (isFile(path)) {
            TPicture p;
            p.LoadFromFile(path);
            SetPicture(p);
        } else {
            FreePicture();
        }
    }
}

// Turns the '.' that QString::number writes into the wanted separator.
static QString withSeparator(QString s, QChar sep)
{
    if (sep != u'.')
        s.replace(u'.', sep);
    return s;
}

double TARCell::F() const { return fc::StrToFloat(value_); }

// Two decimals in the current separator: 3.14159 becomes "3.14", or "3,14" when the separator is a
// comma.
void TARCell::SetF(double v) { SetValue(withSeparator(QString::number(v, 'f', 2), fc::DecimalSeparator())); }

int TARCell::I() const { return fc::StrToInt(value_); }

void TARCell::SetI(int v) { SetValue(QString::number(v)); }

// Tried in order: the program's short date format, the system locale's short format, then ISO;
// EConvertError is thrown when none of them parses.
QDate TARCell::D() const
{
    const QLocale loc = QLocale::system();
    QDate d = loc.toDate(value_.trimmed(), fc::ShortDateFormat());
    if (!d.isValid())
        d = loc.toDate(value_.trimmed(), loc.dateFormat(QLocale::ShortFormat));
    if (!d.isValid())
        d = QDate::fromString(value_.trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(value_));
    return d;
}

void TARCell::SetD(const QDate& v) { SetValue(QLocale::system().toString(v, fc::ShortDateFormat())); }

// Tried in order: the locale's long time format, then ISO; EConvertError is thrown when neither
// parses.
QTime TARCell::T() const
{
    const QLocale loc = QLocale::system();
    QTime t = loc.toTime(value_.trimmed(), loc.timeFormat(QLocale::LongFormat));
    if (!t.isValid())
        t = QTime::fromString(value_.trimmed(), Qt::ISODate);
    if (!t.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(value_));
    return t;
}

void TARCell::SetT(const QTime& v) { SetValue(QLocale::system().toString(v, QLocale::LongFormat)); }

// Values pass through here on both reading and writing, so currency is always handled at four
// decimals.
static double toCurrency(double v)
{
    // Fixed point with four decimals.
    return double(fc::Round(v * 10000.0)) / 10000.0;
}

double TARCell::C() const { return toCurrency(fc::StrToFloat(value_)); }

void TARCell::SetC(double v) { SetValue(fc::FloatToStr(toCurrency(v))); }

// Money text is stored with the decimal separator that was in force at startup; its first
// occurrence is swapped for the current separator before parsing, so a value written with SetM
// still reads back after the separator changes.
double TARCell::M() const
{
    QString s = value_;
    const int i = int(s.indexOf(StartupDecimalSeparator()));
    if (i >= 0)
        s[i] = fc::DecimalSeparator();
    return toCurrency(fc::StrToFloat(s));
}

void TARCell::SetM(double v)
{
    SetValue(withSeparator(QString::number(toCurrency(v), 'f', 2), StartupDecimalSeparator()));
}

// ---- measuring and drawing ----

void TARCell::applyCanvasFont(TCanvas& canvas, TColor color) const { applyFont(canvas.Font, color); }

// Name, size and style are compared before they are assigned, so unchanged settings are left
// alone; the colour is set every time.
void TARCell::applyFont(TFont& font, TColor color) const
{
    if (font.Name != fontName_)
        font.Name = fontName_;
    if (font.Size() != fontSize_)
        font.SetSize(fontSize_);
    if (font.Style != fontStyle_)
        font.Style = fontStyle_;
    font.Color = color;
}

TFont TARCell::DrawnFont(TFont base) const
{
    applyFont(base, fontColor_);
    return base;
}

// Plain text is given one pixel less to match how it is drawn: a cell 100 wide with frame 1
// measures its text in 97. The result adds both frames and 2 more pixels. An auto-stretching cell
// with a picture is at least as tall as the part of the picture not yet drawn on earlier pages.
int TARCell::CalcHeight(const TCanvas& canvas) const
{
    const int fw = FrameWidth();
    // The width the drawing code lays the text out in: plain text is drawn
    // one pixel in from the inner rectangle's left edge.
    int w = width_ - 2 * fw;
    if (!isRTF_)
        w -= 1;
    int h = TextHeight(canvas, value_, w, RTFStart, isRTF_, wordWrap_) + 2 * fw + 2;
    if (autoStretch_ && picture_)
        h = IntMax(h, picture_->Height() - DrawnOffset);
    return h;
}

// The outline and both diagonals span the cell's width from the rectangle's left edge; this is how
// a shared cell is shown.
void TARCell::drawCrossedBox(TCanvas& canvas, const TRect& r) const
{
    canvas.PenColor = clBlack;
    canvas.PenWidth = 1;
    canvas.Rectangle(Rect(r.Left, r.Top, r.Left + width_, r.Bottom));
    canvas.Line(r.Left, r.Top, r.Left + width_, r.Bottom);
    canvas.Line(r.Left + width_, r.Top, r.Left, r.Bottom);
}

// With auto size the picture is stretched into the inner rectangle; with tiling it is repeated;
// otherwise it is placed once by the cell's alignment, sticking out past the top-left when it is
// larger than the cell.
void TARCell::DrawPicture(TCanvas& canvas, const TRect& in) const
{
    if (!picture_ || !picture_->HasGraphic())
        return;
    const TPicture& p = *picture_;
    const int wg = p.Width(), hg = p.Height();
    if (autoSize_) {
        canvas.StretchDraw(in, p);
    } else if (tile_) {
        // Neighbouring copies overlap by one pixel; a picture one pixel wide
        // or high still advances by one.
        const int sx = IntMax(1, wg - 1), sy = IntMax(1, hg - 1);
        // Counted generously: a rectangle 100 wide with a picture 21 wide steps by 20, nc is 6,
        // and copies land at c = 0..6, up to x+120; whatever passes the edge is cut off by the
        // caller's clip.
        const int nc = (in.Right - in.Left) / sx + 1, nr = (in.Bottom - in.Top) / sy + 1;
        for (int c = 0; c <= nc; ++c)
            for (int r = 0; r <= nr; ++r)
                canvas.Draw(in.Left + sx * c, in.Top + sy * r, p);
    } else {
        int x = in.Left, y = in.Top;
        if (hAlign_ == ahRight)
            x = in.Right - wg;
        else if (hAlign_ == ahCenter)
            x = in.Left + (in.Right - in.Left - wg) / 2;
        if (vAlign_ == avBottom)
            y = in.Bottom - hg;
        else if (vAlign_ == avCenter)
            y = in.Top + (in.Bottom - in.Top - hg) / 2;
        canvas.Draw(x, y, p);
    }
}

// The rectangle loses one pixel at right and bottom so that lines stay inside it. The vertical
// sides get the top and bottom widths as their start and end, and the horizontal sides get the
// left and right widths.
void TARCell::DrawFrames(TCanvas& canvas, const TRect& rect) const
{
    canvas.BrushHollow = false;
    const TRect r = Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1);
    for (int side = 0; side < 4; ++side) {
        if (sideWidth_[side] <= 0)
            continue;
        const int s = side < 2 ? sideWidth_[2] : sideWidth_[0];
        const int e = side < 2 ? sideWidth_[3] : sideWidth_[1];
        DrawFrameLine(canvas, r, sideStyle_[side], side, sideColor_[side], sideWidth_[side], s, e);
    }
}

// Draws the design view of the cell. A continuation hands this rectangle to its master cell;
// shared cells draw only the crossed box; everything else draws fill, picture, text and frames,
// then the selection overlays and the focus rectangle on top.
void TARCell::Draw(TCanvas& canvas, const TRect& rect, const TRect& clip, TSelectedCellStyle selStyle,
                   TFocusedCellStyle focStyle)
{
    // A cell that ends at or left of the visible x = 0 draws nothing.
    if (rect.Right <= 0)
        return;
    canvas.BrushHollow = false;
    if (IsContinuation()) {
        TARCell* m = MasterCell();
        if (m != this)
            m->Draw(canvas, rect, clip, selStyle, focStyle);
        return;
    }
    TClipScope clipScope(canvas, clip);
    // With scsSelected the highlight colours replace the fill and text colours; the other
    // selection styles draw over the finished cell below.
    const bool showSel = selected_ && selStyle == scsSelected;
    canvas.BrushColor = showSel ? clHighlight : color_;
    if (shared_) {
        drawCrossedBox(canvas, rect);
        return;
    }
    canvas.FillRect(Rect(rect.Left, rect.Top, rect.Left + width_, rect.Bottom));
    const int fw = FrameWidth();
    const TRect in = Rect(rect.Left + fw, rect.Top + fw, rect.Right - fw, rect.Bottom - fw);
    DrawPicture(canvas, in);
    applyCanvasFont(canvas, showSel ? clHighlightText : fontColor_);
    DrawRectText(canvas, value_, in, clip, hAlign_, vAlign_, wordWrap_, isRTF_, textAngle_);
    DrawFrames(canvas, rect);
    if (selected_ && canvas.Painter()) {
        QPainter* p = canvas.Painter();
        if (selStyle == scsInvert) {
            canvas.DrawFocusRect(Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1));
            canvas.DrawFocusRect(Rect(rect.Left + 1, rect.Top + 1, rect.Right - 2, rect.Bottom - 2));
            canvas.DrawFocusRect(Rect(rect.Left + 2, rect.Top + 2, rect.Right - 3, rect.Bottom - 3));
            canvas.InvertRect(rect);
        } else if (selStyle == scsGray) {
            // The XOR fill darkens the cell inside a one-pixel border, and drawing it again
            // removes it; the painter state is restored so later drawing is unaffected.
            p->save();
            p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p->fillRect(QRect(rect.Left + 1, rect.Top + 1, rect.Width() - 1, rect.Height() - 1), QColor(0x18, 0x18, 0x18));
            p->restore();
        }
    }
    if (focused_ && (focStyle == fcsRect || focStyle == fcsRoundRect)) {
        canvas.PenColor = clBlack;
        canvas.PenWidth = 3;
        canvas.BrushHollow = true;
        const TRect fr = Rect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom);
        if (focStyle == fcsRect)
            canvas.Rectangle(fr);
        else
            canvas.RoundRect(fr, 10, 10);
        canvas.BrushHollow = false;
        canvas.PenWidth = 1;
    }
}

// Draws the part of the cell that falls inside this page's clip, shifted up by what earlier pages
// already showed, and returns the lowest y reached. For example, a rect from 500 to 800 with clip
// bottom 700 returns 700 and sets DrawnOffset to 200; on the next page, a rect with top 0 is drawn
// from -200, so the cell resumes at its 200th pixel.
int TARCell::DrawPart(TCanvas& canvas, const TRect& rect, const TRect& clip)
{
    TRect r = rect;
    r.Top -= DrawnOffset;
    const int result = IntMin(rect.Bottom, clip.Bottom);
    // Continuations return without drawing and without moving their offset; the master cell draws
    // the whole span.
    if (rect.Right <= 0 || IsContinuation())
        return result;
    {
        TClipScope clipScope(canvas, clip);
        canvas.BrushHollow = false;
        canvas.BrushColor = color_;
        if (shared_) {
            drawCrossedBox(canvas, r);
        } else {
            canvas.FillRect(Rect(r.Left, r.Top, r.Left + width_, r.Bottom));
            const int fw = FrameWidth();
            const TRect in = Rect(r.Left + fw, r.Top + fw, r.Right - fw, r.Bottom - fw);
            DrawPicture(canvas, in);
            applyCanvasFont(canvas, fontColor_);
            // Rich text continues at RTFStart in the part of the inner
            // rectangle that is on this page.
            const TRect textClip = Rect(in.Left, IntMax(in.Top, clip.Top), in.Right, IntMin(in.Bottom, clip.Bottom));
            DrawCellText(canvas, value_, in, textClip, hAlign_, vAlign_, wordWrap_, isRTF_, RTFStart);
            DrawFrames(canvas, r);
        }
    }
    // The offset never goes negative, so a clip that ends above the cell leaves it at 0.
    DrawnOffset = IntMax(0, clip.Bottom - r.Top);
    return result;
}

// ---- template text ----

static QString boolText(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Writes the cell as the indented lines that SetARTemplate reads. A side is written only when it
// is drawn, and its style only when that style is not solid. FRAMECOLOR and FRAMEWIDTH always
// follow as summaries, but the reader ignores them once it has seen a side line. FITTOCELL and
// AUTOSIZE both carry the same flag. An unlinked picture is written inline as hex.
QStringList TARCell::ARTemplate() const
{
    static const char* const sideKeys[4] = {"FRAMELEFT", "FRAMERIGHT", "FRAMETOP", "FRAMEBOTTOM"};
    static const char* const styleKeys[4] = {"LEFTFRAMESTYLE", "RIGHTFRAMESTYLE", "TOPFRAMESTYLE", "BOTTOMFRAMESTYLE"};
    QStringList t;
    const QString in = QStringLiteral("    ");
    t << QStringLiteral("  CELL");
    if (shared_)
        t << in + QStringLiteral("SHARED");
    if (isRTF_)
        t << in + QStringLiteral("ISRTF");
    t << in + QStringLiteral("FONTNAME=") + fontName_;
    t << in + QStringLiteral("FONTSIZE=%1").arg(fontSize_);
    t << in + QStringLiteral("FONTCOLOR=%1").arg(fontColor_);
    t << in + QStringLiteral("TEXTANGLE=%1").arg(textAngle_);
    if (fontStyle_ & fsBold)
        t << in + QStringLiteral("BOLD");
    if (fontStyle_ & fsItalic)
        t << in + QStringLiteral("ITALIC");
    if (fontStyle_ & fsUnderline)
        t << in + QStringLiteral("UNDERLINE");
    if (fontStyle_ & fsStrikeOut)
        t << in + QStringLiteral("STRIKEOUT");
    for (int i = 0; i < 4; ++i) {
        if (sideWidth_[i] <= 0)
            continue;
        t << in + QStringLiteral("%1=%2,%3").arg(QLatin1String(sideKeys[i])).arg(sideWidth_[i]).arg(sideColor_[i]);
        if (sideStyle_[i] != cbsSolid)
            t << in + QStringLiteral("%1=%2").arg(QLatin1String(styleKeys[i]), LineStyleToStr(sideStyle_[i]));
    }
    t << in + QStringLiteral("FRAMECOLOR=%1").arg(FrameColor());
    t << in + QStringLiteral("FRAMEWIDTH=%1").arg(FrameWidth());
    t << in + QStringLiteral("COLOR=%1").arg(color_);
    // Any line break makes the value a line list, so that it reads back
    // exactly (a single line with a trailing break included).
    if (value_.contains(u'\r') || value_.contains(u'\n'))
        t << in + QStringLiteral("COMMAVALUE=") + ar::ToCommaText(ar::SplitTextLines(value_));
    else
        t << in + QStringLiteral("VALUE=") + value_;
    t << in + QStringLiteral("HALIGN=%1").arg(int(hAlign_));
    t << in + QStringLiteral("VALIGN=%1").arg(int(vAlign_));
    t << in + QStringLiteral("WIDTH=%1").arg(width_);
    if (widthRatio_ > 0)
        t << in + QStringLiteral("WIDTHRATIO=%1").arg(widthRatio_);
    t << in + QStringLiteral("WORDWRAP=") + boolText(wordWrap_);
    t << in + QStringLiteral("OBJECTTYPE=") + userVar_;
    t << in + QStringLiteral("AUTOSTRETCH=") + boolText(autoStretch_);
    if (!pictureFileName_.isEmpty())
        t << in + QStringLiteral("PICTUREFILENAME=") + pictureFileName_;
    if (picture_ || !pictureFileName_.isEmpty()) {
        t << in + QStringLiteral("LINKPICTURETOFILE=") + boolText(linkPictureToFile_);
        t << in + QStringLiteral("FITTOCELL=") + boolText(autoSize_);
        t << in + QStringLiteral("AUTOSIZE=") + boolText(autoSize_);
        t << in + QStringLiteral("TILE=") + boolText(tile_);
    }
    if (!linkPictureToFile_ && picture_ && picture_->HasGraphic()) {
        // Raster pictures of other kinds are written as bitmaps, so that
        // they read back.
        const char* type = picture_->kind() == TPicture::Icon       ? "ICON"
                           : picture_->kind() == TPicture::Metafile ? "METAFILE"
                                                                    : "BITMAP";
        t << in + QStringLiteral("PICTURETYPE=") + QLatin1String(type);
        t << in + QStringLiteral("PICTURE=") + GraphicToHex(*picture_);
    }
    t << QStringLiteral("  ENDCELL");
    return t;
}

// Only the low 8 bits count: 1 and 257 are true, while 0 and 256 are false.
static bool lowByte(int n) { return (n & 0xFF) != 0; }

// The first line must read CELL after its leading blanks. Sides, font style and angle are cleared
// first, then keys are read until ENDCELL; keys not listed are skipped. Keys are matched in the
// case they are written, unlike the band and report readers, which upper-case them first.
void TARCell::SetARTemplate(const QStringList& lines)
{
    if (lines.isEmpty() || ar::TrimLeft(lines[0]) != QLatin1String("CELL"))
        return;
    CellScope scope(this);
    for (int i = 0; i < 4; ++i) {
        SetSideStyle(i, cbsSolid);
        SetSideWidth(i, 0);
        SetSideColor(i, 0);
    }
    SetFontStyle(0);
    SetTextAngle(0);
    bool sidesRead = false;
    TPicture::Kind prepared = TPicture::None;
    for (int li = 1; li < lines.size(); ++li) {
        QString key, value;
        bool has;
        ar::SplitLine(lines[li], key, value, has);
        int stop = 0;
        const int number = has ? ar::ReadNumber(value, &stop) : -1;
        // "FRAMELEFT=2,255" gives width 2 and colour 255, read from after the character where the
        // first number stops; a bare key gives width 1 and colour -1.
        auto side = [&](int s) {
            int w = 1, c = -1;
            if (has) {
                w = number;
                c = stop < value.size() ? ar::ReadNumber(value.mid(stop + 1)) : -1;
            }
            SetSideWidth(s, w);
            SetSideColor(s, c);
            sidesRead = true;
        };
        if (key == QLatin1String("ENDCELL"))
            break;
        else if (key == QLatin1String("SHARED"))
            SetShared(true);
        else if (key == QLatin1String("ISRTF"))
            SetIsRTF(true);
        else if (key == QLatin1String("FONTNAME"))
            SetFontName(value);
        else if (key == QLatin1String("FONTSIZE"))
            SetFontSize(number);
        else if (key == QLatin1String("FONTCOLOR"))
            SetFontColor(number);
        else if (key == QLatin1String("TEXTANGLE"))
            SetTextAngle(number);
        else if (key == QLatin1String("BOLD"))
            SetFontStyle(fontStyle_ | fsBold);
        else if (key == QLatin1String("ITALIC"))
            SetFontStyle(fontStyle_ | fsItalic);
        else if (key == QLatin1String("UNDERLINE"))
            SetFontStyle(fontStyle_ | fsUnderline);
        else if (key == QLatin1String("STRIKEOUT"))
            SetFontStyle(fontStyle_ | fsStrikeOut);
        else if (key == QLatin1String("FRAMELEFT"))
            side(0);
        else if (key == QLatin1String("FRAMERIGHT"))
            side(1);
        else if (key == QLatin1String("FRAMETOP"))
            side(2);
        else if (key == QLatin1String("FRAMEBOTTOM"))
            side(3);
        else if (key == QLatin1String("LEFTFRAMESTYLE"))
            SetSideStyle(0, StrToLineStyle(value));
        else if (key == QLatin1String("RIGHTFRAMESTYLE"))
            SetSideStyle(1, StrToLineStyle(value));
        else if (key == QLatin1String("TOPFRAMESTYLE"))
            SetSideStyle(2, StrToLineStyle(value));
        else if (key == QLatin1String("BOTTOMFRAMESTYLE"))
            SetSideStyle(3, StrToLineStyle(value));
        else if (key == QLatin1String("FRAMECOLOR")) {
            // Only a template without side lines sets all sides from the summary.
            if (!sidesRead)
                SetFrameColor(number);
        } else if (key == QLatin1String("FRAMEWIDTH")) {
            if (!sidesRead)
                SetFrameWidth(number);
        } else if (key == QLatin1String("COLOR"))
            SetColor(number);
        else if (key == QLatin1String("VALUE"))
            SetValue(value);
        else if (key == QLatin1String("COMMAVALUE")) {
            // Each line is followed by CR LF, the last one included, so the value read back always
            // ends with a line break.
            QString v;
            for (const QString& l : ar::FromCommaText(value))
                v += l + QStringLiteral("\r\n");
            SetValue(v);
        } else if (key == QLatin1String("HALIGN"))
            SetHAlign(THAlign(quint8(number)));
        else if (key == QLatin1String("VALIGN"))
            SetVAlign(TVAlign(quint8(number)));
        else if (key == QLatin1String("WIDTH"))
            SetWidth(number);
        else if (key == QLatin1String("WIDTHRATIO"))
            SetWidthRatio(number);
        else if (key == QLatin1String("WORDWRAP"))
            SetWordWrap(lowByte(number));
        else if (key == QLatin1String("OBJECTTYPE"))
            SetUserVar(value);
        else if (key == QLatin1String("AUTOSTRETCH"))
            SetAutoStretch(lowByte(number));
        else if (key == QLatin1String("PICTUREFILENAME"))
            SetPictureFileName(value);
        else if (key == QLatin1String("LINKPICTURETOFILE"))
            SetLinkPictureToFile(lowByte(number));
        else if (key == QLatin1String("AUTOSIZE"))
            SetAutoSize(lowByte(number));
        else if (key == QLatin1String("TILE"))
            SetTile(lowByte(number));
        else if (key == QLatin1String("PICTURETYPE")) {
            // PICTURE depends on the kind set by an earlier PICTURETYPE line; an unknown or
            // missing kind makes the picture line be skipped.
            prepared = value == QLatin1String("BITMAP")     ? TPicture::Bitmap
                       : value == QLatin1String("ICON")     ? TPicture::Icon
                       : value == QLatin1String("METAFILE") ? TPicture::Metafile
                                                            : TPicture::None;
        } else if (key == QLatin1String("PICTURE")) {
            if (prepared != TPicture::None) {
                TPicture p;
                HexToGraphic(value, p, prepared);
                SetPicture(p);
            }
        }
    }
    modified_ = true;
}

// ======================= TARBandList =======================

TARBandList::TARBandList() = default;

// Handlers are cleared first so that the teardown notifies no one; an expanded list first takes
// its bands back out of the parent list.
TARBandList::~TARBandList()
{
    OnChange = nullptr;
    OnBandChange = nullptr;
    OnCellChange = nullptr;
    if (expanded_)
        Collapse();
    ClearBands();
}

void TARBandList::EndUpdate()
{
    --updateCount_;
    Changed();
}

void TARBandList::Changed()
{
    if (modified_ && updateCount_ == 0) {
        modified_ = false;
        if (OnChange)
            OnChange(this);
    }
}

// Throws on an index out of range, where TARRep::GetBand clamps the index instead.
TARBand* TARBandList::GetBandItem(int i) const
{
    if (i < 0 || i >= bands_.Count())
        throw EListError::IndexOutOfBounds(i);
    return bands_[i];
}

// The list's bands are taken out of the parent's list while one is added and put back afterwards,
// so the new band appears there as well. Its top stacks on the last band (0 for the first), and
// its changes are routed to this list.
void TARBandList::AppendBand(TARBand* band)
{
    ListScope scope(this);
    const bool e = expanded_;
    SetExpanded(false);
    band->SetParent(this);
    bands_.Add(band);
    const int n = bands_.Count();
    band->SetTop(n == 1 ? 0 : bands_[n - 2]->Top() + bands_[n - 2]->Height());
    band->OnBandChange = [this](TARBandList* b) { BandChanged(b); };
    band->OnCellChange = [this](TARBandList* b, TARCell* c) { CellChanged(b, c); };
    SetExpanded(e);
    modified_ = true;
}

// Bands whose parent is another list are child bands shown here by an expanded band; they are
// removed but not freed. When released is given, the owned bands go there instead of being
// deleted; TARSpares::Keep takes them this way.
void TARBandList::ClearBands(std::vector<std::unique_ptr<TARBand>>* released)
{
    ListScope scope(this);
    const bool e = expanded_;
    SetExpanded(false);
    // Child bands shown here belong to the band that shows them: collapse
    // those first, then free only the bands this list owns.
    for (int i = 0; i < bands_.Count(); ++i)
        if (bands_[i]->Parent() == this && bands_[i]->Expanded())
            bands_[i]->Collapse();
    std::vector<TARBand*> own;
    for (TARBand* b : bands_)
        if (b->Parent() == this)
            own.push_back(b);
    bands_.Clear();
    for (TARBand* b : own) {
        b->OnBandChange = nullptr;
        b->OnCellChange = nullptr;
        if (released)
            released->emplace_back(b);
        else
            delete b;
    }
    SetExpanded(e);
    modified_ = true;
}

// Stacks tops from the given index onward: heights 25, 30, 20 from index 0 give tops 0, 25, 55.
void TARBandList::RecalcTops(int from)
{
    if (from < 0 || from >= bands_.Count())
        return;
    bands_[from]->SetTop(from == 0 ? 0 : bands_[from - 1]->Top() + bands_[from - 1]->Height());
    for (int i = from + 1; i < bands_.Count(); ++i)
        bands_[i]->SetTop(bands_[i - 1]->Top() + bands_[i - 1]->Height());
}

// The bands that follow this one in its parent move by the change in height.
void TARBandList::SetHeight(int h)
{
    if (h == height_)
        return;
    ListScope scope(this);
    height_ = h;
    if (parent_) {
        const int idx = parent_->IndexOfBand(this);
        if (idx >= 0)
            parent_->RecalcTops(idx + 1);
    }
    modified_ = true;
}

void TARBandList::SetExpanded(bool e)
{
    ListScope scope(this);
    if (e)
        Expand();
    else
        Collapse();
    modified_ = true;
}

// Inserts this list's bands right after it in the parent's list, skipping any already there, then
// restacks tops from this band on; the parent's own expanded flag is saved and restored around the
// insertion.
void TARBandList::Expand()
{
    ListScope scope(this);
    if (!expanded_) {
        expanded_ = true;
        if (parent_) {
            const int k = parent_->IndexOfBand(this);
            if (k >= 0) {
                const bool pe = parent_->expanded_;
                parent_->expanded_ = false;
                for (int i = 0; i < bands_.Count(); ++i)
                    if (parent_->bands_.IndexOf(bands_[i]) < 0)
                        parent_->bands_.Insert(k + 1 + i, bands_[i]);
                parent_->RecalcTops(k);
                parent_->expanded_ = pe;
            }
        }
    }
    modified_ = true;
}

// Removes this list's bands from the parent's list and restacks tops from the lowest index
// removed; when none were found, only the parent's last band is restacked.
void TARBandList::Collapse()
{
    ListScope scope(this);
    if (expanded_) {
        expanded_ = false;
        if (parent_) {
            const bool pe = parent_->expanded_;
            parent_->expanded_ = false;
            int smallest = parent_->BandCount() - 1;
            for (TARBand* b : bands_) {
                const int idx = parent_->bands_.IndexOf(b);
                if (idx >= 0) {
                    parent_->bands_.Delete(idx);
                    smallest = IntMin(smallest, idx);
                }
            }
            parent_->RecalcTops(smallest);
            parent_->expanded_ = pe;
        }
    }
    modified_ = true;
}

void TARBandList::SetName(const QString& n)
{
    ListScope scope(this);
    name_ = n;
    modified_ = true;
}

namespace {
// The marker of a band title: a small arrow pointing down, as on a combo box.
QImage comboArrow()
{
    // The rows narrow from 7 pixels to 1 (x 2..8, 3..7, 4..6, then 5), starting at row 4 of a
    // transparent 12 by 12 image.
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int row = 0; row < 4; ++row)
        for (int x = 2 + row; x <= 8 - row; ++x)
            img.setPixel(x, 4 + row, qRgb(0, 0, 0));
    return img;
}
} // namespace

void TARBandList::SetMarked(bool m)
{
    ListScope scope(this);
    mark_ = m ? comboArrow() : QImage();
    modified_ = true;
}

void TARBandList::SetMark(const QImage& m)
{
    ListScope scope(this);
    mark_ = m;
    modified_ = true;
}

void TARBandList::SetARTemplate(const QStringList& lines)
{
    ListScope scope(this);
    ARTemplateChange(lines);
    modified_ = true;
}

// Notices from bands are dropped, not delayed, while this list's own bracket is open.
void TARBandList::BandChanged(TARBandList* band)
{
    if (updateCount_ == 0 && OnBandChange)
        OnBandChange(band);
}

void TARBandList::CellChanged(TARBandList* band, TARCell* cell)
{
    if (updateCount_ == 0 && OnCellChange)
        OnCellChange(band, cell);
}

// ======================= TARBand =======================

TARBand::TARBand(TARRep* orgRep) : orgRep_(orgRep)
{
    // The name, the height of 25 and the four default cells all fall inside one bracket, so they
    // make a single change.
    ListScope scope(this);
    SetName(QStringLiteral("Band"));
    SetHeight(25);
    for (int i = 0; i < 4; ++i)
        AddCell();
}

// The copy takes the source's cells, name and height through CopyFrom.
TARBand::TARBand(TARRep* orgRep, const TARBand& src) : orgRep_(orgRep)
{
    CopyFrom(src);
}

// Starts with no cells; TARSpares fills bands built this way by copying.
TARBand::TARBand(TARRep* orgRep, NoCellsTag) : orgRep_(orgRep) {}

TARBand::~TARBand()
{
    OnChange = nullptr;
    OnBandChange = nullptr;
    OnCellChange = nullptr;
    ClearCells();
}

// Whether to fire is decided before the base call, which clears the modified flag; the list's
// OnChange goes out before OnBandChange.
void TARBand::Changed()
{
    // A band's own change also reaches the list that holds it.
    const bool fire = Modified() && UpdateCount() == 0;
    TARBandList::Changed();
    if (fire && OnBandChange)
        OnBandChange(this);
}

// A spare cell is reused when one is given and left, otherwise a new one is made; either way the
// cell is tied to this band and reports to it.
TARCell* TARBand::AddCell(TARSpares* spares)
{
    TARCell* c = spares ? spares->TakeCell() : nullptr;
    if (!c)
        c = new TARCell;
    c->SetBand(this);
    c->OnChange = [this](TARCell* cell) { CellChanged(cell); };
    cells_.Add(c);
    return c;
}

void TARBand::ClearCells(TARSpares* spares)
{
    // The pointers are copied and the list emptied before any cell is freed or handed on, and each
    // handler is cleared so that nothing reports back.
    std::vector<TARCell*> cells(cells_.begin(), cells_.end());
    cells_.Clear();
    for (TARCell* c : cells) {
        c->OnChange = nullptr;
        if (spares)
            spares->GiveCell(c);
        else
            delete c;
    }
}

void TARBand::CellChanged(TARCell* cell)
{
    if (UpdateCount() == 0 && OnCellChange)
        OnCellChange(this, cell);
}

// Existing cells go to the spares before the copy, which then takes cells from them, so copying
// into a recycled band reuses its old cells.
void TARBand::CopyFrom(const TARBand& src, TARSpares* spares)
{
    ListScope scope(this);
    ClearCells(spares);
    cells_.Reserve(src.CellCount());
    for (int i = 0; i < src.CellCount(); ++i)
        AddCell(spares)->CopyFrom(*src.GetCell(i));
    SetName(src.Name());
    SetHeight(src.Height());
}

// ======================= TARSpares =======================

void TARBandList::resetListAsNew()
{
    OnChange = nullptr;
    OnBandChange = nullptr;
    OnCellChange = nullptr;
    parent_ = nullptr;
    top_ = 0;
    height_ = 0;
    indexHint_ = 0;
    expanded_ = false;
    name_ = QString();
    mark_ = QImage();
    ID = 0;
    Tag = QString();
    updateCount_ = 0;
    modified_ = false;
}

// Cells of every band go to the spare cells. Only bands of exactly type TARBand with no child
// bands are kept; the rest are destroyed when the vector is cleared.
void TARSpares::Keep(std::vector<std::unique_ptr<TARBand>>& bands)
{
    for (auto& b : bands) {
        b->ClearCells(this);
        // Only a plain band without bands of its own is made new again.
        if (typeid(*b) == typeid(TARBand) && b->BandCount() == 0)
            bands_.push_back(b.release());
    }
    bands.clear();
}

// The most recently kept cell is handed out first, reset to default settings.
TARCell* TARSpares::TakeCell()
{
    if (cells_.empty())
        return nullptr;
    TARCell* c = cells_.back();
    cells_.pop_back();
    c->resetAsNew();
    return c;
}

// Reuses the most recently kept band when there is one, resetting its list fields, origin and
// state before copying; otherwise an empty band is built and filled from the same spares.
std::unique_ptr<TARBand> TARSpares::CopyOf(TARRep* origin, const TARBand& src)
{
    if (bands_.empty()) {
        auto b = std::make_unique<TARBand>(origin, TARBand::NoCells);
        b->CopyFrom(src, this);
        return b;
    }
    std::unique_ptr<TARBand> b(bands_.back());
    bands_.pop_back();
    b->resetListAsNew();
    b->orgRep_ = origin;
    b->BandState = 0;
    b->CopyFrom(src, this);
    return b;
}

// Deletes every spare cell and band and gives back the vectors' memory.
void TARSpares::Free()
{
    for (TARCell* c : cells_)
        delete c;
    cells_.clear();
    cells_.shrink_to_fit();
    for (TARBand* b : bands_)
        delete b;
    bands_.clear();
    bands_.shrink_to_fit();
}

// The sum of the widths before cell i: widths 50, 30, 20 give CellLeft(2) = 80. It is 0 when there
// are fewer than two cells or i is past the end. Band Width below adds one pixel per cell, so the
// same band is 103 wide.
int TARBand::CellLeft(int i) const
{
    if (CellCount() < 2 || i >= CellCount())
        return 0;
    int left = 0;
    for (int j = 0; j < i; ++j)
        left += cells_[j]->Width();
    return left;
}

int TARBand::CellRight(int i) const
{
    const TARCell* c = GetCell(i);
    return CellLeft(i) + (c ? c->Width() : 0);
}

int TARBand::Width() const
{
    int w = 0;
    for (const TARCell* c : cells_)
        w += c->Width() + 1;
    return w;
}

bool TARBand::Selected() const
{
    for (const TARCell* c : cells_)
        if (c->Selected())
            return true;
    return false;
}

void TARBand::SetSelected(bool s)
{
    for (TARCell* c : cells_)
        c->SetSelected(s);
}

// The width left over after every cell's minimum is shared out among the cells with a ratio, in
// proportion to that ratio. For example, a total of 550 with minimums 100, 100, 50 and ratios 1,
// 2, 0 leaves 300, so the widths become 200, 300 and 50. The band grows to its tallest
// auto-stretching cell and never shrinks here.
void TARBand::StretchToWidth(TCanvas& canvas, int totalWidth)
{
    int spare = totalWidth, ratioSum = 0;
    for (const TARCell* c : cells_) {
        spare -= c->MinWidth();
        if (c->WidthRatio() > 0)
            ratioSum += c->WidthRatio();
    }
    if (spare <= 0)
        return;
    int h = Height();
    for (TARCell* c : cells_) {
        if (c->WidthRatio() <= 0)
            continue;
        c->SetWidth(int(fc::Round(double(spare) * c->WidthRatio() / ratioSum)) + c->MinWidth());
        if (c->AutoStretch()) {
            // CalcHeight measures with the canvas font, so each cell's font is set on the canvas
            // before it is measured.
            canvas.Font.SetSize(c->FontSize());
            canvas.Font.Style = c->FontStyle();
            canvas.Font.Name = c->FontName();
            h = IntMax(c->CalcHeight(canvas), h);
        }
    }
    SetHeight(h);
}

// A BAND header, the name and height, each cell's block, then ENDBAND.
QStringList TARBand::GetARTemplate() const
{
    QStringList t;
    t << QStringLiteral("BAND") << QStringLiteral("  NAME=") + Name()
      << QStringLiteral("  HEIGHT=%1").arg(Height());
    for (const TARCell* c : cells_)
        t << c->ARTemplate();
    t << QStringLiteral("ENDBAND");
    return t;
}

// Keys are upper-cased. Each CELL block runs to an ENDCELL in any case, and its header is
// rewritten as "    CELL" so that the cell's own check passes. A cell with no end line stops
// reading the band, and a HEIGHT without a value sets -1.
void TARBand::ARTemplateChange(const QStringList& lines)
{
    if (lines.isEmpty() || ar::TrimLeft(lines[0]) != QLatin1String("BAND"))
        return;
    ListScope scope(this);
    ClearCells();
    for (int i = 1; i < lines.size(); ++i) {
        QString key, value;
        bool has;
        ar::SplitLine(lines[i], key, value, has);
        key = key.toUpper();
        if (key == QLatin1String("ENDBAND"))
            break;
        if (key == QLatin1String("NAME")) {
            SetName(value);
        } else if (key == QLatin1String("HEIGHT")) {
            SetHeight(has ? ar::ReadNumber(value) : -1);
        } else if (key == QLatin1String("CELL")) {
            QStringList block{QStringLiteral("    CELL")};
            int j = i + 1;
            bool closed = false;
            for (; j < lines.size(); ++j) {
                if (TextEquals(ar::TrimLeft(lines[j]), QLatin1String("ENDCELL"))) {
                    closed = true;
                    break;
                }
                block << lines[j];
            }
            if (!closed)
                break; // an unfinished cell is dropped
            AddCell()->SetARTemplate(block);
            i = j;
        }
    }
    SetModified();
}

// ======================= TARRep =======================

TARRep::TARRep()
{
    ListScope scope(this);
    // Arial at size 10, charset 1, portrait and A4, with four default bands.
    Font = MakeFont(QStringLiteral("ARIAL"), 10, 0, 0);
    Font.Charset = 1;
    Orientation = 0;
    PageSize().SetName(QStringLiteral("A4"));
    for (int i = 0; i < 4; ++i)
        AddBand();
}

TARRep::~TARRep()
{
    OnChange = nullptr;
    OnBandChange = nullptr;
    OnCellChange = nullptr;
    ClearBands();
}

TARPageSize& TARRep::PageSize()
{
    if (!pageSize_)
        pageSize_ = std::make_unique<TARPageSize>();
    return *pageSize_;
}

// The new band is numbered by the count before it is added: the third band added after none
// becomes "Band 2", and each cell's text gets "(2,j)" after it, j being its column.
TARBand* TARRep::AddBand()
{
    ListScope scope(this);
    auto* b = new TARBand(nullptr);
    const int n = BandCount();
    b->SetName(QStringLiteral("%1 %2").arg(b->Name()).arg(n));
    for (int j = 0; j < b->CellCount(); ++j) {
        TARCell* c = b->GetCell(j);
        c->SetValue(QStringLiteral("%1(%2,%3)").arg(c->Value()).arg(n).arg(j));
    }
    AppendBand(b);
    SetModified();
    return b;
}

// The index is clamped rather than checked: -5 gives the first band and 99 the last; only an empty
// report returns nullptr.
TARBand* TARRep::GetBand(int i) const
{
    if (BandCount() == 0)
        return nullptr;
    return bands()[IntMin(IntMax(i, 0), BandCount() - 1)];
}

int TARRep::GetBandTop(int i) const
{
    if (i < 0 || i >= BandCount())
        return 0;
    return bands()[i]->Top();
}

// Grows the band's height down to the bottom of the lowest band any of its cells spans: top 100
// with a span ending in a band at top 150, height 30, gives 80.
int TARRep::SpanHeight(const TARBand* band) const
{
    if (!band)
        return 0;
    int h = band->Height();
    for (int j = 0; j < band->CellCount(); ++j) {
        const TARBand* last = band->GetCell(j)->LastSpanBand();
        if (last && last != band)
            h = IntMax(h, last->Top() + last->Height() - band->Top());
    }
    return h;
}

// Reads the bytes, splits them into lines and applies them as the template, replacing every band.
void TARRep::Load(const QString& fileName) { SetARTemplate(ar::DecodeTemplateLines(ReadFile(fileName))); }

namespace {
// A template is text of a few hundred kilobytes; a file past the bound is
// refused before it is read rather than held whole in memory.
void CheckTemplateSize(const QString& fileName, qint64 size)
{
    if (size > TARRep::kMaxTemplateSize)
        throw EFileError(QStringLiteral("Template %1: the file of %2 bytes is larger than any template this program "
                                        "reads (%3 MB)")
                             .arg(QDir::toNativeSeparators(fileName))
                             .arg(size)
                             .arg(TARRep::kMaxTemplateSize >> 20));
}
} // namespace

// Reads through FileSystem when one is set, otherwise from disk. The size is checked before
// reading when it is known, and at most one byte past the limit is read, so a stream of unknown
// size still fails the check afterwards. The stream is closed on success and on error alike.
QByteArray TARRep::ReadFile(const QString& fileName)
{
    QByteArray bytes;
    if (FileSystem) {
        try {
            QIODevice* s = FileSystem->CreateReadStream(fileName);
            if (!s->isSequential())
                CheckTemplateSize(fileName, s->size());
            bytes = s->read(kMaxTemplateSize + 1);
            CheckTemplateSize(fileName, std::max<qint64>(bytes.size(), s->size()));
        } catch (...) {
            FileSystem->CloseReadStream();
            throw;
        }
        FileSystem->CloseReadStream();
    } else {
        QFile f(fileName);
        if (QFileInfo(fileName).isDir() || !f.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Cannot open file %1").arg(fileName));
        CheckTemplateSize(fileName, f.size());
        bytes = f.read(kMaxTemplateSize + 1);
        CheckTemplateSize(fileName, std::max<qint64>(bytes.size(), f.size()));
    }
    return bytes;
}

// Margins are rounded to whole numbers. The reader upper-cases every value, so a font name comes
// back in capitals.
QStringList TARRep::GetARTemplate() const
{
    QStringList t;
    t << (Orientation == 1 ? QStringLiteral("ORIENTATION=LANDSCAPE") : QStringLiteral("ORIENTATION=PORTRAIT"));
    t << QStringLiteral("LEFTMARGIN=%1").arg(qint64(std::nearbyint(LeftMargin)));
    t << QStringLiteral("TOPMARGIN=%1").arg(qint64(std::nearbyint(TopMargin)));
    t << QStringLiteral("RIGHTMARGIN=%1").arg(qint64(std::nearbyint(RightMargin)));
    t << QStringLiteral("BOTTOMMARGIN=%1").arg(qint64(std::nearbyint(BottomMargin)));
    t << QStringLiteral("PAPERSIZE=%1").arg(PageSize().PaperSize());
    t << PageSize().ARTemplate();
    t << QStringLiteral("FONTNAME=") + Font.Name;
    t << QStringLiteral("FONTSIZE=%1").arg(Font.Size());
    t << QStringLiteral("FONTCOLOR=%1").arg(Font.Color);
    t << QStringLiteral("FONTCHARSET=%1").arg(int(Font.Charset));
    if (Font.Style & fsBold)
        t << QStringLiteral("BOLD");
    if (Font.Style & fsItalic)
        t << QStringLiteral("ITALIC");
    if (Font.Style & fsUnderline)
        t << QStringLiteral("UNDERLINE");
    if (Font.Style & fsStrikeOut)
        t << QStringLiteral("STRIKEOUT");
    if (userVars_.Count() > 0) {
        t << QStringLiteral("OBJECTLIST");
        for (int i = 0; i < userVars_.Count(); ++i)
            t << QStringLiteral("  %1=%2").arg(userVars_[i]).arg(userVars_.Object(i));
        t << QStringLiteral("ENDOBJECTLIST");
    }
    for (const TARBand* b : bands())
        t << b->ARTemplate();
    return t;
}

// The bands are replaced by the ones read; any key not listed is skipped. Values are upper-cased
// for every key, and a key without a value reads as number -1.
void TARRep::ARTemplateChange(const QStringList& input)
{
    ListScope scope(this);
    QStringList lines = input;
    ClearBands();
    Font.Style = 0;
    int p = 0;
    const int n = int(lines.size());
    // Collects from p up to the first line whose text without leading blanks
    // equals endWord (any case); p moves past it. False when none.
    auto collect = [&](const QString& first, const char* endWord, QStringList& block) {
        block = QStringList{first};
        for (int j = p; j < n; ++j) {
            if (TextEquals(ar::TrimLeft(lines[j]), QLatin1String(endWord))) {
                p = j + 1;
                return true;
            }
            block << lines[j];
        }
        p = n;
        return false;
    };
    while (p < n) {
        QString key, value;
        bool has;
        ar::SplitLine(lines[p], key, value, has);
        ++p;
        key = key.toUpper();
        value = value.toUpper();
        const int number = has ? ar::ReadNumber(value) : -1;
        if (key == QLatin1String("ORIENTATION")) {
            Orientation = value == QLatin1String("LANDSCAPE") ? 1 : 0;
        } else if (key == QLatin1String("LEFTMARGIN")) {
            LeftMargin = number;
        } else if (key == QLatin1String("TOPMARGIN")) {
            TopMargin = number;
        } else if (key == QLatin1String("RIGHTMARGIN")) {
            RightMargin = number;
        } else if (key == QLatin1String("BOTTOMMARGIN")) {
            BottomMargin = number;
        } else if (key == QLatin1String("PAPERSIZE")) {
            PageSize().SetPaperSize(number);
        } else if (key == QLatin1String("FONTNAME")) {
            Font.Name = value;
        } else if (key == QLatin1String("FONTSIZE")) {
            Font.SetSize(number);
        } else if (key == QLatin1String("FONTCOLOR")) {
            Font.Color = number;
        } else if (key == QLatin1String("FONTCHARSET")) {
            Font.Charset = quint8(number);
        } else if (key == QLatin1String("BOLD")) {
            Font.Style |= fsBold;
        } else if (key == QLatin1String("ITALIC")) {
            Font.Style |= fsItalic;
        } else if (key == QLatin1String("UNDERLINE")) {
            Font.Style |= fsUnderline;
        } else if (key == QLatin1String("STRIKEOUT")) {
            Font.Style |= fsStrikeOut;
        } else if (key == QLatin1String("PAGESIZE")) {
            QStringList block;
            if (collect(QStringLiteral("PAGESIZE"), "ENDPAGESIZE", block))
                PageSize().SetARTemplate(block);
        } else if (key == QLatin1String("OBJECTLIST")) {
            // The object list is replaced. A line without '=' adds its trimmed text with 0; the
            // list ends at ENDOBJECTLIST in any case or at the end of the input.
            userVars_.Clear();
            while (p < n) {
                const QString& line = lines[p++];
                QString k, v;
                bool h;
                ar::SplitLine(line, k, v, h);
                const QString name = h ? k.toUpper() : ar::TrimLeft(line);
                // The end line ends the list in any case, as the other end
                // lines do.
                if (TextEquals(name, QLatin1String("ENDOBJECTLIST")))
                    break;
                userVars_.Add(name, h ? ar::ReadNumber(v) : 0);
            }
        } else if (key == QLatin1String("BAND")) {
            // The block header is rewritten with its indent, so the band's check still finds BAND
            // after trimming; a band with no ENDBAND is not added.
            QStringList block;
            if (collect(QStringLiteral("  BAND"), "ENDBAND", block))
                AddBand()->SetARTemplate(block);
        }
    }
    SetModified();
}
