/*
 * Implements the report grid view. It keeps a current band and cell index that is re-clamped
 * against the document on each read, and maps between band/cell indices and client pixels. Fixed
 * bands at the top and fixed cells at the left are kept out of scrolling, and the left gutter
 * holds band titles. The view owns its scroll state in hPos_/vPos_ and copies it to the Qt scroll
 * bars; inScroll_ stops the bars' value changes from coming back through scrollContentsBy. A key
 * press moves the position first, then scrolls it into view, then updates the selection and raises
 * OnSelectCell. Change events from the document repaint only the cell and band title that changed.
 */
#include "ARGridRep.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ARFrame.h"
#include "ARInplaceEditor.h"
#include "ARPrintProgress.h"
#include "ARPrinter.h"
#include "ARResStrings.h"
#include "ARVFS.h"
#include "platform/Numbers.h"

namespace {
// The expand and collapse marks of the band titles, 10 by 10 pixels.
QImage bandBitmap(bool expanded)
{
    // Draws a gray frame with a horizontal bar, and adds the vertical bar only when collapsed, so
    // the mark reads as a plus when collapsed and a minus when expanded.
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 9, 9);
    p.setPen(Qt::black);
    p.drawLine(2, 5, 7, 5);
    if (!expanded)
        p.drawLine(5, 2, 5, 7);
    return img;
}
} // namespace

EReportInUse::EReportInUse() : Exception(ar::ResStr(ar::sReportInUse)) {}

void TARGridRep::CheckNotInUse() const
{
    // In use means pages are being built or at least one UseScope is alive.
    if (InUse())
        throw EReportInUse();
}

TARGridRep::UseScope::UseScope(TARGridRep& grid) : grid_(&grid)
{
    // A counter rather than a flag, so nested scopes stack; each scope holds the printer once and
    // releases it once.
    ++grid.inUse_;
    grid.printer_->Hold(true);
}

TARGridRep::UseScope::~UseScope()
{
    // grid_ is a QPointer, so it becomes null when the grid is destroyed while the scope lives,
    // and the counter and printer are then left alone.
    if (!grid_)
        return;
    --grid_->inUse_;
    grid_->printer_->Hold(false);
}

TARGridRep::TARGridRep(QWidget* parent) : QAbstractScrollArea(parent), rep_(std::make_unique<TARRep>())
{
    printer_ = new TARPrinter(this);
    // These handlers point back at this view; the destructor clears the document's two handlers
    // before the view goes.
    printer_->OnChange = [this](TARPrinter*) { PrinterChange(); };
    rep_->OnBandChange = [this](TARBandList* b) { BandChanged(b); };
    rep_->OnCellChange = [this](TARBandList* b, TARCell* c) { CellChanged(b, c); };
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // paintEvent fills every pixel itself (cells, gutter, background below and to the right of
    // bands), so Qt does not need to erase the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
    // Page steps of the bars: the vertical one moves the current band with
    // the page, the horizontal one steps by the client width and gutter.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        // Only page steps are handled here; arrows and dragging reach the view through
        // scrollContentsBy.
        if (action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderPageStepSub)
            return;
        // Puts the slider back where the view is, undoing the bar's own page step, so
        // PageDown/PageUp do the scrolling and move the current band along with it.
        verticalScrollBar()->setSliderPosition(vPos_);
        if (action == QAbstractSlider::SliderPageStepAdd)
            PageDown();
        else
            PageUp();
        if (OnVScroll)
            OnVScroll(this);
    });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        // The horizontal page step is the client width plus the gutter, e.g. 400 + 100 = 500
        // pixels; the slider clamps a position that falls outside its range.
        const int step = ClientWidth() + gutter_;
        if (action == QAbstractSlider::SliderPageStepAdd)
            horizontalScrollBar()->setSliderPosition(hPos_ + step);
        else if (action == QAbstractSlider::SliderPageStepSub)
            horizontalScrollBar()->setSliderPosition(hPos_ - step);
    });
    resize(180, 120);
}

TARGridRep::~TARGridRep()
{
    // An open editor would commit into a document that is being freed.
    for (TARInplaceEditorDlg* ed : viewport()->findChildren<TARInplaceEditorDlg*>()) {
        ed->Detach();
        delete ed;
    }
    // Unregisters from the frame thread so the ant animation no longer reaches this view.
    StopAnts();
    // The current RTF is shared, so it is cleared only when it is this view's own.
    if (rtf_ && &TARRTF::Current() == rtf_.get())
        TARRTF::SetCurrent(nullptr);
    // The document's events point back at this view.
    rep_->OnBandChange = nullptr;
    rep_->OnCellChange = nullptr;
}

// ---- properties ----

void TARGridRep::SetFocusedCellStyle(TFocusedCellStyle s)
{
    // Only the two ant styles need the frame thread, so registration changes only on a switch
    // between an ant and a non-ant style.
    const bool wasAnt = focusedCellStyle_ == fcsBlackAnt || focusedCellStyle_ == fcsRedAnt;
    const bool isAnt = s == fcsBlackAnt || s == fcsRedAnt;
    focusedCellStyle_ = s;
    if (isAnt && !wasAnt)
        StartAnts();
    else if (!isAnt && wasAnt)
        StopAnts();
    // Repaints the focused cell in its new style.
    InvalidateCell(CurrentBandIndex(), CurrentCellIndex());
}

