// The grid control's model: properties, update bracket, accessors, current
// cell and selection, shape operations and row heights.

#include "ProfGrid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <new>
#include <cstdlib>
#include <exception>
#include <unordered_set>

#include "platform/Errors.h"

namespace {

// Runs a function on every way out of a scope, like a finally block: an
// error it raises passes on, unless another one is already on its way.
template <typename F>
class ScopeExit {
public:
    // pending_ counts the exceptions already in flight at construction. The destructor then can
    // tell a scope left by a new error from a normal exit.
    explicit ScopeExit(F f) : f_(std::move(f)), pending_(std::uncaught_exceptions()) {}
    ~ScopeExit() noexcept(false)
    {
        // While unwinding, an error thrown from f_ would end the program, so it is swallowed and
        // the first error goes on.
        if (std::uncaught_exceptions() > pending_) {
            try {
                f_();
            } catch (...) {
            }
        } else {
            // On a normal exit the error from f_ propagates, which is why the destructor is
            // noexcept(false).
            f_();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
    int pending_;
};

// Frees the cells grids let go once the event loop has painted a window
// after the cut: the first paint seen after the loop has been reached again
// queues the freeing for the turn after it. (A paint made inside the action
// that cut, e.g. a progress bar's, is before that and does not count.)
class ReleaseAfterPaint : public QObject {
public:
    static ReleaseAfterPaint* instance()
    {
        // The instance is a child of the application object and is deleted with it. The QPointer
        // then reads null, and the next call makes a new instance; with no application this
        // returns null.
        static QPointer<ReleaseAfterPaint> one;
        if (!one && QCoreApplication::instance())
            one = new ReleaseAfterPaint(QCoreApplication::instance());
        return one;
    }
    // Each grid is listed once. Only the first wait of a round installs the application-wide
    // filter and the zero timer.
    void wait(TProfGrid* grid)
    {
        if (std::find(grids_.begin(), grids_.end(), grid) == grids_.end())
            grids_.push_back(grid);
        if (watching_)
            return;
        watching_ = true;
        loopReached_ = false;
        QCoreApplication::instance()->installEventFilter(this);
        // The zero-delay timer fires only once control is back in the event loop, and this marks
        // the point after which paints count.
        QTimer::singleShot(0, this, [this] { loopReached_ = true; });
    }
    // freeReleasedCells calls this, so a grid that has freed its cells, or is being destroyed, is
    // not visited later.
    void forget(TProfGrid* grid) { grids_.erase(std::remove(grids_.begin(), grids_.end(), grid), grids_.end()); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // queued_ lets one paint schedule the release; further paints before it runs are ignored.
        if (e->type() == QEvent::Paint && loopReached_ && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { release(); });
        }
        // The filter only watches: every event is passed on unchanged.
        return QObject::eventFilter(o, e);
    }

private:
    using QObject::QObject;
    void release();

    std::vector<TProfGrid*> grids_;
    bool watching_ = false;
    bool loopReached_ = false;
    bool queued_ = false;
};

// When hi is below lo, lo wins: Clamp(5, 0, -1) is 0. This matters for counts of 0, where count -
// 1 is -1.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

} // namespace

// ---------------------------------------------------------------------------
// Selection

TProfGridSelection::TProfGridSelection(TProfGrid* grid) : grid_(grid) {}

void TProfGridSelection::SetLeft(int v)
{
    // While locked_ is set, a setter only stores its edge, and EndUpdate applies all of them in
    // one Update.
    left_ = v;
    if (!locked_)
        Update();
}

void TProfGridSelection::SetRight(int v)
{
    right_ = v;
    if (!locked_)
        Update();
}

void TProfGridSelection::SetTop(int v)
{
    top_ = v;
    if (!locked_)
        Update();
}

void TProfGridSelection::SetBottom(int v)
{
    bottom_ = v;
    if (!locked_)
        Update();
}

void TProfGridSelection::EndUpdate()
{
    locked_ = false;
    Update();
}

void TProfGridSelection::Update()
{
    TProfGrid& g = *grid_;
    // Row selection widens the rectangle to whole rows. Left starts at the first selectable column
    // and right ends at the last column. Top and bottom grow to the rows of the merged cells in
    // column left_.
    if (g.Options().Has(pgoRowSelect) && g.ColCount() > 0 && g.RowCount() > 0) {
        left_ = g.Options().Has(pgoSelectFixedCols) ? 0 : g.FixedCols();
        top_ = g.Cell(left_, Clamp(top_, 0, g.RowCount() - 1)).TopRow();
        bottom_ = g.Cell(left_, Clamp(bottom_, 0, g.RowCount() - 1)).BottomRow();
        right_ = g.ColCount() - 1;
    }
    // The stored previous rectangle is the one last applied; if nothing moved, there is nothing to
    // redraw.
    if (left_ == prevLeft_ && right_ == prevRight_ && top_ == prevTop_ && bottom_ == prevBottom_)
        return;
    // Without a window, or inside an update bracket, nothing is redrawn here. The rectangle is
    // still recorded below, so the next Update compares against it.
    if (g.WindowHandleCreated() && g.UpdateCount() == 0) {
        TProfGridCell* current = nullptr;
        TProfGridCell* previous = nullptr;
        // The current and previous current cells are always redrawn, because their focus look may
        // change even when their selected state does not.
        if (g.Col() < g.ColCount() && g.Row() < g.RowCount())
            current = &g.Cell(g.Col(), g.Row());
        if (g.PreviousCol() >= 0 && g.PreviousCol() < g.ColCount() && g.PreviousRow() >= 0
            && g.PreviousRow() < g.RowCount())
            previous = &g.Cell(g.PreviousCol(), g.PreviousRow());
        // The loops below run one row and one column past the visible counts, so coordinates
        // outside the grid are skipped here. A merged cell counts as previously selected when any
        // part of its extent met the old rectangle.
        auto visit = [&](int c, int r) {
            if (c < 0 || r < 0 || c >= g.ColCount() || r >= g.RowCount())
                return;
            TProfGridCell& cell = g.Cell(c, r);
            const bool now = cell.IsSelected();
            const bool was = cell.LeftVisibleCol() <= prevRight_ && cell.RightVisibleCol() >= prevLeft_
                && cell.TopRow() <= prevBottom_ && cell.BottomRow() >= prevTop_;
            if (now != was || &cell == current || &cell == previous)
                cell.Redraw();
        };
        // The ends are inclusive, one past the last whole visible line, so that a partly shown row
        // or column is also redrawn.
        const int rowEnd = g.TopRow() + g.VisibleRowCount();
        const int colEnd = g.LeftCol() + g.VisibleColCount();
        // The fixed columns against the scrolled rows, then the fixed corner and the fixed rows
        // against the scrolled columns, then the scrolled body.
        for (int c = 0; c < g.FixedCols(); ++c)
            for (int r = g.TopRow(); r <= rowEnd; ++r)
                visit(c, r);
        for (int r = 0; r < g.FixedRows(); ++r) {
            for (int c = 0; c < g.FixedCols(); ++c)
                visit(c, r);
            for (int c = g.LeftCol(); c <= colEnd; ++c)
                visit(c, r);
        }
        for (int c = g.LeftCol(); c <= colEnd; ++c)
            for (int r = g.TopRow(); r <= rowEnd; ++r)
                visit(c, r);
    }
    prevLeft_ = left_;
    prevRight_ = right_;
    prevTop_ = top_;
    prevBottom_ = bottom_;
}

// ---------------------------------------------------------------------------
// Construction

TProfGrid::TProfGrid() : selection_(this)
{
    // previousFont_ is what SetFont measures the next font change against.
    previousFont_ = font_;
    headerFont_ = font_;
    footerFont_ = font_;
    base_.colWidths.assign(size_t(base_.colCount), base_.defaultColWidth);
    // For example, a grid line of 1, a text border of 2 and a font height of -13 give 1 + 4 + 13 +
    // 4 = 22 pixels.
    base_.defaultRowHeight = base_.gridLineWidth + 2 * borderForText_ + std::abs(font_.Height) + 4;
    base_.rowHeights.assign(size_t(base_.rowCount), base_.defaultRowHeight);
    colCount_ = base_.colCount;
    rowCount_ = base_.rowCount;
    col_ = prevCol_ = anchorCol_ = base_.col;
    row_ = prevRow_ = anchorRow_ = base_.row;
    for (int i = 0; i < colCount_; ++i)
        NewColumn(i);
    selection_.left_ = selection_.right_ = col_;
    selection_.top_ = selection_.bottom_ = row_;
    // At the start, the selection is the current cell alone.
    selection_.Update();
}

TProfGrid::~TProfGrid()
{
    // Spare cells are freed first, which also takes this grid off the pending release list before
    // the grid is gone.
    freeReleasedCells();
    // Merged cells are shared between columns: free each object once.
    std::unordered_set<TProfGridCell*> cells;
    for (TProfGridCol* c : columns_) {
        for (TProfGridCell* cell : c->cells_)
            cells.insert(cell);
        c->cells_.clear();
    }
    for (TProfGridCell* cell : cells)
        delete cell;
    for (TProfGridCol* c : columns_)
        delete c;
}

// Without a measurer of its own, the grid uses the shared one from fc.
const ITextMeasurer& TProfGrid::Measurer() const { return measurer_ ? *measurer_ : fc::TextMeasurer(); }

TProfGridCol* TProfGrid::NewColumn(int index)
{
    auto* c = new TProfGridCol(this, index);
    // A new column goes into the layout just after the column before it by index. For example, if
    // column 1 is at layout position 3, a new column 2 takes layout position 4. Index order and
    // layout order can therefore differ.
    const int lp = index == 0 ? 0 : columns_[size_t(index - 1)]->LayoutIndex() + 1;
    columns_.insert(columns_.begin() + index, c);
    layout_.insert(layout_.begin() + lp, c);
    return c;
}

int TProfGrid::BaseColWidth(int index) const
{
    // The base lists may be shorter than the counts; entries past their end read as the default.
    if (index >= 0 && index < int(base_.colWidths.size()))
        return base_.colWidths[size_t(index)];
    return base_.defaultColWidth;
}

int TProfGrid::BaseRowHeight(int index) const
{
    if (index >= 0 && index < int(base_.rowHeights.size()))
        return base_.rowHeights[size_t(index)];
    return base_.defaultRowHeight;
}

// ---------------------------------------------------------------------------
// Update bracket

void TProfGrid::BeginUpdate()
{
    // Brackets nest. Row heights wait until the outermost EndUpdate.
    ++updateCount_;
    rowHeightsDeferred_ = true;
}

void TProfGrid::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does not drive the count below zero.
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ > 0)
        return;
    updateCount_ = 1; // keeps repaints suppressed meanwhile
    // If PushToBase or the recalculation throws, the guard still reopens repaints. Repaint itself
    // runs only after a clean pass.
    ScopeExit done([this] { updateCount_ = 0; });
    PushToBase();
    rowHeightsDeferred_ = false;
    RecalcRowHeights();
    updateCount_ = 0;
    Repaint();
}

