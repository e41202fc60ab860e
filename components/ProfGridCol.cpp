// Grid columns: widths, colours and fonts handed to their cells, the slots
// of the cells, and the group levels that tie vertical merges together.

#include <algorithm>

#include "ProfGrid.h"
#include "platform/Errors.h"

namespace fc {

// Copies into target only the attributes that differ between before and after, so an attribute the
// cell set on its own stays unless the column changed that same attribute. It returns whether
// target ended up different. Example: before Arial 10, after Arial 12, target Courier 10 gives
// Courier 12 and true.
bool ApplyFontChange(TFont& target, const TFont& before, const TFont& after)
{
    const TFont old = target;
    if (before.Name != after.Name)
        target.Name = after.Name;
    if (before.Height != after.Height)
        target.Height = after.Height;
    if (before.Style != after.Style)
        target.Style = after.Style;
    if (before.Color != after.Color)
        target.Color = after.Color;
    if (before.Pitch != after.Pitch)
        target.Pitch = after.Pitch;
    return !(old == target);
}

} // namespace fc

// A column whose index is below FixedCols takes the grid's fixed colour. previousFont_ starts
// equal to font_, so the first FontChanged compares against the grid font.
TProfGridCol::TProfGridCol(TProfGrid* grid, int index)
    : grid_(grid),
      width_(grid->DefaultColWidth()),
      color_(index < grid->FixedCols() ? grid->FixedColor() : grid->Color()),
      font_(grid->Font()),
      previousFont_(grid->Font())
{
}

// A merged cell fills several slots in several columns. It is deleted only from the slot at its
// last column and bottom row, so each cell is freed once.
TProfGridCol::~TProfGridCol()
{
    for (int r = 0; r < int(cells_.size()); ++r) {
        TProfGridCell* c = cells_[r];
        if (c && c->lastCol_ == this && c->bottomRow_ == r)
            delete c;
    }
}