void TARGridRep::SetUnits(TARUnits u)
{
    if (u == units_)
        return;
    // The grid spacing is converted so it keeps the same distance in the new units.
    GridX = ConvertUnits(units_, u, GridX);
    GridY = ConvertUnits(units_, u, GridY);
    units_ = u;
}

void TARGridRep::SetColor(TColor c)
{
    color_ = c;
    viewport()->update();
}

void TARGridRep::SetGutter(int g)
{
    // A negative gutter becomes 0, and 0 means no title gutter: DrawBandTitle then draws nothing.
    gutter_ = IntMax(g, 0);
    viewport()->update();
}

void TARGridRep::SetFixedBands(int n)
{
    // At least one band always scrolls: with 5 bands, n = 9 gives 4; an empty document gives 0.
    fixedBands_ = rep_->BandCount() == 0 ? 0 : qBound(0, n, rep_->BandCount() - 1);
    viewport()->update();
}

void TARGridRep::SetShowRightMargin(bool b)
{
    showRightMargin_ = b;
    viewport()->update();
}

void TARGridRep::SetShowHiddenItems(bool b)
{
    if (b == showHiddenItems_)
        return;
    showHiddenItems_ = b;
    viewport()->update();
}

QStringList TARGridRep::GetARTemplate() const { return rep_->ARTemplate(); }

void TARGridRep::SetARTemplate(const QStringList& t)
{
    rep_->SetARTemplate(t);
    viewport()->update();
}

// Empty hooks here; they are virtual so a derived view can fill cells and variables.
void TARGridRep::EvalCell(TARCell*, TARCell*) {}
void TARGridRep::SetVarValue(const QString&, int) {}

void TARGridRep::Loaded()
{
    // A document without a file system gets one owned by ownFileSystem_, which keeps it alive as
    // long as the view.
    if (!rep_->FileSystem) {
        ownFileSystem_ = std::make_unique<TStandardFileSystem>();
        rep_->FileSystem = ownFileSystem_.get();
    }
    // Reset before UpdateScrollBars so the bars are given 0.
    hPos_ = vPos_ = 0;
    UpdateScrollBars();
}

void TARGridRep::Clear()
{
    // Throws EReportInUse while pages are built or an export reads the report.
    CheckNotInUse();
    // The cells go with their bands: only the list of them is let go, not
    // each cell's mark walked through first.
    selList_.Clear();
    // The old bands are moved out into spares_ instead of being freed here; paintEvent frees
    // whatever the next fill did not reuse.
    std::vector<std::unique_ptr<TARBand>> old;
    rep_->ClearBands(&old);
    spares_.Keep(old);
    fixedBands_ = 0;
    curBand_ = 0;
    curCell_ = 0;
    // The first call shrinks the ranges to the emptied document; the second runs after the
    // positions are reset and sets the bars to 0.
    UpdateScrollBars();
    hPos_ = vPos_ = 0;
    UpdateScrollBars();
    viewport()->update();
}

void TARGridRep::EnsureRTF()
{
    // Created on first use; each call makes it current again, because another view may have made
    // its own RTF current.
    if (!rtf_)
        rtf_ = std::make_unique<TARRTF>();
    TARRTF::SetCurrent(rtf_.get());
}

// ---- current position ----

int TARGridRep::CurrentBandIndex() const { return qBound(-1, curBand_, rep_->BandCount() - 1); }

// curBand_ may be stale after bands are removed, so it is clamped on each read, e.g. 7 with 3
// bands gives 2. An empty document gives -1.
void TARGridRep::SetCurrentBandIndex(int i)
{
    if (rep_->BandCount() == 0)
        return;
    i = qBound(0, i, rep_->BandCount() - 1);
    if (i == curBand_)
        return;
    // The old cell loses focus before the index changes, so the old and new cells each get their
    // focus flag set right.
    if (TARCell* c = CurrentCell())
        c->SetFocused(false);
    curBand_ = i;
    // Clamps the cell index to the new band, e.g. cell 5 moving to a band of 2 cells becomes 1.
    curCell_ = CurrentCellIndex();
    // Setting the same position again only clamps it to the current range.
    SetVPos(vPos_);
    if (TARCell* c = CurrentCell())
        c->SetFocused(true);
}

int TARGridRep::CurrentCellIndex() const
{
    const int b = CurrentBandIndex();
    if (b < 0)
        return -1;
    // A band with no cells still gives 0 and not -1.
    return qBound(0, curCell_, IntMax(0, rep_->GetBand(b)->CellCount() - 1));
}