void TProfGrid::PushToBase()
{
    base_.rowCount = rowCount_;
    base_.rowHeights.resize(size_t(rowCount_), base_.defaultRowHeight);
    base_.colCount = colCount_;
    base_.colWidths.resize(size_t(colCount_), base_.defaultColWidth);
    // A hidden column takes no room on screen; it keeps its own width.
    for (int i = 0; i < colCount_ && i < int(columns_.size()); ++i)
        base_.colWidths[size_t(i)] = columns_[size_t(i)]->Visible() ? columns_[size_t(i)]->Width() : 0;
    // The fixed area always leaves at least one scrolling line. The first visible and the current
    // line are put back inside the scrolling area. With one row, the fixed rows clamp to 0.
    base_.fixedRows = Clamp(base_.fixedRows, 0, rowCount_ - 1);
    base_.fixedCols = Clamp(base_.fixedCols, 0, colCount_ - 1);
    // The std::max keeps the upper bound from falling below fixedRows, so Clamp never inverts its
    // range.
    base_.topRow = Clamp(base_.topRow, base_.fixedRows, std::max(base_.fixedRows, rowCount_ - 1));
    base_.leftCol = Clamp(base_.leftCol, base_.fixedCols, std::max(base_.fixedCols, colCount_ - 1));
    base_.row = Clamp(base_.row, base_.fixedRows, rowCount_ - 1);
    base_.col = Clamp(base_.col, base_.fixedCols, colCount_ - 1);
    BaseGridChanged();
}

void TProfGrid::ClampState()
{
    // With a count of 0, every index clamps to 0.
    const int lc = std::max(0, colCount_ - 1);
    const int lr = std::max(0, rowCount_ - 1);
    col_ = Clamp(col_, 0, lc);
    row_ = Clamp(row_, 0, lr);
    prevCol_ = Clamp(prevCol_, 0, lc);
    prevRow_ = Clamp(prevRow_, 0, lr);
    anchorCol_ = Clamp(anchorCol_, 0, lc);
    anchorRow_ = Clamp(anchorRow_, 0, lr);
    TProfGridSelection& s = selection_;
    const int l = Clamp(s.left_, 0, lc), r = Clamp(s.right_, 0, lc);
    const int t = Clamp(s.top_, 0, lr), b = Clamp(s.bottom_, 0, lr);
    // The selection is touched only when clamping changed it, and it is updated only when not
    // locked, so a pending bracket applies it later.
    if (l != s.left_ || r != s.right_ || t != s.top_ || b != s.bottom_) {
        s.left_ = l;
        s.right_ = r;
        s.top_ = t;
        s.bottom_ = b;
        if (!s.locked_)
            s.Update();
    }
    base_.fixedRows = Clamp(base_.fixedRows, 0, lr);
    base_.fixedCols = Clamp(base_.fixedCols, 0, lc);
}

void TProfGrid::Loaded()
{
    // After loading, the editor opens when it is meant always to show.
    if (options_.Has(pgoAlwaysShowEditor))
        SetEditorMode(true);
}

void TProfGrid::Repaint()
{
    // Inside a bracket the paint is skipped; EndUpdate paints once at the end.
    if (updateCount_ > 0)
        return;
    PaintControl();
}

bool TProfGrid::IsEditingCell(const TProfGridCell* cell) const
{
    if (!EditorMode() || col_ < 0 || col_ >= int(columns_.size()))
        return false;
    // Slot is used, not CellAt, so asking this creates no cell.
    return columns_[size_t(col_)]->Slot(row_) == cell;
}

void TProfGrid::TopLeftChanged()
{
    if (OnTopLeftChanged)
        OnTopLeftChanged(*this);
}

void TProfGrid::NotifyTopLeft()
{
    // The base grid learns the new top-left at once. The event waits while SelectCell has it
    // muted, and SelectCell fires it once at the end.
    BaseGridChanged();
    if (topLeftMuted_ == 0)
        TopLeftChanged();
}

void TProfGrid::FireTopLeftIfMoved(int left, int top)
{
    // Compares against the position noted before the scrolling began; no movement means no event.
    if (base_.leftCol != left || base_.topRow != top)
        TopLeftChanged();
}

// ---------------------------------------------------------------------------
// Accessors

TProfGridCell& TProfGrid::Cell(int ACol, int ARow)
{
    // The counts are checked first. Column objects are created on demand up to ACol, and CellAt
    // supplies the row's cell.
    if (ACol < 0 || ACol >= colCount_ || ARow < 0 || ARow >= rowCount_)
        throw EListError(QStringLiteral("List index out of bounds (%1, %2)").arg(ACol).arg(ARow));
    while (int(columns_.size()) <= ACol)
        NewColumn(int(columns_.size()));
    return columns_[size_t(ACol)]->CellAt(ARow);
}

TProfGridCol& TProfGrid::Columns(int index) const
{
    // Only column objects that already exist can be returned; an index inside the count but
    // without an object raises too.
    if (index < 0 || index >= colCount_ || index >= int(columns_.size()))
        throw EListError::IndexOutOfBounds(index);
    return *columns_[size_t(index)];
}

TProfGridCol& TProfGrid::LayoutColumns(int index) const
{
    if (index < 0 || index >= int(layout_.size()))
        throw EListError::IndexOutOfBounds(index);
    return *layout_[size_t(index)];
}

int TProfGrid::ColWidths(int index) const
{
    if (index < 0 || index >= colCount_)
        throw EListError::IndexOutOfBounds(index);
    // This is the base width, which PushToBase sets to 0 for hidden columns, whereas
    // ColWidthOnScreen asks the column object.
    return BaseColWidth(index);
}

int TProfGrid::ColWidthOnScreen(int index) const
{
    if (index < 0 || index >= colCount_)
        throw EListError::IndexOutOfBounds(index);
    if (index >= int(columns_.size()))
        return BaseColWidth(index);
    const TProfGridCol& c = *columns_[size_t(index)];
    return c.Visible() ? c.Width() : 0;
}

int TProfGrid::RowHeights(int index) const
{
    if (index < 0 || index >= rowCount_)
        throw EListError::IndexOutOfBounds(index);
    return BaseRowHeight(index);
}

void TProfGrid::SetColWidths(int index, int width)
{
    if (index < 0 || index >= colCount_)
        throw EListError::IndexOutOfBounds(index);
    if (index >= int(base_.colWidths.size()))
        base_.colWidths.resize(size_t(index) + 1, base_.defaultColWidth);
    // A negative width is stored as 0. The change then goes on to the column objects.
    base_.colWidths[size_t(index)] = std::max(0, width);
    BaseGridChanged();
    ColWidthsChanged();
}