// Linear search of the grid's column list; a column not in the list gets columns_.size().
int TProfGridCol::Index() const
{
    const auto& v = grid_->columns_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

// Position in layout_, the display order, which can differ from Index; not found gives
// layout_.size().
int TProfGridCol::LayoutIndex() const
{
    const auto& v = grid_->layout_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

// Cells are made lazily, one per row, for every missing row up to ARow. Example: with 3 slots,
// ARow 5 creates the cells for rows 3, 4 and 5. Rows outside 0..RowCount-1 throw.
TProfGridCell& TProfGridCol::CellAt(int ARow)
{
    if (ARow < 0 || ARow >= grid_->RowCount())
        throw EListError::IndexOutOfBounds(ARow);
    while (int(cells_.size()) <= ARow)
        cells_.push_back(grid_->makeCell(this, int(cells_.size())));
    return *cells_[ARow];
}

// Unlike CellAt, never creates a cell; rows not yet made give nullptr.
TProfGridCell* TProfGridCol::Slot(int ARow) const
{
    if (ARow < 0 || ARow >= int(cells_.size()))
        return nullptr;
    return cells_[ARow];
}

// Clamps to minWidth_, and to maxWidth_ only when it is above 0, so 0 means no maximum. Example:
// min 20, max 0, value 5 gives 20.
void TProfGridCol::SetWidth(int value)
{
    value = std::max(value, minWidth_);
    if (maxWidth_ > 0)
        value = std::min(value, maxWidth_);
    if (value == width_)
        return;
    width_ = value;
    const int idx = Index();
    // Cells need rewrapping only when the column is visible, lies within ColCount and differs from
    // the grid's base width; the empty update bracket lets the grid's end-of-update handling take
    // the new width.
    if (visible_ && idx < grid_->ColCount() && grid_->BaseColWidth(idx) != value) {
        needsWrap_ = true;
        grid_->BeginUpdate();
        grid_->EndUpdate();
    }
}

void TProfGridCol::SetMinWidth(int value)
{
    minWidth_ = std::max(0, value);
    // Re-applies the current width so it is clamped to the new bound.
    SetWidth(width_);
}

void TProfGridCol::SetMaxWidth(int value)
{
    maxWidth_ = std::max(0, value);
    // A value of 0 lifts the maximum; the current width is clamped again.
    SetWidth(width_);
}

void TProfGridCol::SetVisible(bool value)
{
    if (value == visible_)
        return;
    // An editor left open on a cell that loses this column would keep what
    // is typed where nobody sees it: it closes first, as for any change of
    // the grid's shape, and the column stays when the editor stays open.
    if (!value && grid_->EditorMode() && grid_->col_ >= 0 && grid_->col_ < int(grid_->columns_.size())
        && Slot(grid_->row_) && Slot(grid_->row_) == grid_->columns_[size_t(grid_->col_)]->Slot(grid_->row_)) {
        // If the editor refuses to close, the column keeps its visibility.
        grid_->SetEditorMode(false);
        if (grid_->EditorMode())
            return;
    }
    visible_ = value;
    // Spans of merged cells over this column change width.
    grid_->rewrapAll_ = true;
    grid_->BeginUpdate();
    grid_->EndUpdate();
}

void TProfGridCol::SetColor(TColor value)
{
    const int idx = Index();
    const bool fixedToo = grid_->Options().Has(pgoChangeColorFixedCells);
    TProfGridCell* last = nullptr;
    // Slots of a merged cell repeat it in consecutive rows, so last skips the repeats. Only cells
    // whose leftmost visible column is this one are recoloured, so a cell over several columns is
    // recoloured by one column only. Cells in fixed rows change only with
    // pgoChangeColorFixedCells.
    for (TProfGridCell* c : cells_) {
        if (c == last)
            continue;
        last = c;
        if (c->LeftVisibleCol() != idx)
            continue;
        if (!fixedToo && c->TopRow() < grid_->FixedRows())
            continue;
        c->SetColor(value);
    }
    color_ = value;
}

void TProfGridCol::SetFont(const TFont& value)
{
    // An equal font returns early, so previousFont_ stays unchanged.
    if (value == font_)
        return;
    font_ = value;
    FontChanged();
}

// Hands each cell only what changed since previousFont_, then records font_ so the next change is
// compared against it.
void TProfGridCol::FontChanged()
{
    const int idx = Index();
    TProfGridCell* last = nullptr;
    // Cells may be freed or split by handlers; walk a copy of the slots.
    const std::vector<TProfGridCell*> slotCopy = cells_;
    for (TProfGridCell* c : slotCopy) {
        if (c == last)
            continue;
        last = c;
        if (c->LeftVisibleCol() != idx)
            continue;
        TFont f = c->Font();
        if (fc::ApplyFontChange(f, previousFont_, font_))
            c->SetFont(f);
    }
    previousFont_ = font_;
}

void TProfGridCol::ChangeLevel(int newLevel)
{
    const int old = groupLevel_;
    if (old == newLevel)
        return;
    groupLevel_ = newLevel;
    // The handler fires only on a real change, with the old and new levels.
    if (OnGroupLevelChange)
        OnGroupLevelChange(*this, old, newLevel);
}

// Raises this column and every column before it in layout by one, but only when the next column
// has the same level and every column up to this one is made of whole cells. Example: levels
// [0,0,0] with p 1 become [1,1,0].
void TProfGridCol::RaiseGroupLevel()
{
    const auto& layout = grid_->layout_;
    const int p = LayoutIndex();
    if (p + 1 >= int(layout.size()))
        return;
    if (layout[p + 1]->groupLevel_ != groupLevel_)
        return;
    // Every column raised groups the one after it: each must be made of
    // whole cells of it.
    for (int i = p; i >= 0; --i)
        if (!grid_->MadeOfWholeCells(i))
            return;
    for (int i = p; i >= 0; --i)
        layout[i]->ChangeLevel(layout[i]->groupLevel_ + 1);
}

int TProfGridCol::LowerGroupLevel()
{
    if (groupLevel_ == 0)
        return 0;
    TProfGrid& g = *grid_;
    g.BeginUpdate();
    const auto& layout = g.layout_;
    const int n = int(layout.size());
    const int x = LayoutIndex();
    const int level = groupLevel_;
    int e = x;
    // e is the last column of the run after x that shares this column's level.
    while (e + 1 < n && layout[e + 1]->groupLevel_ == level)
        ++e;
    // From the run's end back to x, each column's cells are split so that none reaches below the
    // cell of the column to its right; then the column drops one level.
    for (int p = e; p >= x; --p) {
        TProfGridCol* P = layout[p];
        TProfGridCol* Q = p + 1 < n ? layout[p + 1] : nullptr;
        if (Q) {
            int r = 0;
            while (r < int(P->cells_.size())) {
                TProfGridCell* pc = P->cells_[r];
                TProfGridCell& qc = Q->CellAt(r);
                // Example: pc over rows 2-7 and qc over rows 2-4 give pc over 2-4 and nc over 5-7;
                // r moves to 5 and row 5 is compared next.
                if (qc.bottomRow_ < pc->bottomRow_) {
                    // Split pc after qc's end, over pc's whole column span so
                    // that every covered column sees the same two cells.
                    auto* nc = grid_->makeCell(pc->firstCol_, qc.bottomRow_ + 1);
                    nc->bottomRow_ = pc->bottomRow_;
                    nc->lastCol_ = pc->lastCol_;
                    pc->bottomRow_ = qc.bottomRow_;
                    pc->needsWrap_ = true;
                    const int a = pc->firstCol_->LayoutIndex();
                    const int b = pc->lastCol_->LayoutIndex();
                    for (int q = a; q <= b; ++q)
                        for (int rr = nc->topRow_; rr <= nc->bottomRow_; ++rr)
                            layout[q]->cells_[rr] = nc;
                    // The new cell takes pc's formatting; vertical alignment and read-only are set
                    // directly, without a redraw.
                    nc->SetColor(pc->Color());
                    nc->SetFont(pc->Font());
                    nc->SetAlignment(pc->Alignment());
                    nc->vertAlignment_ = pc->vertAlignment_;
                    nc->readOnly_ = pc->readOnly_;
                    r = nc->topRow_;
                } else {
                    r = pc->bottomRow_ + 1;
                }
            }
        }
        P->ChangeLevel(P->groupLevel_ - 1);
    }
    // Keeps neighbouring levels one apart. Example: [2,1,1] lowered at x 1 first gives [2,0,0],
    // then the columns before x drop too, giving [1,0,0].
    if (x > 0 && layout[x - 1]->groupLevel_ == groupLevel_ + 2)
        for (int i = x - 1; i >= 0; --i)
            layout[i]->ChangeLevel(layout[i]->groupLevel_ - 1);
    g.EndUpdate();
    return groupLevel_;
}