void TARGridRep::SetCurrentCellIndex(int i)
{
    const int b = CurrentBandIndex();
    if (b < 0)
        return;
    i = qBound(0, i, IntMax(0, rep_->GetBand(b)->CellCount() - 1));
    if (i == curCell_)
        return;
    if (TARCell* c = CurrentCell())
        c->SetFocused(false);
    curCell_ = i;
    // Setting the same position again only clamps it to the current range.
    SetHPos(hPos_);
    if (TARCell* c = CurrentCell())
        c->SetFocused(true);
}

TARBand* TARGridRep::CurrentBand()
{
    // Writes the clamped index back, so a stale curBand_ is corrected whenever it is read.
    curBand_ = CurrentBandIndex();
    return curBand_ < 0 ? nullptr : rep_->GetBand(curBand_);
}

TARCell* TARGridRep::CurrentCell()
{
    TARBand* b = CurrentBand();
    if (!b)
        return nullptr;
    curCell_ = CurrentCellIndex();
    return b->GetCell(curCell_);
}

// ---- selection ----

void TARGridRep::ClearSelection()
{
    // Clears the flag of every selected cell in every band, and then empties the list.
    for (int i = 0; i < rep_->BandCount(); ++i) {
        TARBand* b = rep_->GetBand(i);
        for (int j = 0; j < b->CellCount(); ++j)
            if (b->GetCell(j)->Selected())
                b->GetCell(j)->SetSelected(false);
    }
    selList_.Clear();
}

void TARGridRep::ToggleCellSelection(int band, int cell)
{
    if (band < 0 || band >= rep_->BandCount())
        return;
    TARCell* c = rep_->GetBand(band)->GetCell(cell);
    if (!c || cell < 0)
        return;
    // Toggles the cell: one already in the list is removed and unselected, any other is added and
    // selected.
    const int at = selList_.IndexOf(c);
    if (at >= 0) {
        selList_.Delete(at);
        c->SetSelected(false);
    } else {
        selList_.Add(c);
        c->SetSelected(true);
    }
}

// ---- geometry ----

int TARGridRep::ClientWidth() const { return viewport()->width(); }
int TARGridRep::ClientHeight() const { return viewport()->height(); }

// The document top of the first scrolling band, where the scrolling area starts on screen; it is 0
// when there are no fixed bands.
int TARGridRep::FixedTop() const { return fixedBands_ > 0 ? rep_->GetBandTop(fixedBands_) : 0; }

void TARGridRep::CellRect(int band, int cell, TRect& r) const
{
    // An all-zero rect stands for a bad index; callers test for it with == TRect{}.
    r = TRect{};
    if (band < 0 || band >= rep_->BandCount())
        return;
    TARBand* b = rep_->GetBand(band);
    TARCell* c = b->GetCell(cell);
    if (!c || cell < 0)
        return;
    // Starts one pixel past the gutter; fixed cells do not move horizontally, every other cell
    // moves with hPos_.
    r.Left = b->CellLeft(cell) + gutter_ + 1;
    if (!(FixedCells != 0 && cell < FixedCells))
        r.Left -= hPos_;
    r.Right = r.Left + c->Width();
    // A cell spanning several bands reaches from the top of its master band to the bottom of its
    // last span band; a cell without either uses its own band.
    TARBand* master = c->MasterBand();
    TARBand* last = c->LastSpanBand();
    if (!master)
        master = b;
    if (!last)
        last = b;
    r.Top = master->Top();
    r.Bottom = last->Top() + last->Height();
    // Fixed bands do not move vertically.
    if (band >= fixedBands_) {
        r.Top -= vPos_;
        r.Bottom -= vPos_;
    }
}

void TARGridRep::VisibleCellRect(int band, int cell, TRect& r) const
{
    CellRect(band, cell, r);
    if (r == TRect{})
        return;
    // A scrolling cell is clipped at the right edge of the fixed cells. For example, with gutter
    // 100, fixed cells ending at 150 and r.Left 90, Left becomes max(90, 251) = 251. Every other
    // cell is clipped at the gutter.
    if (FixedCells != 0 && cell >= FixedCells) {
        TARBand* b = rep_->GetBand(band);
        const int lastFixed = IntMin(cell, IntMax(0, FixedCells - 1));
        r.Left = IntMax(r.Left, b->CellRight(lastFixed) + gutter_ + 1);
    } else {
        r.Left = IntMax(r.Left, gutter_);
    }
    r.Right = IntMin(r.Right, ClientWidth());
    // Scrolling bands are also clipped below the fixed bands, so they never draw over them.
    if (band >= fixedBands_)
        r.Top = IntMax(r.Top, FixedTop());
    r.Bottom = IntMin(r.Bottom, ClientHeight());
}

TRect TARGridRep::BandRect(int i) const
{
    if (i < 0 || i >= rep_->BandCount())
        return TRect{};
    TRect r;
    r.Left = 0;
    r.Right = ClientWidth();
    // Covers the full client width, gutter included; fixed bands are not shifted by vPos_.
    r.Top = rep_->GetBandTop(i) - (i >= fixedBands_ ? vPos_ : 0);
    r.Bottom = r.Top + rep_->GetBand(i)->Height();
    return r;
}