void TProfGrid::ColWidthsChanged()
{
    // Inside a bracket, including the one opened just below, this returns at once, so nested calls
    // do not run the sync again.
    if (updateCount_ > 0)
        return;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    for (int i = 0; i < colCount_ && i < int(columns_.size()) && i < int(base_.colWidths.size()); ++i) {
        TProfGridCol* c = columns_[size_t(i)];
        const int bw = base_.colWidths[size_t(i)];
        // Hidden columns are left alone: their base width is 0, but they keep their own width.
        if (c->Visible() && c->Width() != bw) {
            // The underlying grid already has the new width, so SetWidth
            // alone would not mark the column; its texts must wrap again.
            c->needsWrap_ = true;
            c->SetWidth(bw);
        }
    }
}

void TProfGrid::SetBaseRowHeight(int row, int height)
{
    // Rows past the end of the list are filled with the default height before the new one is
    // stored.
    if (row >= int(base_.rowHeights.size()))
        base_.rowHeights.resize(size_t(row) + 1, base_.defaultRowHeight);
    base_.rowHeights[size_t(row)] = height;
}

// ---------------------------------------------------------------------------
// Counts and fixed area

void TProfGrid::SetColCount(int value)
{
    // Counts under one and unchanged counts are ignored. The editor must close first; if it stays
    // open, a handler has kept it, and nothing changes. The other shape operations below follow
    // the same rule.
    if (value < 1 || value == colCount_)
        return;
    SetEditorMode(false);
    if (EditorMode())
        return;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // The fixed area shrinks so that at least one scrolling column remains, and the current cell
    // moves onto it.
    if (FixedCols() >= value)
        ApplyFixedCols(value - 1, true);
    // Deleting from the end keeps the indices of the columns still to be deleted unchanged; each
    // DeleteCol lowers colCount_ itself.
    for (int i = colCount_ - 1; i >= value; --i)
        DeleteCol(i);
    // Growing creates the new column objects before colCount_ takes the new value.
    while (int(columns_.size()) < value)
        NewColumn(int(columns_.size()));
    colCount_ = value;
    ClampState();
}

void TProfGrid::SetRowCount(int value)
{
    if (value < 1 || value == rowCount_)
        return;
    SetEditorMode(false);
    if (EditorMode())
        return;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // The fixed area never takes the whole grid and never ends inside a
    // merged cell.
    if (value <= FixedRows())
        ApplyFixedRows(SafeFixedRows(std::min(FixedRows(), value) - 1));
    if (value < rowCount_) {
        // The current row moves into what remains before the rows below it go.
        if (row_ >= value)
            SetRow(value - 1);
        // The fast cut is tried first. Otherwise rows go one at a time from the bottom, and seen
        // is reused as a scratch list.
        if (!dropRowsAtOnce(value)) {
            std::vector<TProfGridCell*> seen;
            for (int r = rowCount_ - 1; r >= value; --r)
                if (!deleteLastRow(seen))
                    DeleteRow(r);
        }
    }
    // The delete paths have already lowered rowCount_ step by step; this sets the final value.
    rowCount_ = value;
    ClampState();
}

// DeleteRow for the last row inside SetRowCount's bracket, with the editor
// closed: no cell below moves, so only the row's own cells are let go.
// False, having done nothing, when a column holds cells past the last row.
bool TProfGrid::deleteLastRow(std::vector<TProfGridCell*>& seen)
{
    const int r = rowCount_ - 1;
    // A single row is never dropped here, so DeleteRow handles it, which clears its texts.
    if (r < 1)
        return false;
    for (TProfGridCol* col : layout_)
        if (int(col->cells_.size()) > rowCount_)
            return false;
    seen.clear();
    for (TProfGridCol* col : layout_) {
        auto& s = col->cells_;
        // A column with no slot for the last row has nothing to drop.
        if (r >= int(s.size()))
            continue;
        TProfGridCell* c = s.back();
        s.pop_back();
        // A cell spread over several columns stands in each of their slots.
        if (std::find(seen.begin(), seen.end(), c) != seen.end())
            continue;
        seen.push_back(c);
        // A cell reaching up from an earlier row loses its last row and must wrap again. One that
        // began in this row is single-row and is freed below, once.
        if (c->topRow_ != c->bottomRow_) {
            --c->bottomRow_;
            c->needsWrap_ = true;
        }
    }
    // Those that were this row's alone.
    for (TProfGridCell* c : seen)
        if (c->topRow_ == r)
            delete c;
    rowGone();
    return true;
}

bool TProfGrid::dropRowsAtOnce(int value)
{
    // The fast cut needs the fixed rows to stay above the new end.
    if (value < 1 || FixedRows() > value - 1)
        return false;
    for (TProfGridCol* col : layout_) {
        const auto& s = col->cells_;
        if (int(s.size()) > rowCount_)
            return false;
        for (size_t r = size_t(value); r < s.size(); ++r) {
            const TProfGridCell* c = s[r];
            // A merged cell that crosses the cut would show in a slot at or past value with more
            // than one row. So this check also rules out cells reaching down from the kept rows.
            if (c->topRow_ != c->bottomRow_ || c->firstCol_ != c->lastCol_)
                return false;
        }
    }
    // What an earlier cut let go and the grid has not made again stays a
    // spare beside these.
    for (TProfGridCol* col : layout_) {
        auto& s = col->cells_;
        if (int(s.size()) > value) {
            releasedCells_.insert(releasedCells_.end(), s.begin() + value, s.end());
            s.resize(size_t(value));
        }
    }
    // SetRowCount sets the same count again afterwards.
    rowCount_ = value;
    // A few cells cost nothing to free; their blocks go back to the pool at
    // once. Many are kept to be made again, the rest freed after a paint.
    constexpr size_t kFreedLater = 1000;
    // Under 1000 cells are freed now. Larger cuts stay as spares for makeCell until the first
    // paint after the event loop is reached. Without an application object they are freed at once.
    if (releasedCells_.size() < kFreedLater)
        freeReleasedCells();
    else if (ReleaseAfterPaint* r = ReleaseAfterPaint::instance())
        r->wait(this);
    else
        freeReleasedCells();
    return true;
}

TProfGridCell* TProfGrid::makeCell(TProfGridCol* column, int row)
{
    // A spare cell's memory is reused: the old object is destroyed and a new one is built in
    // place. The block came from new, so a later delete still matches it.
    if (releasedCells_.empty())
        return new TProfGridCell(column, row);
    TProfGridCell* c = releasedCells_.back();
    releasedCells_.pop_back();
    // Made again in the same block, as a new cell is.
    c->~TProfGridCell();
    return ::new (static_cast<void*>(c)) TProfGridCell(column, row);
}

void TProfGrid::freeReleasedCells()
{
    for (TProfGridCell* c : releasedCells_)
        delete c;
    releasedCells_.clear();
    // shrink_to_fit gives back the list's own capacity too.
    releasedCells_.shrink_to_fit();
    if (ReleaseAfterPaint* r = ReleaseAfterPaint::instance())
        r->forget(this);
}

void ReleaseAfterPaint::release()
{
    // The filter comes off and the flags reset, so the next wait starts a fresh round.
    QCoreApplication::instance()->removeEventFilter(this);
    watching_ = false;
    queued_ = false;
    // The list is moved out first, because freeReleasedCells calls forget, which edits grids_.
    const std::vector<TProfGrid*> grids = std::move(grids_);
    grids_.clear();
    for (TProfGrid* g : grids)
        g->freeReleasedCells();
}

// The count and the state after a row's cells have gone.
void TProfGrid::rowGone()
{
    --rowCount_;
    // When the last scrolling row is gone, the fixed area shrinks to leave one, moved up to a cell
    // edge.
    if (FixedRows() > rowCount_ - 1)
        ApplyFixedRows(SafeFixedRows(rowCount_ - 1));
    ClampState();
}

int TProfGrid::SafeFixedRows(int value)
{
    // The boundary moves up until no cell straddles it. For example, value 3 with a cell over rows
    // 2..4 gives 2; if another cell covers rows 1..2, the next pass gives 1. The loop ends at 0 or
    // after a pass with no change.
    int v = Clamp(value, 0, std::max(0, rowCount_ - 1));
    bool changed = true;
    while (v > 0 && changed) {
        changed = false;
        for (TProfGridCol* c : layout_) {
            const TProfGridCell* cell = c->Slot(v);
            if (cell && cell->TopRow() < v) {
                v = cell->TopRow();
                changed = true;
                break;
            }
        }
    }
    return v;
}

void TProfGrid::SetFixedRows(int value)
{
    // A value that leaves no scrolling row is ignored. Unlike SafeFixedRows, a value that would
    // cut a merged cell is refused, not moved.
    if (value == FixedRows() || value < 0 || value > rowCount_ - 1)
        return;
    // The fixed area may only end where every column has a cell edge.
    if (value > 0)
        for (TProfGridCol* c : layout_) {
            const TProfGridCell* cell = c->Slot(value);
            if (cell && cell->TopRow() != value)
                return;
        }
    ApplyFixedRows(value);
}

void TProfGrid::ApplyFixedRows(int value)
{
    const int old = base_.fixedRows;
    if (value == old)
        return;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // A current row inside the new fixed area moves out of it. Before the window exists, this goes
    // straight through SelectCell; afterwards through SetRow, unless fixed rows may be selected.
    if (row_ < value) {
        if (!windowHandleCreated_)
            SelectCell(col_, value);
        else if (!options_.Has(pgoSelectFixedRows))
            SetRow(value);
    }
    // Rows leaving the fixed area take back their column's colour, but only in scrolling columns
    // by layout position. Rows joining it take the fixed colour in every column.
    for (int r = value; r < old && r < rowCount_; ++r)
        for (int p = FixedCols(); p < int(layout_.size()); ++p)
            layout_[size_t(p)]->CellAt(r).SetColor(layout_[size_t(p)]->Color());
    for (int r = old; r < value && r < rowCount_; ++r)
        for (int c = 0; c < colCount_; ++c)
            Cell(c, r).SetColor(fixedColor_);
    base_.fixedRows = value;
    // The first visible row and the base current row stay inside the scrolling area.
    base_.topRow = std::max(base_.topRow, value);
    base_.row = std::max(base_.row, value);
    BaseGridChanged();
}

void TProfGrid::SetFixedCols(int value)
{
    if (value == FixedCols() || value < 0 || value > colCount_ - 1)
        return;
    // A cell in the last new fixed column that reaches into column value would be cut by the
    // boundary, so the change is refused.
    if (value > 0) {
        const TProfGridCol& c = Columns(value - 1);
        for (const TProfGridCell* cell : c.cells_)
            if (cell->RightVisibleCol() >= value)
                return;
    }
    ApplyFixedCols(value, true);
}

void TProfGrid::ApplyFixedCols(int value, bool moveCurrent)
{
    const int old = base_.fixedCols;
    if (value == old)
        return;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // Colours follow layout positions: positions leaving the fixed area get the grid colour, those
    // joining it get the fixed colour.
    for (int p = value; p < old && p < int(layout_.size()); ++p)
        layout_[size_t(p)]->SetColor(color_);
    for (int p = old; p < value && p < int(layout_.size()); ++p)
        layout_[size_t(p)]->SetColor(fixedColor_);
    base_.fixedCols = value;
    base_.leftCol = std::max(base_.leftCol, value);
    base_.col = std::max(base_.col, value);
    BaseGridChanged();
    // The current cell moves to the first scrolling column; SetCol ignores the call when it is
    // already there.
    if (moveCurrent && FixedCols() < colCount_)
        SetCol(FixedCols());
}

// ---------------------------------------------------------------------------
// Current cell and scrolling

void TProfGrid::SetCol(int value)
{
    SetEditorMode(false);
    if (EditorMode())
        return;
    // The row is kept. Out-of-range and unchanged columns are ignored.
    if (value != col_ && value >= 0 && value < colCount_)
        SelectCell(value, std::min(row_, rowCount_ - 1));
}

void TProfGrid::SetRow(int value)
{
    SetEditorMode(false);
    if (EditorMode())
        return;
    if (value != row_ && value >= 0 && value < rowCount_)
        SelectCell(std::min(col_, colCount_ - 1), value);
}

void TProfGrid::SetTopRow(int value)
{
    // The top row must be a scrolling row inside the grid; other values are ignored.
    if (value == base_.topRow || value < FixedRows() || value > rowCount_ - 1)
        return;
    base_.topRow = value;
    NotifyTopLeft();
}

void TProfGrid::SetLeftCol(int value)
{
    if (value == base_.leftCol || value < FixedCols() || value > colCount_ - 1)
        return;
    base_.leftCol = value;
    NotifyTopLeft();
}

int TProfGrid::ColLeft(int ACol) const
{
    // The x position is relative to the client area. A scrolling column left of LeftCol gets a
    // negative x. With one fixed column 50 wide, LeftCol 3 and columns 1 and 2 each 60 wide,
    // ColLeft(3) is 50 and ColLeft(1) is 50 - 120 = -70.
    int x = 0;
    if (ACol >= FixedCols()) {
        for (int c = 0; c < FixedCols(); ++c)
            x += BaseColWidth(c);
        for (int c = LeftCol(); c < ACol; ++c)
            x += BaseColWidth(c);
        for (int c = ACol; c < LeftCol(); ++c)
            x -= BaseColWidth(c);
    } else {
        for (int c = 0; c < ACol; ++c)
            x += BaseColWidth(c);
    }
    return x;
}

int TProfGrid::RowTop(int ARow) const
{
    // The same walk as ColLeft, with rows and TopRow.
    int y = 0;
    if (ARow >= FixedRows()) {
        for (int r = 0; r < FixedRows(); ++r)
            y += BaseRowHeight(r);
        for (int r = TopRow(); r < ARow; ++r)
            y += BaseRowHeight(r);
        for (int r = ARow; r < TopRow(); ++r)
            y -= BaseRowHeight(r);
    } else {
        for (int r = 0; r < ARow; ++r)
            y += BaseRowHeight(r);
    }
    return y;
}

namespace {
// How many whole columns (or rows) from first fit in client beside the fixed
// ones; with no client size yet, all from first on.
template <class Size>
int visibleCount(int client, int fixed, int first, int count, Size size)
{
    // Before a client size is known, everything from first on counts as visible.
    if (client <= 0)
        return std::max(0, count - first);
    int avail = client;
    for (int i = 0; i < fixed; ++i)
        avail -= size(i);
    int n = 0;
    for (int i = first; i < count; ++i) {
        avail -= size(i);
        if (avail < 0)
            break;
        ++n;
    }
    return n;
}
} // namespace

int TProfGrid::VisibleColCount() const
{
    return visibleCount(clientWidth_, FixedCols(), LeftCol(), colCount_, [this](int c) { return BaseColWidth(c); });
}

int TProfGrid::VisibleRowCount() const
{
    return visibleCount(clientHeight_, FixedRows(), TopRow(), rowCount_, [this](int r) { return BaseRowHeight(r); });
}

void TProfGrid::SetClientSize(int width, int height)
{
    // Negative sizes are stored as 0, which visibleCount reads as no size yet.
    clientWidth_ = std::max(0, width);
    clientHeight_ = std::max(0, height);
}

void TProfGrid::ScrollIntoView(int ACol, int ARow)
{
    // A line above the view is jumped to. A line below is reached one step at a time until it
    // falls within the visible count. std::max(1, ...) ends the loop even when no whole line fits.
    if (ARow >= FixedRows()) {
        if (ARow < TopRow())
            SetTopRow(ARow);
        else
            while (TopRow() < ARow && ARow >= TopRow() + std::max(1, VisibleRowCount()))
                SetTopRow(TopRow() + 1);
    }
    if (ACol >= FixedCols()) {
        if (ACol < LeftCol())
            SetLeftCol(ACol);
        else
            while (LeftCol() < ACol && ACol >= LeftCol() + std::max(1, VisibleColCount()))
                SetLeftCol(LeftCol() + 1);
    }
}

void TProfGrid::MoveBaseCurrent(int ACol, int ARow)
{
    // The base grid takes the current position as given, then scrolls to it.
    base_.col = ACol;
    base_.row = ARow;
    ScrollIntoView(ACol, ARow);
    BaseGridChanged();
}