TRect TARGridRep::BandTitleRect(int i) const
{
    TRect r = BandRect(i);
    // Like a cell, a scrolling band's title is clipped below the fixed bands.
    if (r != TRect{} && i >= fixedBands_)
        r.Top = IntMax(r.Top, FixedTop());
    return r;
}

int TARGridRep::BandHeight(int i) const
{
    if (i < 0 || i >= rep_->BandCount())
        return 0;
    return rep_->GetBand(i)->Height();
}

TARCell* TARGridRep::CellAtPos(int x, int y, int& idxCell, int& idxBand) const
{
    idxCell = -1;
    idxBand = -1;
    const int T = FixedTop();
    // Above FixedTop the fixed bands are tested at their document positions. Below it, the
    // scrolling bands are walked from T - vPos_. Both bounds are inclusive, so a y on a border
    // matches the upper band.
    if (y >= T) {
        int top = T - vPos_;
        for (int i = fixedBands_; i < rep_->BandCount(); ++i) {
            const int h = rep_->GetBand(i)->Height();
            if (y >= top && y <= top + h) {
                idxBand = i;
                break;
            }
            top += h;
        }
    } else {
        for (int i = 0; i < fixedBands_ && i < rep_->BandCount(); ++i) {
            const int top = rep_->GetBandTop(i), h = rep_->GetBand(i)->Height();
            if (y >= top && y <= top + h) {
                idxBand = i;
                break;
            }
        }
    }
    // A click in the gutter still reports the band index, but no cell.
    if (idxBand < 0 || x <= gutter_)
        return nullptr;
    TARBand* b = rep_->GetBand(idxBand);
    for (int j = 0; j < b->CellCount(); ++j) {
        // Scrolling cells are tested in document x, e.g. x 150, gutter 100 and hPos_ 40 give 90;
        // fixed cells ignore hPos_.
        const int cx = (FixedCells != 0 && j < FixedCells) ? x - gutter_ : x - gutter_ + hPos_;
        const int l = b->CellLeft(j);
        if (cx >= l && cx <= l + b->GetCell(j)->Width()) {
            idxCell = j;
            return b->GetCell(j);
        }
    }
    return nullptr;
}

// ---- scrolling ----

void TARGridRep::UpdateScrollBars()
{
    // Set while the bars are changed, so scrollContentsBy ignores the changes that follow.
    inScroll_ = true;
    int maxRight = 0;
    for (int i = 0; i < rep_->BandCount(); ++i) {
        TARBand* b = rep_->GetBand(i);
        if (b->CellCount() > 0)
            maxRight = IntMax(maxRight, b->CellRight(b->CellCount() - 1));
    }
    hMax_ = maxRight;
    // The visible width excludes the gutter. For example, widest band right 1200, client 500 and
    // gutter 100 give a page of 400 and a range of 0..800.
    hPage_ = IntMax(0, ClientWidth() - gutter_);
    QScrollBar* hb = horizontalScrollBar();
    hb->setRange(0, IntMax(0, hMax_ - hPage_));
    hb->setPageStep(IntMax(1, hPage_));
    hb->setValue(IntMax(0, hPos_));
    if (rep_->BandCount() > 0) {
        const int T = FixedTop();
        TARBand* last = rep_->GetBand(rep_->BandCount() - 1);
        // vMax_ is the height of the scrolling bands only, measured from below the fixed bands.
        vMax_ = last->Top() + last->Height() - T;
        vPage_ = IntMax(0, ClientHeight() - T);
    } else {
        vMax_ = 0;
        vPage_ = IntMax(0, ClientHeight());
    }
    QScrollBar* vb = verticalScrollBar();
    vb->setRange(0, IntMax(0, vMax_ - vPage_));
    vb->setPageStep(IntMax(1, vPage_));
    vb->setValue(IntMax(0, vPos_));
    inScroll_ = false;
}

void TARGridRep::SetHPos(int x)
{
    // Clamped to the same range as the bar.
    x = qBound(0, x, IntMax(0, hMax_ - hPage_));
    if (x == hPos_)
        return;
    hPos_ = x;
    viewport()->update();
    inScroll_ = true;
    horizontalScrollBar()->setValue(x);
    inScroll_ = false;
}

void TARGridRep::SetVPos(int y)
{
    y = qBound(0, y, IntMax(0, vMax_ - vPage_));
    if (y == vPos_)
        return;
    // d is positive when the content moves down, that is, when scrolling up.
    const int d = vPos_ - y;
    vPos_ = y;
    const int T = FixedTop();
    // Shifts the pixels of the scrolling area below the fixed bands when the move is smaller than
    // that area; otherwise it repaints everything. For example, client 300 and T 50 give an area
    // of 250, so d = 100 shifts and d = 300 repaints.
    if (ClientHeight() - T > std::abs(d))
        viewport()->scroll(0, d, QRect(0, T, ClientWidth(), ClientHeight() - T));
    else
        viewport()->update();
    inScroll_ = true;
    verticalScrollBar()->setValue(y);
    inScroll_ = false;
}