bool TProfGrid::SelectCell(int ACol, int ARow)
{
    // Ignored requests return true: fixed cells that may not be selected, negative indices, and
    // calls made while this method is scrolling. False means beyond the grid, vetoed, or shape
    // changed by the handler.
    const bool result = true;
    if (!options_.Has(pgoSelectFixedCols) && ACol < FixedCols())
        return result;
    if (!options_.Has(pgoSelectFixedRows) && ARow < FixedRows())
        return result;
    if (ACol < 0 || ARow < 0 || selecting_)
        return result;
    if (ACol >= colCount_ || ARow >= rowCount_)
        return false;
    if (options_.Has(pgoRowSelect))
        ACol = options_.Has(pgoSelectFixedCols) ? 0 : FixedCols();

    // The stored indices are clamped first, so Cell(col_, row_) below cannot go out of bounds.
    ClampState();
    prevCol_ = col_;
    prevRow_ = row_;
    int left = 0, top = 0;
    // Scrolling steps are muted. The guard fires one TopLeftChanged at the end, only if the
    // top-left moved.
    NoteTopLeft(left, top);
    ++topLeftMuted_;
    ScopeExit unmute([&] {
        --topLeftMuted_;
        FireTopLeftIfMoved(left, top);
    });

    TProfGridCell* target = &Cell(ACol, ARow);
    // The same column with the same cell object, such as another row of a merged cell, is no move.
    // The selection collapses onto the current cell and the base grid is re-synced. row_ is kept,
    // and the handler's veto has no effect.
    if (&Cell(col_, row_) == target && ACol == col_) {
        selection_.BeginUpdate();
        selection_.left_ = selection_.right_ = col_;
        selection_.top_ = selection_.bottom_ = row_;
        selection_.EndUpdate();
        if (updateCount_ > 0)
            return result;
        // The base grid never sits in the fixed area, and a merged cell is shown from its leftmost
        // visible column.
        const int bc = ACol < FixedCols() ? FixedCols() : target->LeftVisibleCol();
        const int br = ARow < FixedRows() ? FixedRows() : ARow;
        selecting_ = true;
        MoveBaseCurrent(bc, br);
        selecting_ = false;
        bool can = true;
        if (OnSelectCell)
            OnSelectCell(*this, ACol, ARow, can);
        if (OnClick)
            OnClick(*this);
        return true;
    }

    // Moving to another cell needs the editor closed; if a handler keeps it open, nothing moves.
    SetEditorMode(false);
    if (EditorMode())
        return result;
    bool can = true;
    if (OnSelectCell)
        OnSelectCell(*this, ACol, ARow, can);
    // On a veto, an always-shown editor reopens on the unchanged cell.
    if (!can) {
        if (options_.Has(pgoAlwaysShowEditor))
            SetEditorMode(true);
        return false;
    }
    // The handler may have changed the grid's shape.
    if (ACol >= colCount_ || ARow >= rowCount_)
        return false;
    target = &Cell(ACol, ARow);
    col_ = ACol;
    row_ = ARow;
    // Inside a bracket the base grid and the scrolling are left alone; only col_ and row_ change.
    if (updateCount_ == 0) {
        int tc;
        if (col_ < FixedCols())
            tc = FixedCols();
        else if (col_ == base_.col)
            tc = col_;
        else
            tc = target->LeftVisibleCol();
        int tr = ARow;
        // A merged cell that ends at the last row is scrolled in whole.
        if (base_.row != row_ && TopRow() != row_ && target->BottomRow() == rowCount_ - 1)
            tr = rowCount_ - 1;
        if (ARow < FixedRows())
            tr = FixedRows();
        selecting_ = true;
        MoveBaseCurrent(tc, tr);
        selecting_ = false;
        // The view scrolls one row at a time until the cell's bottom row shows or its top row
        // reaches the top. The loop stops when SetTopRow refuses a move.
        while (target->TopRow() > TopRow() && target->BottomRow() >= TopRow() + VisibleRowCount()) {
            const int before = TopRow();
            SetTopRow(before + 1);
            if (TopRow() == before)
                break;
        }
    }
    // During a range selection, the caller keeps the anchor and the selection rectangle.
    if (!rangeSelecting_) {
        anchorCol_ = col_;
        anchorRow_ = row_;
        selection_.BeginUpdate();
        selection_.left_ = selection_.right_ = col_;
        selection_.top_ = selection_.bottom_ = row_;
        selection_.EndUpdate();
        if (options_.Has(pgoAlwaysShowEditor))
            SetEditorMode(true);
    }
    if (OnClick)
        OnClick(*this);
    return true;
}

// ---------------------------------------------------------------------------
// Shape operations

bool TProfGrid::InsertCol(int index)
{
    if (index < 0)
        return false;
    SetEditorMode(false);
    if (EditorMode())
        return false;
    // An index past the end appends the column.
    index = std::min(index, colCount_);
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });

    const bool becomesFixed = index < FixedCols();
    // After the insertion, restoreCol still names the column that was current, shifted when the
    // new one goes at or before it.
    const int restoreCol = col_ + (index <= col_ ? 1 : 0);

    TProfGridCol* nc = NewColumn(index);
    nc->needsWrap_ = true;
    const int pos = nc->LayoutIndex();
    const int n = int(layout_.size());
    TProfGridCol* next = pos + 1 < n ? layout_[size_t(pos + 1)] : nullptr;
    TProfGridCol* prev = pos > 0 ? layout_[size_t(pos - 1)] : nullptr;
    // The new column copies the row partition of the column after it in layout order. Rows that
    // one cell of next covers share one new cell. A cell of prev whose last column lies past pos
    // spans the insertion point and takes the new column in as well.
    if (next) {
        nc->groupLevel_ = next->groupLevel_;
        // The new column takes the row partition of the column after it,
        // and joins the cells merged across the place where it goes.
        for (int r = 0; r < next->SlotCount(); ++r) {
            TProfGridCell* nr = next->cells_[size_t(r)];
            TProfGridCell* obj;
            // A further row of the same cell of next reuses the new column's entry for the row
            // above.
            if (r > 0 && nr == next->cells_[size_t(r - 1)]) {
                obj = nc->cells_[size_t(r - 1)];
            } else {
                TProfGridCell* pc = prev ? prev->Slot(r) : nullptr;
                if (pc && pc->lastCol_->LayoutIndex() > pos)
                    obj = pc;
                else
                    obj = makeCell(nc, r);
                obj->bottomRow_ = nr->bottomRow_;
            }
            nc->cells_.push_back(obj);
        }
    }
    ++colCount_;
    // Appended after every other column, prev calls RaiseGroupLevel once for each distinct cell
    // over several rows. It walks a copy of the slots, so changes to prev's own list do not
    // disturb the walk.
    if (!next && prev) {
        TProfGridCell* last = nullptr;
        const std::vector<TProfGridCell*> slotCopy = prev->cells_;
        for (TProfGridCell* c : slotCopy) {
            if (c == last)
                continue;
            last = c;
            if (c->TopRow() != c->BottomRow())
                prev->RaiseGroupLevel();
        }
    }
    if (becomesFixed)
        base_.fixedCols = std::min(base_.fixedCols + 1, colCount_ - 1);
    // Clamping before SetCol gives it a valid state to start from; clamping after covers what the
    // move changed.
    ClampState();
    SetCol(std::min(restoreCol, colCount_ - 1));
    ClampState();
    return true;
}

bool TProfGrid::DeleteCol(int index)
{
    SetEditorMode(false);
    if (EditorMode())
        return false;
    // The last remaining column is never deleted.
    if (index < 0 || index >= colCount_ || colCount_ <= 1)
        return false;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });

    // Columns right of the deleted one shift left. Deleting while the current cell is on the last
    // column leaves it on the new last column.
    int newCol = index < col_ ? col_ - 1 : col_;
    if (col_ == colCount_ - 1)
        newCol = colCount_ - 2;
    newCol = std::max(0, newCol);
    // The fixed area shrinks when a fixed column goes, or when the last column is also the first
    // scrolling one. With three columns and two fixed, deleting column 2 leaves one fixed column
    // and one scrolling.
    const bool dropFixed = index < FixedCols() || (index == colCount_ - 1 && index == FixedCols());
    if (col_ == colCount_ - 1) {
        SetCol(col_ - 1);
        // With the editor always shown the move opens it again, on a column
        // the deletion is about to shift or free: it waits for the new
        // current cell.
        SetEditorMode(false);
        if (EditorMode())
            return false;
    }

    TProfGridCol* d = columns_[size_t(index)];
    const int p = d->LayoutIndex();
    const int n = int(layout_.size());
    // Each merged cell is visited once, at its top row. If it began or ended at d, it is pointed
    // at d's layout neighbour so it no longer names the freed column.
    for (int r = 0; r < d->SlotCount(); ++r) {
        TProfGridCell* c = d->cells_[size_t(r)];
        if (c->topRow_ != r || c->firstCol_ == c->lastCol_)
            continue;
        if (c->firstCol_ == d && p + 1 < n)
            c->firstCol_ = layout_[size_t(p + 1)];
        else if (c->lastCol_ == d && p > 0)
            c->lastCol_ = layout_[size_t(p - 1)];
    }
    // The column before d drops a group level when it stood above d and d closed the group,
    // because d was last or the next column is lower.
    if (p > 0) {
        TProfGridCol* before = layout_[size_t(p - 1)];
        if (before->groupLevel_ > d->groupLevel_
            && (p == n - 1 || layout_[size_t(p + 1)]->groupLevel_ < d->groupLevel_))
            before->LowerGroupLevel();
    }
    // The layout position is taken while d is still in columns_.
    layout_.erase(layout_.begin() + d->LayoutIndex());
    columns_.erase(columns_.begin() + index);
    delete d;
    --colCount_;
    // The column before now stands beside another one, which it can group
    // only when it is made of whole cells of it.
    if (p > 0 && p < colCount_)
        while (layout_[size_t(p - 1)]->groupLevel_ > 0 && !MadeOfWholeCells(p - 1))
            layout_[size_t(p - 1)]->LowerGroupLevel();
    if (dropFixed && base_.fixedCols > 0)
        --base_.fixedCols;
    ClampState();
    SelectCell(std::min(newCol, colCount_ - 1), row_);
    ClampState();
    return true;
}

bool TProfGrid::InsertRow(int ACol, int ARow, bool after)
{
    if (ACol < 0 || ACol >= colCount_ || ARow < 0 || ARow >= rowCount_)
        return false;
    SetEditorMode(false);
    if (EditorMode())
        return false;
    TProfGridCell& anchor = Cell(ACol, ARow);
    // The new row goes above the anchor cell's top row or below its bottom row, so a merged anchor
    // is never split. For an anchor over rows 3..5, after gives 6 and before gives 3.
    const int r0 = after ? anchor.BottomRow() : anchor.TopRow();
    const int n = after ? r0 + 1 : r0;
    // The anchor column's group level decides, group by group, whether cells extend or new ones
    // are made.
    const int level = columns_[size_t(ACol)]->groupLevel_;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // The count rises first, so slots made for the new row are inside the grid.
    ++rowCount_;

    // Every object is moved or extended once, even when several columns
    // hold it.
    std::unordered_set<TProfGridCell*> done;
    // A short column is padded with fresh cells up to n. A cell above that also fills slot n spans
    // the new place and grows. Otherwise the given coarser cell grows, or a new cell fills the
    // slot.
    auto insertSlot = [&](TProfGridCol* col, TProfGridCell* extend) {
        auto& s = col->cells_;
        while (int(s.size()) < n)
            s.push_back(makeCell(col, int(s.size())));
        TProfGridCell* above = n > 0 ? s[size_t(n - 1)] : nullptr;
        const bool spans = above && n < int(s.size()) && s[size_t(n)] == above;
        TProfGridCell* obj;
        if (spans)
            obj = above; // a cell across the new row's place grows
        else if (extend)
            obj = extend; // a coarser group's cell takes the new row
        else
            obj = makeCell(col, n);
        for (int r = n; r < int(s.size()); ++r) {
            TProfGridCell* c = s[size_t(r)];
            // Cells below move down by one row, each object once through done. A cell starting
            // above n only grows, and does not move.
            if (c != obj && c->topRow_ >= n && done.insert(c).second) {
                ++c->topRow_;
                ++c->bottomRow_;
            }
        }
        if ((spans || extend) && done.insert(obj).second)
            ++obj->bottomRow_;
        s.insert(s.begin() + n, obj);
    };

    int pos = 0;
    const int cols = int(layout_.size());
    // The layout is walked in groups given by the cell at r0, each group running through that
    // cell's last column. A group whose last column is at or below the anchor's level gets new
    // cells. A higher group stretches its existing cell over the new row.
    while (pos < cols) {
        TProfGridCell* c = &layout_[size_t(pos)]->CellAt(r0);
        const int last = std::max(pos, c->lastCol_->LayoutIndex());
        const bool finer = level >= c->lastCol_->groupLevel_;
        // The group's cell at the anchor row before anything moves.
        for (int q = pos; q <= last; ++q)
            insertSlot(layout_[size_t(q)], finer ? nullptr : c);
        pos = last + 1;
    }
    ClampState();
    SelectCell(ACol, n);
    ClampState();
    return true;
}

bool TProfGrid::DeleteRow(int ARow)
{
    if (ARow < 0 || ARow >= rowCount_)
        return false;
    SetEditorMode(false);
    if (EditorMode())
        return false;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // The only row is never removed; its texts are cleared instead.
    if (rowCount_ == 1) {
        for (int c = 0; c < colCount_; ++c)
            Cell(c, 0).SetText(QString());
        return true;
    }
    std::unordered_set<TProfGridCell*> done;
    std::vector<TProfGridCell*> toFree;
    for (TProfGridCol* col : layout_) {
        auto& s = col->cells_;
        // A column with no slot for the row has nothing to drop.
        if (ARow >= int(s.size()))
            continue;
        TProfGridCell* c = s[size_t(ARow)];
        for (int r = ARow + 1; r < int(s.size()); ++r) {
            TProfGridCell* x = s[size_t(r)];
            if (x != c && done.insert(x).second) {
                --x->topRow_;
                --x->bottomRow_;
            }
        }
        // A merged cell loses a row and must wrap again. A single-row cell is freed after the
        // loop, because one spread over several columns still stands in their slots until each has
        // dropped it.
        if (done.insert(c).second) {
            if (c->topRow_ != c->bottomRow_) {
                --c->bottomRow_;
                c->needsWrap_ = true;
            } else {
                toFree.push_back(c);
            }
        }
        s.erase(s.begin() + ARow);
    }
    for (TProfGridCell* c : toFree)
        delete c;
    rowGone();
    return true;
}

namespace {

// Moves the element at from to to, the ones between closing up.
template <class V>
void MoveElement(V& v, int from, int to)
{
    // Out-of-range moves are ignored. For example, [a, b, c, d] with from 0 and to 2 becomes [b,
    // c, a, d].
    if (std::max(from, to) >= int(v.size()))
        return;
    if (from < to)
        std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
        std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
}

// Where an index goes when the element at from moves to to.
int MovedIndex(int i, int from, int to)
{
    // For a move from 1 to 3: 1 becomes 3, 2 becomes 1, 3 becomes 2, and 0 stays 0.
    if (i == from)
        return to;
    if (from < to && i > from && i <= to)
        return i - 1;
    if (to < from && i >= to && i < from)
        return i + 1;
    return i;
}

} // namespace

void TProfGrid::FollowMove(bool columns, int from, int to)
{
    int& cur = columns ? col_ : row_;
    int& anchor = columns ? anchorCol_ : anchorRow_;
    int& prev = columns ? prevCol_ : prevRow_;
    cur = MovedIndex(cur, from, to);
    anchor = MovedIndex(anchor, from, to);
    prev = MovedIndex(prev, from, to);
    // The selection collapses onto the moved current cell; the fields are set directly, without an
    // Update.
    selection_.left_ = selection_.right_ = col_;
    selection_.top_ = selection_.bottom_ = row_;
    int& base = columns ? base_.col : base_.row;
    base = MovedIndex(base, from, to);
}

bool TProfGrid::CanMove(int from, int to, int count, int fixed)
{
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return false;
    // A line may not cross between the fixed and the scrolling area.
    if ((from < fixed) != (to < fixed))
        return false;
    SetEditorMode(false);
    return !EditorMode();
}

bool TProfGrid::MoveColumn(int from, int to)
{
    if (!CanMove(from, to, colCount_, FixedCols()))
        return false;
    const int lo = std::min(from, to), hi = std::max(from, to);
    // Whole columns in layout order, none inside a cell merged over
    // columns, none grouping or grouped.
    for (int i = std::max(0, lo - 1); i <= hi; ++i)
        if (columns_[size_t(i)] != layout_[size_t(i)] || columns_[size_t(i)]->groupLevel_ > 0)
            return false;
    for (int i = lo; i <= hi; ++i)
        for (const TProfGridCell* c : columns_[size_t(i)]->cells_)
            if (c->firstCol_ != c->lastCol_)
                return false;
    {
        BeginUpdate();
        ScopeExit end([this] { EndUpdate(); });
        // The column objects, the layout and the base widths rotate alike, so index and layout
        // order stay the same. The event fires after the bracket has closed.
        MoveElement(columns_, from, to);
        MoveElement(layout_, from, to);
        MoveElement(base_.colWidths, from, to);
        FollowMove(true, from, to);
    }
    if (OnColumnMoved)
        OnColumnMoved(*this, from, to);
    return true;
}

bool TProfGrid::MoveRow(int from, int to)
{
    if (!CanMove(from, to, rowCount_, FixedRows()))
        return false;
    const int lo = std::min(from, to), hi = std::max(from, to);
    // No cell merged over rows among the moved ones.
    for (const TProfGridCol* col : layout_)
        for (int r = lo; r <= hi && r < col->SlotCount(); ++r)
            if (col->cells_[size_t(r)]->topRow_ != col->cells_[size_t(r)]->bottomRow_)
                return false;
    {
        BeginUpdate();
        ScopeExit end([this] { EndUpdate(); });
        for (TProfGridCol* col : layout_) {
            // A column whose slots all lie above lo has nothing to move.
            if (col->SlotCount() <= lo)
                continue;
            // CellAt is called only for its effect: the column gets slots up to hi before they are
            // rotated.
            col->CellAt(hi);
            MoveElement(col->cells_, from, to);
            // All moved cells are single-row, so each row number becomes its new slot index.
            for (int r = lo; r <= hi; ++r)
                col->cells_[size_t(r)]->topRow_ = col->cells_[size_t(r)]->bottomRow_ = r;
        }
        MoveElement(base_.rowHeights, from, to);
        FollowMove(false, from, to);
    }
    if (OnRowMoved)
        OnRowMoved(*this, from, to);
    return true;
}