void TARGridRep::scrollContentsBy(int, int)
{
    // Ignores the bar changes that this view made itself.
    if (inScroll_)
        return;
    inScroll_ = true;
    const int oh = hPos_, ov = vPos_;
    inScroll_ = false;
    // The bar values decide here; each scroll event fires only when its position actually changed.
    SetHPos(horizontalScrollBar()->value());
    SetVPos(verticalScrollBar()->value());
    if (oh != hPos_ && OnHScroll)
        OnHScroll(this);
    if (ov != vPos_ && OnVScroll)
        OnVScroll(this);
}

void TARGridRep::PageUp()
{
    const int cb = CurrentBandIndex();
    if (cb < 0)
        return;
    // Remembers the current band's screen top. After scrolling, the first band at or above it
    // whose top is at or above that row becomes current, or band 0 if none is.
    const int oldTop = BandRect(cb).Top;
    SetVPos(vPos_ - (ClientHeight() - FixedTop()));
    for (int i = cb; i >= 0; --i)
        if (BandRect(i).Top <= oldTop) {
            SetCurrentBandIndex(i);
            return;
        }
    SetCurrentBandIndex(0);
}

void TARGridRep::PageDown()
{
    const int cb = CurrentBandIndex();
    if (cb < 0)
        return;
    const int oldTop = BandRect(cb).Top;
    // After scrolling, the first band from the current one down whose top is at or below the old
    // row becomes current. When none is, i reaches BandCount, which SetCurrentBandIndex clamps to
    // the last band.
    SetVPos(vPos_ + (ClientHeight() - FixedTop()));
    int i = cb;
    for (; i < rep_->BandCount(); ++i)
        if (BandRect(i).Top >= oldTop)
            break;
    SetCurrentBandIndex(i);
}

void TARGridRep::MoveToPrevBand() { SetCurrentBandIndex(IntMax(CurrentBandIndex() - 1, 0)); }
void TARGridRep::MoveToNextBand() { SetCurrentBandIndex(IntMin(CurrentBandIndex() + 1, rep_->BandCount() - 1)); }

// ---- keyboard and mouse ----

void TARGridRep::scrollIntoView()
{
    // Works on a copy of the rect. The bottom and right overflow are fixed first and the rect is
    // shifted, so the later top and left checks see where it moved. A cell taller than the area
    // therefore ends with its top showing.
    TRect r = CellRect(CurrentBandIndex(), CurrentCellIndex());
    const int T = FixedTop();
    int h = hPos_, v = vPos_;
    if (r.Bottom > ClientHeight()) {
        const int d = r.Bottom - ClientHeight();
        v += d;
        r.Top -= d;
    }
    if (r.Right >= ClientWidth()) {
        const int d = r.Right - ClientWidth();
        h += d;
        r.Left -= d;
    }
    if (r.Top < T)
        v += r.Top - T;
    // A scrolling cell must start right of the fixed cells; any other cell must start right of the
    // gutter. SetHPos and SetVPos clamp the result.
    if (FixedCells != 0 && CurrentCellIndex() >= FixedCells) {
        TARBand* b = CurrentBand();
        const int R = b ? b->CellRight(IntMin(FixedCells, b->CellCount()) - 1) : 0;
        if (R + gutter_ > r.Left)
            h += r.Left - gutter_ - R - 1;
    } else if (gutter_ > r.Left) {
        h += r.Left - gutter_ - 1;
    }
    SetHPos(h);
    SetVPos(v);
}