std::pair<int, int> TProfGrid::CellRows(int p, int r) const
{
    const TProfGridCell* c = layout_[size_t(p)]->Slot(r);
    // A slot not yet created stands for a fresh single cell on row r.
    return c ? std::make_pair(c->topRow_, c->bottomRow_) : std::make_pair(r, r);
}

bool TProfGrid::MadeOfWholeCells(int p, int r1, int r2,
                                 const std::function<std::pair<int, int>(int, int)>& rowsOf) const
{
    if (p + 1 >= int(layout_.size()))
        return true;
    for (int r = r1; r <= r2; ++r) {
        const auto a = rowsOf(p, r);
        const auto b = rowsOf(p + 1, r);
        // Each cell edge of column p must also be an edge in column p+1, so p's cells are unions
        // of p+1's cells. With p holding rows 2..3 and p+1 holding 2..2 and 3..3, the check
        // passes; the reverse fails at row 2.
        if ((a.first == r && b.first != r) || (a.second == r && b.second != r))
            return false;
    }
    return true;
}

bool TProfGrid::MadeOfWholeCells(int p) const
{
    return MadeOfWholeCells(p, 0, rowCount_ - 1, [this](int q, int r) { return CellRows(q, r); });
}

bool TProfGrid::MergeCells(int ACol1, int ARow1, int ACol2, int ARow2)
{
    if (ACol1 < 0 || ACol1 >= colCount_ || ACol2 < 0 || ACol2 >= colCount_ || ARow1 < 0 || ARow1 >= rowCount_
        || ARow2 < 0 || ARow2 >= rowCount_)
        return false;
    SetEditorMode(false);
    if (EditorMode())
        return false;
    int p1 = columns_[size_t(ACol1)]->LayoutIndex();
    int p2 = columns_[size_t(ACol2)]->LayoutIndex();
    if (p1 > p2)
        std::swap(p1, p2);
    const int r1 = std::min(ARow1, ARow2);
    const int r2 = std::max(ARow1, ARow2);
    // The edge of the fixed area never runs through a cell.
    if ((r1 < FixedRows() && r2 >= FixedRows()) || (p1 < FixedCols() && p2 >= FixedCols()))
        return false;
    // A cell that is only partly inside the rectangle would be split by the merge, so the merge is
    // refused.
    for (int p = p1; p <= p2; ++p)
        for (int r = r1; r <= r2; ++r) {
            const TProfGridCell& c = layout_[size_t(p)]->CellAt(r);
            if (c.TopRow() < r1 || c.BottomRow() > r2 || c.FirstCol()->LayoutIndex() < p1
                || c.LastCol()->LayoutIndex() > p2)
                return false;
        }
    // A grouping column stays made of whole cells of the column after it,
    // or rows inserted into the group later would split cells.
    auto merged = [&](int p, int r) {
        // merged gives the rows each slot would have after the merge, so the grouping check tests
        // the future layout.
        return p >= p1 && p <= p2 && r >= r1 && r <= r2 ? std::make_pair(r1, r2) : CellRows(p, r);
    };
    // The check covers the column before the rectangle through its last column; the final layout
    // column has no neighbour to match.
    for (int p = std::max(0, p1 - 1); p <= std::min(p2, colCount_ - 2); ++p)
        if (layout_[size_t(p)]->groupLevel_ > 0 && !MadeOfWholeCells(p, 0, rowCount_ - 1, merged))
            return false;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    // The top-left cell is kept and the others are freed once. They lie wholly inside the
    // rectangle, so no slot outside still points at them.
    TProfGridCell* keep = &layout_[size_t(p1)]->CellAt(r1);
    std::unordered_set<TProfGridCell*> others;
    for (int p = p1; p <= p2; ++p)
        for (int r = r1; r <= r2; ++r) {
            TProfGridCell*& slot = layout_[size_t(p)]->cells_[size_t(r)];
            if (slot != keep)
                others.insert(slot);
            slot = keep;
        }
    for (TProfGridCell* c : others)
        delete c;
    keep->topRow_ = r1;
    keep->bottomRow_ = r2;
    keep->firstCol_ = layout_[size_t(p1)];
    keep->lastCol_ = layout_[size_t(p2)];
    keep->needsWrap_ = true;
    ClampState();
    return true;
}

// ---------------------------------------------------------------------------
// Row heights

void TProfGrid::RecalcRowHeight(int ARow)
{
    // Inside a bracket, or while measuring, this does nothing; the full recalculation comes later.
    if (rowHeightsDeferred_)
        return;
    if (ARow < 0 || ARow >= rowCount_ || colCount_ <= 0)
        return;
    if (recalcSingleCellRow(ARow))
        return;
    // The flag stops measuring from calling back here. The guard clears it if measuring throws,
    // and done skips the guard on a normal exit.
    rowHeightsDeferred_ = true;
    bool done = false;
    ScopeExit clear([this, &done] {
        if (!done)
            rowHeightsDeferred_ = false;
    });

    // A slot not created yet stands for a fresh single cell, which is
    // DefaultRowHeight high; the calculation creates no cells.
    auto slot = [this](int col, int row) -> TProfGridCell* {
        return col < int(columns_.size()) ? columns_[size_t(col)]->Slot(row) : nullptr;
    };
    // The band covers every row that a cell touching ARow reaches.
    int first = ARow, last = ARow;
    for (int i = 0; i < colCount_; ++i)
        if (const TProfGridCell* c = slot(i, ARow)) {
            first = std::min(first, c->TopRow());
            last = std::max(last, c->BottomRow());
        }
    QVarLengthArray<int, 8> h(last - first + 1, 0);
    bool merged = false;
    for (int r = first; r <= last; ++r)
        for (int i = 0; i < colCount_; ++i) {
            TProfGridCell* c = slot(i, r);
            const bool single = c && c->TopRow() == r && c->BottomRow() == r;
            if (c && !single)
                merged = true;
            // Single cells set their row's height directly. Uncreated slots count as the default
            // height, and merged cells add nothing until the passes below.
            const int ch = !c ? base_.defaultRowHeight : (single ? c->CalcHeight() : 0);
            h[r - first] = std::max(h[r - first], ch);
        }
    // Merged cells: the smallest shortfall first, added to the cell's
    // bottom row, until every cell fits. A band of single cells has none:
    // each row is already as high as its highest cell.
    const int maxPasses = merged ? (last - first + 1) * colCount_ + 1 : 0;
    // Each pass has at most one winner, so one pass per slot in the band plus one is enough.
    for (int pass = 0; pass < maxPasses; ++pass) {
        TProfGridCell* winner = nullptr;
        int best = 0;
        for (int i = 0; i < colCount_; ++i) {
            int r = first;
            while (r <= last) {
                TProfGridCell* c = slot(i, r);
                if (!c) {
                    ++r;
                    continue;
                }
                // A cell that reaches past the band stops the walk down that column, so only cells
                // wholly inside the band are fitted.
                if (c->BottomRow() > last)
                    break;
                int sum = 0;
                for (int rr = std::max(c->TopRow(), first); rr <= c->BottomRow(); ++rr)
                    sum += h[rr - first];
                const int d = c->CalcHeight() - sum;
                if (d > 0 && (!winner || d < best)) {
                    best = d;
                    winner = c;
                }
                if (c->BottomRow() >= last)
                    break;
                r = c->BottomRow() + 1;
            }
        }
        if (!winner)
            break;
        // For example, rows 4 and 5 at 20 each with a cell over 4..5 that needs 50 fall 10 short,
        // so row 5 becomes 30.
        h[winner->BottomRow() - first] += best;
    }
    bool changed = false;
    for (int r = first; r <= last; ++r)
        if (BaseRowHeight(r) != h[r - first] || r >= int(base_.rowHeights.size())) {
            SetBaseRowHeight(r, h[r - first]);
            changed = true;
        }
    // The flag is cleared before the events, so a handler can recalculate.
    rowHeightsDeferred_ = false;
    done = true;
    if (changed) {
        BaseGridChanged();
        if (OnRowResized)
            OnRowResized(*this, ARow);
    }
}

bool TProfGrid::recalcSingleCellRow(int ARow)
{
    // A row whose cells are all its own (no merged cell reaches into it, as
    // in most grids): its height is that of its highest cell, found in one
    // pass without the bookkeeping of merged rows.
    int height = 0;
    for (int i = 0; i < colCount_; ++i) {
        const TProfGridCell* c = i < int(columns_.size()) ? columns_[size_t(i)]->Slot(ARow) : nullptr;
        // Any merged cell sends the row to the band calculation.
        if (c && (c->TopRow() != ARow || c->BottomRow() != ARow))
            return false;
        height = std::max(height, c ? 0 : base_.defaultRowHeight);
    }
    // Measuring starts nothing that recalculates again. (A try block, not
    // a scope guard: it costs nothing on the way through, row after row.)
    rowHeightsDeferred_ = true;
    try {
        for (int i = 0; i < colCount_ && i < int(columns_.size()); ++i)
            if (TProfGridCell* c = columns_[size_t(i)]->Slot(ARow))
                height = std::max(height, c->CalcHeight());
    } catch (...) {
        rowHeightsDeferred_ = false;
        throw;
    }
    rowHeightsDeferred_ = false;
    // Nothing changes and no event fires when the stored height already matches.
    if (BaseRowHeight(ARow) == height && ARow < int(base_.rowHeights.size()))
        return true;
    SetBaseRowHeight(ARow, height);
    BaseGridChanged();
    if (OnRowResized)
        OnRowResized(*this, ARow);
    return true;
}

int TProfGrid::lineHeight(const TFont& font) const
{
    const ITextMeasurer& m = Measurer();
    LineHeightMemo& memo = lineHeightMemo_;
    // Outside a RecalcRowHeights pass, every call measures.
    if (!memo.on)
        return m.TextHeight(font, QStringLiteral("A"));
    // The name compared in place first: cells copy their font from one.
    const bool same = memo.held && memo.measurer == &m && memo.font.Height == font.Height
                      && memo.font.Style == font.Style && memo.font.Pitch == font.Pitch
                      && memo.font.Color == font.Color && memo.font.Charset == font.Charset
                      && (memo.font.Name.constData() == font.Name.constData()
                              ? memo.font.Name.size() == font.Name.size()
                              : memo.font.Name == font.Name);
    if (!same) {
        // The memo keeps the height of "A" for the last font and measurer seen.
        memo.height = m.TextHeight(font, QStringLiteral("A"));
        memo.font = font;
        memo.measurer = &m;
        memo.held = true;
    }
    return memo.height;
}

void TProfGrid::RecalcRowHeights()
{
    // Inside a bracket the marks stay for EndUpdate, which recalculates.
    if (rowHeightsDeferred_)
        return;
    // With no columns or rows there is nothing to measure.
    if (colCount_ == 0 || rowCount_ == 0)
        return;
    {
        // What a row's change calls out to may measure with another
        // measurer or change fonts: the memo holds for this pass alone.
        lineHeightMemo_ = {};
        lineHeightMemo_.on = true;
        // The guard empties the memo even when a row's recalculation throws.
        ScopeExit off([this] { lineHeightMemo_ = {}; });
        for (int r = 0; r < rowCount_; ++r)
            RecalcRowHeight(r);
    }
    // The wrap marks are cleared only after every row has been recalculated without an error.
    for (TProfGridCol* c : columns_)
        c->needsWrap_ = false;
    rewrapAll_ = false;
}

// ---------------------------------------------------------------------------
// Properties

void TProfGrid::SetBorderForText(int value)
{
    if (value < 0 || value == borderForText_)
        return;
    borderForText_ = value;
    // A new border changes the room for text, so every text wraps again before the heights are
    // worked out.
    rewrapAll_ = true;
    RecalcRowHeights();
    EditorPropertiesChanged();
}

TClipboardLineBreak TProfGrid::ClipboardLineBreak() const
{
    if (clipboardLineBreak_ == QStringLiteral(" "))
        return clbSpace;
    if (clipboardLineBreak_ == QStringLiteral("\r\n"))
        return clbEnter;
    if (clipboardLineBreak_ == QStringLiteral("\n"))
        return clbSoftEnter;
    // Any other stored text reads as clbNone.
    return clbNone;
}

void TProfGrid::SetClipboardLineBreak(TClipboardLineBreak value)
{
    switch (value) {
    case clbNone:
        clipboardLineBreak_.clear();
        break;
    case clbSpace:
        clipboardLineBreak_ = QStringLiteral(" ");
        break;
    case clbEnter:
        clipboardLineBreak_ = QStringLiteral("\r\n");
        break;
    case clbSoftEnter:
        clipboardLineBreak_ = QStringLiteral("\n");
        break;
    }
}

void TProfGrid::SetColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    // Grid lines must stay visible against the new background. When they match it by RGB, they
    // switch to silver, or to gray when the background is silver.
    if (fc::ColorToRGB(value) == fc::ColorToRGB(gridLineColor_))
        gridLineColor_ = fc::ColorToRGB(value) == fc::ColorToRGB(clSilver) ? clGray : clSilver;
    // Only scrolling columns take the grid colour; the fixed columns keep fixedColor_.
    for (int i = FixedCols(); i < colCount_ && i < int(columns_.size()); ++i)
        columns_[size_t(i)]->SetColor(value);
    Repaint();
}

void TProfGrid::SetDefaultColWidth(int value)
{
    if (value <= 0)
        return;
    base_.defaultColWidth = value;
    // Every column is reset to the new width, not only those still at the old default.
    std::fill(base_.colWidths.begin(), base_.colWidths.end(), value);
    BaseGridChanged();
    ColWidthsChanged();
    Repaint();
}

void TProfGrid::SetDefaultRowHeight(int value)
{
    if (value < 0)
        return;
    base_.defaultRowHeight = value;
    // Every row gets the new height, and the cell contents then raise rows as needed. Zero is
    // allowed.
    std::fill(base_.rowHeights.begin(), base_.rowHeights.end(), value);
    BaseGridChanged();
    rewrapAll_ = true;
    RecalcRowHeights();
}

void TProfGrid::SetEditColor(TColor value)
{
    if (value == editColor_)
        return;
    editColor_ = value;
    EditorPropertiesChanged();
}

void TProfGrid::SetEllipsisCharacter(const QString& value)
{
    if (value == ellipsis_)
        return;
    ellipsis_ = value;
    // The ellipsis shows only in texts that are not wrapped, so with word wrap on nothing needs
    // recalculating.
    if (!wordWrap_) {
        rewrapAll_ = true;
        RecalcRowHeights();
        Repaint();
    }
}

void TProfGrid::SetExportTag(const QString& value)
{
    // A tag holding a carriage return would be cut apart again by the line
    // breaks it stands for in the export text.
    if (value.isEmpty() || value == exportTag_ || value.contains(QLatin1Char('\r')))
        return;
    exportTag_ = value;
}

void TProfGrid::SetFixedColor(TColor value)
{
    if (value == fixedColor_)
        return;
    fixedColor_ = value;
    for (int i = 0; i < FixedCols() && i < int(columns_.size()); ++i)
        columns_[size_t(i)]->SetColor(value);
    // Every cell of the fixed rows is coloured; Cell creates any column or cell not yet made.
    for (int c = 0; c < colCount_; ++c)
        for (int r = 0; r < FixedRows(); ++r)
            Cell(c, r).SetColor(value);
}

void TProfGrid::SetFixedGridLineColor(TColor value)
{
    if (value == fixedGridLineColor_)
        return;
    fixedGridLineColor_ = value;
    Repaint();
}

void TProfGrid::SetGridLineColor(TColor value)
{
    if (value == gridLineColor_)
        return;
    gridLineColor_ = value;
    Repaint();
}

void TProfGrid::SetGridLineWidth(int value)
{
    // Zero is allowed, which draws no grid lines.
    if (value < 0 || value == base_.gridLineWidth)
        return;
    base_.gridLineWidth = value;
    BaseGridChanged();
    Repaint();
}

void TProfGrid::SetOptions(TProfGridOptions value)
{
    // Row selection and an always-shown editor exclude each other; the editor option is dropped.
    if (value.Has(pgoRowSelect))
        value -= pgoAlwaysShowEditor;
    if (value == options_)
        return;
    options_ = value;
    base_.thumbTracking = value.Has(pgoThumbTracking);
    ClampState();
    // The selection collapses onto the current cell. The last Update applies the widening for row
    // selection even when none of the setters changed an edge.
    selection_.SetTop(row_);
    selection_.SetLeft(col_);
    selection_.SetBottom(row_);
    selection_.SetRight(col_);
    selection_.Update();
    // The editor opens or closes to match the new options.
    SetEditorMode(options_.Has(pgoAlwaysShowEditor));
    Repaint();
}

void TProfGrid::SetSelectColor(TColor value)
{
    if (value == selectColor_)
        return;
    selectColor_ = value;
    Repaint();
}

void TProfGrid::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    EditorPropertiesChanged();
    // Every column is marked, so all texts wrap again under the new setting.
    for (TProfGridCol* c : columns_)
        c->needsWrap_ = true;
    RecalcRowHeights();
}

void TProfGrid::SetFont(const TFont& value)
{
    if (value == font_)
        return;
    font_ = value;
    BeginUpdate();
    ScopeExit end([this] { EndUpdate(); });
    for (TProfGridCol* c : columns_) {
        TFont f = c->Font();
        // Each column's font receives the change between the old and the new grid font.
        // previousFont_ then becomes the base for the next change.
        fc::ApplyFontChange(f, previousFont_, font_);
        c->SetFont(f);
    }
    previousFont_ = font_;
}