void TARGridRep::keyPressEvent(QKeyEvent* e)
{
    // An empty document ignores all keys.
    if (rep_->BandCount() == 0)
        return;
    const int oldBand = CurrentBandIndex(), oldCell = CurrentCellIndex();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    bool handled = true;
    if (ctrl) {
        switch (e->key()) {
        // Ctrl+arrows scroll 10 pixels without moving the current cell, and return before any
        // selection change or event.
        case Qt::Key_Left: SetHPos(hPos_ - 10); return;
        case Qt::Key_Right: SetHPos(hPos_ + 10); return;
        case Qt::Key_Up: SetVPos(vPos_ - 10); return;
        case Qt::Key_Down: SetVPos(vPos_ + 10); return;
        case Qt::Key_Home:
            SetVPos(0);
            SetCurrentCellIndex(0);
            SetCurrentBandIndex(0);
            break;
        case Qt::Key_End:
            SetCurrentBandIndex(rep_->BandCount() - 1);
            SetCurrentCellIndex(CurrentBand() ? CurrentBand()->CellCount() - 1 : 0);
            break;
        case Qt::Key_PageUp: {
            const int T = FixedTop();
            int i = CurrentBandIndex();
            // Ctrl+PgUp moves to the first band shown: it walks up until a band's top is not below
            // the fixed area.
            while (i > 0 && BandRect(i).Top > T)
                --i;
            SetCurrentBandIndex(i);
            SetCurrentCellIndex(0);
            break;
        }
        case Qt::Key_PageDown: {
            int i = CurrentBandIndex();
            // Ctrl+PgDn walks down to the first band that reaches the client bottom, or to the
            // last band.
            while (i < rep_->BandCount() - 1 && BandRect(i).Bottom < ClientHeight())
                ++i;
            SetCurrentBandIndex(i);
            SetCurrentCellIndex(CurrentBand() ? CurrentBand()->CellCount() - 1 : 0);
            break;
        }
        default: handled = false;
        }
    } else {
        switch (e->key()) {
        case Qt::Key_Up: MoveToPrevBand(); break;
        case Qt::Key_Down: MoveToNextBand(); break;
        case Qt::Key_Left: SetCurrentCellIndex(IntMax(CurrentCellIndex() - 1, 0)); break;
        // Moving right past the last cell is clamped by SetCurrentCellIndex.
        case Qt::Key_Right: SetCurrentCellIndex(CurrentCellIndex() + 1); break;
        case Qt::Key_Home: SetCurrentCellIndex(0); break;
        case Qt::Key_End: SetCurrentCellIndex(CurrentBand() ? CurrentBand()->CellCount() - 1 : 0); break;
        case Qt::Key_PageUp: PageUp(); break;
        case Qt::Key_PageDown: PageDown(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            // When the editor opens, the key is done; when it is refused, the key falls through as
            // unhandled.
            if (ShowEditor(QChar(0))) {
                e->accept();
                return;
            }
            handled = false;
            break;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            // Only the keypad plus and minus toggle an expandable band.
            if (keypad && CurrentBand() && CurrentBand()->Expandable()) {
                CurrentBand()->SetExpanded(!CurrentBand()->Expanded());
                viewport()->update();
            } else {
                handled = false;
            }
            break;
        default: handled = false;
        }
    }
    if (!handled)
        return;
    // Brings a stale curCell_ to the clamped index for the band that is now current.
    SetCurrentCellIndex(CurrentCellIndex());
    scrollIntoView();
    if (OnKeyDown)
        OnKeyDown(this, e);
    // A key that did not move the position changes neither the selection nor raises OnSelectCell.
    if (CurrentBandIndex() == oldBand && CurrentCellIndex() == oldCell)
        return;
    TARCell* cur = CurrentCell();
    // Unless the current cell is already the only selection: without Shift the selection becomes
    // the current cell; with Shift the current cell is toggled into the selection.
    if (!(SelCount() == 1 && SelectedCell(0) == cur)) {
        if (!(e->modifiers() & Qt::ShiftModifier))
            ClearSelection();
        if (cur)
            ToggleCellSelection(CurrentBandIndex(), CurrentCellIndex());
    }
    if (OnSelectCell)
        OnSelectCell(this, CurrentBandIndex(), CurrentCellIndex());
    e->accept();
    UpdateScrollBars();
    viewport()->update();
}

void TARGridRep::mousePressEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mousePressEvent(e);
    // A click gives the view focus, so that key presses reach it.
    if (!hasFocus())
        setFocus();
}

void TARGridRep::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

bool TARGridRep::ShowEditor(QChar ch)
{
    // Editing needs a current cell and the roEditing option; OnCanEdit can still refuse.
    if (!CurrentCell() || !(Options & roEditing))
        return false;
    bool canEdit = true;
    if (OnCanEdit)
        OnCanEdit(this, CurrentBandIndex(), CurrentCellIndex(), canEdit);
    if (!canEdit)
        return false;
    // An OnShowEditor handler replaces the built-in in-place editor.
    if (OnShowEditor) {
        OnShowEditor(this, ch);
    } else {
        auto* ed = new TARInplaceEditorDlg(this);
        ed->Execute(ch);
    }
    return true;
}

// ---- change handlers and painting ----

void TARGridRep::BandChanged(TARBandList*) { viewport()->update(); }

void TARGridRep::InvalidateCell(int band, int cell)
{
    TRect r = CellRect(band, cell);
    if (r == TRect{})
        return;
    // Widened one pixel to the left to cover the cell's left border line.
    viewport()->update(QRect(r.Left - 1, r.Top, r.Width() + 1, r.Height()));
}

void TARGridRep::CellChanged(TARBandList* band, TARCell* cell)
{
    const int bi = rep_->IndexOfBand(band);
    if (bi < 0)
        return;
    // The band's title gutter is repainted as well, since it shows band state such as the mark and
    // selection.
    if (gutter_ != 0) {
        const TRect t = BandTitleRect(bi);
        viewport()->update(QRect(t.Left, t.Top, gutter_ + 1, t.Height()));
    }
    const int ci = static_cast<TARBand*>(band)->IndexOfCell(cell);
    if (ci < 0)
        return;
    InvalidateCell(bi, ci);
}

TFont TARGridRep::paintFont(const TARRep& rep)
{
    // A default canvas font that takes only the document's charset.
    TFont f = TCanvas().Font;
    f.Charset = rep.Font.Charset;
    return f;
}

std::vector<std::pair<TFont, QString>> TARGridRep::DrawnFonts(const TARRep& tmpl)
{
    struct Use {
        TFont font;
        QString chars;
        int cells = 0;
    };
    std::vector<Use> uses;
    const TFont base = paintFont(tmpl);
    for (int i = 0; i < tmpl.BandCount(); ++i) {
        const TARBand* b = tmpl.GetBand(i);
        for (int j = 0; j < b->CellCount(); ++j) {
            const TARCell* cell = b->GetCell(j);
            // Continuation cells are skipped.
            if (cell->IsContinuation())
                continue;
            const TFont f = cell->DrawnFont(base);
            // Fonts count as the same when name, height, style and pitch match; color is not
            // compared.
            auto same = [&f](const Use& u) {
                return u.font.Name == f.Name && u.font.Height == f.Height && u.font.Style == f.Style
                       && u.font.Pitch == f.Pitch;
            };
            auto it = std::find_if(uses.begin(), uses.end(), same);
            if (it == uses.end())
                it = uses.insert(uses.end(), Use{f, QString(), 0});
            ++it->cells;
            // Collects each distinct non-space character once per font.
            for (QChar ch : cell->Value())
                if (!ch.isSpace() && !it->chars.contains(ch))
                    it->chars += ch;
        }
    }
    // Most cells first, e.g. a font in 5 cells before one in 3; the stable sort keeps fonts with
    // equal counts in first-seen order.
    std::stable_sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.cells > b.cells; });
    std::vector<std::pair<TFont, QString>> fonts;
    for (Use& u : uses)
        fonts.emplace_back(u.font, std::move(u.chars));
    return fonts;
}

void TARGridRep::paintEvent(QPaintEvent*)
{
    // The bands Clear set aside are freed after this paint, through a zero timer queued only once
    // until it runs.
    if (!spares_.Empty() && !releaseQueued_) {
        releaseQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            releaseQueued_ = false;
            spares_.Free();
        });
    }
    QPainter p(viewport());
    TCanvas c(&p);
    c.Font = paintFont(*rep_);
    // Exposes the canvas to DrawBandTitle and PaintCanvas() only while painting; it is reset to
    // null at the end.
    paintCanvas_ = &c;
    const int ch = ClientHeight();
    const int T = FixedTop();
    int y = 0;
    // Fixed bands are painted at their document positions; painting stops at the first band below
    // the client area.
    for (int i = 0; i < IntMin(fixedBands_, rep_->BandCount()); ++i)
        if (!PaintBand(c, i, rep_->GetBandTop(i)))
            break;
    y = T - vPos_;
    bool any = false;
    // Scrolling bands start at T - vPos_. A band lying wholly under the fixed area is skipped, but
    // its height is still added.
    for (int i = fixedBands_; i < rep_->BandCount(); ++i) {
        if (y > ch)
            break;
        any = true;
        const int h = rep_->GetBand(i)->Height();
        if (y + h > T && !PaintBand(c, i, y))
            break;
        y += h;
    }
    // When every band is fixed, the background starts below the last band.
    if (!any && rep_->BandCount() > 0 && fixedBands_ >= rep_->BandCount()) {
        TARBand* last = rep_->GetBand(rep_->BandCount() - 1);
        y = last->Top() + last->Height();
    }
    if (rep_->BandCount() == 0)
        y = 0;
    // Fills the rest of the client area below the bands with the view color.
    if (y <= ch) {
        c.BrushColor = color_;
        c.FillRect(Rect(0, y, ClientWidth(), ch));
    }
    // The ant frame is four 1-pixel lines drawn with the frame thread's pattern image at its
    // current phase, clipped to the visible part of the focused cell.
    if (antsRegistered_ && (focusedCellStyle_ == fcsBlackAnt || focusedCellStyle_ == fcsRedAnt)) {
        const TRect v = VisibleCellRect(CurrentBandIndex(), CurrentCellIndex());
        const TRect r = CellRect(CurrentBandIndex(), CurrentCellIndex());
        if (!v.IsEmpty() && !r.IsEmpty()) {
            p.save();
            p.setClipRect(QRect(v.Left, v.Top, v.Width(), v.Height()));
            const QBrush ants(TARFrameThread::FrameImage(TARFrameThread::Phase()));
            const QRect fr(r.Left, r.Top, r.Width(), r.Height());
            p.fillRect(QRect(fr.left(), fr.top(), fr.width(), 1), ants);
            p.fillRect(QRect(fr.left(), fr.bottom(), fr.width(), 1), ants);
            p.fillRect(QRect(fr.left(), fr.top(), 1, fr.height()), ants);
            p.fillRect(QRect(fr.right(), fr.top(), 1, fr.height()), ants);
            p.restore();
        }
    }
    if (showRightMargin_) {
        // Page width minus the left margin, in tenths of a millimetre as the divisions show. For
        // example, 2100 - 200 gives 190 mm, which is 7.48 inches, or about 718 pixels at 96 pixels
        // per inch.
        const double w = (rep_->PageSize().Width() - rep_->LeftMargin) / 10 / 25.4 * ScreenPixelsPerInch;
        const int x = gutter_ + int(fc::Round(w)) - hPos_;
        p.setPen(ar::ToQColor(clRed));
        p.drawLine(x, 0, x, ch);
    }
    paintCanvas_ = nullptr;
}

bool TARGridRep::PaintBand(TCanvas& c, int i, int y)
{
    // Returning false once a band starts below the client area ends the paint loops.
    if (y > ClientHeight())
        return false;
    DrawBandTitle(i);
    EnsureRTF();
    TARBand* b = rep_->GetBand(i);
    // The view paints every pixel of its area itself: without a title
    // gutter the column left of the first cell is the background, which
    // the cells then cover where they are scrolled over it.
    if (gutter_ == 0) {
        // With no gutter, the strip left of the first cell is filled with the background color.
        TRect left = BandTitleRect(i);
        left.Right = gutter_ + 1;
        c.BrushColor = color_;
        c.FillRect(left);
    }
    // right tracks the rightmost visible cell edge, so the rest of the band's width can be filled
    // with the background color.
    int right = gutter_ + 1;
    for (int j = 0; j < b->CellCount(); ++j) {
        const TRect vis = VisibleCellRect(i, j);
        const TRect r = CellRect(i, j);
        b->GetCell(j)->Draw(c, r, vis, SelectedCellStyle, focusedCellStyle_);
        right = IntMax(right, vis.Right);
    }
    TRect t = BandTitleRect(i);
    t.Left = right;
    c.BrushColor = color_;
    c.FillRect(t);
    return true;
}

void TARGridRep::DrawBandTitle(int i)
{
    // Draws nothing without a gutter, for a bad index, or outside a paint, because it needs
    // paintCanvas_.
    if (gutter_ == 0 || i < 0 || i >= rep_->BandCount() || !paintCanvas_)
        return;
    TCanvas& c = *paintCanvas_;
    QPainter* p = c.Painter();
    TARBand* b = rep_->GetBand(i);
    TRect r = BandTitleRect(i);
    r.Right = gutter_ + 1;
    // Drawing is clipped to the gutter part of the band.
    TClipScope clip(c, r);
    c.BrushColor = clBtnFace;
    c.FillRect(r);
    c.Font = rep_->Font;
    const bool sel = b->Selected();
    if (ShowBandTitle) {
        const TRect tr = Rect(r.Left, r.Top + 1, r.Right - 3, r.Bottom - 1);
        // Centers the name vertically in the band.
        const int y = (b->Height() - c.TextHeight(b->Name())) / 2 + r.Top;
        c.Font.Style = sel ? TFontStyles(fsBold) : TFontStyles(0);
        c.Font.Color = clBtnHighlight;
        // The name is drawn twice: a highlight copy offset by one pixel, then black. A selected
        // band is bold with the highlight up and to the left; an unselected band has it down and
        // to the right.
        c.TextRect(tr, sel ? 4 : 6, sel ? y - 1 : y + 1, b->Name());
        c.Font.Color = clBlack;
        c.TextRect(tr, 5, y, b->Name());
    } else {
        if (OnDrawBandTitle)
            OnDrawBandTitle(this, i, c, r);
        // The expand mark sits right-aligned in the gutter, 3 pixels from its right edge, and
        // centered vertically.
        if (b->Expandable() && p) {
            const QImage bm = bandBitmap(b->Expanded());
            p->drawImage(gutter_ - 3 - bm.width(), (r.Height() - bm.height()) / 2 + r.Top, bm);
        }
    }
    if (b->Marked() && p)
        p->drawImage(0, (b->Height() - b->Mark().height()) / 2 + r.Top, b->Mark());
    if (p) {
        // The bevel's highlight and shadow swap for a selected band, so its title looks pressed.
        const QColor hi = ar::ToQColor(clBtnHighlight), sh = ar::ToQColor(clBtnShadow);
        p->setPen(sel ? sh : hi);
        p->drawLine(r.Left, r.Top, r.Left, r.Bottom - 1);
        p->drawLine(r.Left, r.Top, r.Right - 3, r.Top);
        p->setPen(sel ? hi : sh);
        p->drawLine(r.Left, r.Bottom - 1, r.Right - 3, r.Bottom - 1);
        p->setPen(Qt::white);
        // Three vertical lines at the gutter's right edge separate it from the cells.
        p->drawLine(gutter_ - 3, r.Top - 1, gutter_ - 3, r.Bottom + 1);
        p->setPen(ar::ToQColor(clBtnFace));
        p->drawLine(gutter_ - 2, r.Top - 1, gutter_ - 2, r.Bottom + 1);
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawLine(gutter_ - 1, r.Top - 1, gutter_ - 1, r.Bottom + 1);
    }
}

// ---- ants ----

void TARGridRep::StartAnts()
{
    if (antsRegistered_)
        return;
    TARFrameThread::Register(this);
    antsRegistered_ = true;
    // AntBand and AntCell are reset to -1 at each start.
    AntBand = AntCell = -1;
}

void TARGridRep::StopAnts()
{
    if (!antsRegistered_)
        return;
    TARFrameThread::Unregister(this);
    antsRegistered_ = false;
}
