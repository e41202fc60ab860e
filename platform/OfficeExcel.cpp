// The spreadsheet's automation objects: workbooks, sheets and ranges over
// the in-memory workbook of OfficeModel.h.

#include "Office.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"
#include "OfficeModel.h"

namespace fc::office {

using namespace detail;

namespace detail {

// Looks the cell up first, so a cell that already exists keeps its own format. Only a cell made
// here takes the column's current format; for example, a column given bold by Columns(2) gives
// bold to each new cell of column 2.
XlCell& XlSheet::CellAt(int row, int col)
{
    auto it = cells.find({row, col});
    if (it != cells.end())
        return it->second;
    XlCell& c = cells[{row, col}];
    c.format = ColumnFormat(col);
    return c;
}

// The map's ordering (row, then column) lets one lower_bound per row reach the row's first cell,
// after which ++it moves along the row. Gaps are filled in place with emplace_hint, so each row
// costs one search plus the cells of the area.
void XlSheet::ForEachCell(int r1, int c1, int r2, int c2, const std::function<void(int, int, XlCell&)>& fn)
{
    for (int r = r1; r <= r2; ++r) {
        // A cell's properties come one after another for the same area: its
        // first cell is found once (map iterators stay valid, and no cell
        // is ever taken out).
        auto it = walkOwner_ == &cells && walkStart_->first == std::pair(r, c1) ? walkStart_ : cells.lower_bound({r, c1});
        // The start is cached only for the first row, and only when that cell already existed
        // before this walk.
        if (r == r1 && it != cells.end() && it->first == std::pair(r, c1)) {
            walkOwner_ = &cells;
            walkStart_ = it;
        }
        for (int c = c1; c <= c2; ++c, ++it) {
            // A missing cell or a jump past the column means (r, c) does not exist yet. It is
            // inserted just before it, and the loop's ++it then continues from the new cell.
            if (it == cells.end() || it->first != std::pair(r, c)) {
                it = cells.emplace_hint(it, std::pair(r, c), XlCell{});
                it->second.format = ColumnFormat(c);
            }
            fn(r, c, it->second);
        }
    }
}

XlFormat XlSheet::ColumnFormat(int col) const
{
    // An unformatted column yields a default XlFormat.
    auto it = columnFormats.find(col);
    return it != columnFormats.end() ? it->second : XlFormat();
}

int XlSheet::MergeAt(int row, int col) const
{
    // Only the merges indexed for this row are checked, never the whole list. Dead merges are
    // skipped, so the first live one spanning col is the answer.
    const auto it = mergesByRow.find(row);
    if (it == mergesByRow.end())
        return -1;
    for (int i : it->second) {
        const XlRect& m = merges[size_t(i)];
        if (m.live && col >= m.c1 && col <= m.c2)
            return i;
    }
    return -1;
}

bool XlSheet::Covered(int row, int col) const
{
    const int i = MergeAt(row, col);
    // The top-left cell of a merge is not covered; every other cell of a live merge is. For
    // example, with B2:C3 merged, (2,2) gives false and (3,3) gives true.
    return i >= 0 && !(row == merges[size_t(i)].r1 && col == merges[size_t(i)].c1);
}

void XlSheet::AddMerge(const XlRect& m)
{
    // The merge's index is its position in merges. That position stays fixed because merges are
    // only appended and never erased.
    const int index = int(merges.size());
    merges.push_back(m);
    // Every row the merge spans gets the index, so MergeAt finds it from any of its cells.
    for (int r = m.r1; r <= m.r2; ++r)
        mergesByRow[r].push_back(index);
}

void ClearValue(XlCell& cell)
{
    cell.kind = XlCell::Empty;
    cell.text.clear();
    cell.number = 0;
}

// An unset column has the default width of 8.43 characters.
double XlSheet::ColumnWidth(int col) const
{
    auto it = columnWidths.find(col);
    return it != columnWidths.end() ? it->second : kXlDefaultColumnWidth;
}

double ColumnWidthToPoints(double width)
{
    // Pixels of the default font (7 pixels per digit, 5 of padding), at
    // 96 pixels per inch.
    const double px = width < 1 ? std::floor(width * 12 + 0.5) : std::floor(width * 7 + 5);
    return px * 72.0 / 96.0;
}

} // namespace detail

// ===========================================================================
// Excel

namespace {

void CheckCell(int row, int col)
{
    // Both indices are one-based and bounded by the sheet's limits; anything outside raises
    // Refused.
    if (row < 1 || row > kXlMaxRows || col < 1 || col > kXlMaxCols)
        throw Refused(QStringLiteral("Cell index out of range (%1, %2)").arg(row).arg(col));
}

// "B3" to (3, 2); false when it is no cell name.
bool ParseCellName(QStringView t, int& row, int& col)
{
    // Letters are read as base 26 with A=1: "B" gives 2 and "AA" gives 26 + 1 = 27. Reading stops
    // early once the column passes kXlMaxCols, so a long run of letters cannot overflow.
    int i = 0;
    col = 0;
    while (i < t.size() && t[i].isLetter() && t[i].toLatin1() != 0) {
        const char16_t ch = t[i].unicode();
        // ASCII lowercase is upcased by arithmetic; other letters go through QChar::toUpper.
        const char up = ch >= u'a' && ch <= u'z' ? char(ch - 32) : t[i].toUpper().toLatin1();
        col = col * 26 + (up - 'A' + 1);
        if (col > kXlMaxCols)
            return false;
        ++i;
    }
    // A name needs at least one letter followed by something, so "12" and "AB" both fail.
    if (i == 0 || i == t.size())
        return false;
    // Every name the program makes ends in a few plain digits: read them
    // here, and anything else as a number text.
    const QStringView digits = t.mid(i);
    if (digits.size() <= 7 && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        row = 0;
        for (QChar c : digits)
            row = row * 10 + (c.unicode() - u'0');
        return row >= 1 && row <= kXlMaxRows;
    }
    bool ok = false;
    row = digits.toInt(&ok);
    // This path requires the first character after the letters to be a digit, so a sign or space
    // there fails even when toInt would accept it.
    return ok && row >= 1 && row <= kXlMaxRows && t[i].isDigit();
}

} // namespace

void ExcelFont::SetName(const QString& v)
{
    // The put is recorded before the value is checked, so a refused put is still logged.
    Rec(Access::Put, QStringLiteral("Name"), [&] { return Quote(v); });
    // The change goes through the range's Apply, so it reaches every cell or column the range
    // covers.
    r_->Apply([&](XlFormat& f) { f.font.name = v; });
}
void ExcelFont::SetSize(double v)
{
    Rec(Access::Put, QStringLiteral("Size"), [&] { return NumText(v); });
    // Written in negated form so that NaN also fails, since every comparison with NaN is false.
    if (!(v >= 1 && v <= 409))
        throw Refused(QStringLiteral("Unable to set the Size property of the Font class"));
    r_->Apply([&](XlFormat& f) { f.font.size = v; });
}
void ExcelFont::SetColor(TColor v)
{
    Rec(Access::Put, QStringLiteral("Color"), [&] { return N(v); });
    // Only the low 24 colour bits are kept.
    r_->Apply([&](XlFormat& f) { f.font.color = v & 0xFFFFFF; });
}
void ExcelFont::SetBold(bool v)
{
    Rec(Access::Put, QStringLiteral("Bold"), [&] { return BoolText(v); });
    r_->Apply([&](XlFormat& f) { f.font.bold = v; });
}
void ExcelFont::SetItalic(bool v)
{
    Rec(Access::Put, QStringLiteral("Italic"), [&] { return BoolText(v); });
    r_->Apply([&](XlFormat& f) { f.font.italic = v; });
}
void ExcelFont::SetUnderline(bool v)
{
    Rec(Access::Put, QStringLiteral("Underline"), [&] { return BoolText(v); });
    r_->Apply([&](XlFormat& f) { f.font.underline = v; });
}
void ExcelFont::SetStrikeThrough(bool v)
{
    Rec(Access::Put, QStringLiteral("StrikeThrough"), [&] { return BoolText(v); });
    r_->Apply([&](XlFormat& f) { f.font.strike = v; });
}

void ExcelInterior::SetColor(TColor v)
{
    Rec(Access::Put, QStringLiteral("Color"), [&] { return N(v); });
    // Setting a colour turns the optional fill on. Nothing here turns it off again.
    r_->Apply([&](XlFormat& f) { f.fill = v & 0xFFFFFF; });
}

namespace {

// The sides (left, top, bottom, right) of the cell at (row, col) that a
// border index of range r draws.
// At most two sides a cell (an inside border); no allocation for each cell.
struct Sides {
    int n = 0;
    int side[2] = {0, 0};
    // Add has no bound check. It relies on each BorderSides case adding at most two sides.
    void Add(int s) { side[n++] = s; }
    const int* begin() const { return side; }
    const int* end() const { return side + n; }
};

// Decides per cell which of its own borders represent the range's border. For example,
// xlInsideVertical on B2:D2 gives column C both left and right, B only right and D only left. Any
// index without a case here draws nothing.
Sides BorderSides(int index, int r1, int c1, int r2, int c2, int row, int col)
{
    Sides sides;
    switch (index) {
    case xlEdgeLeft:
        if (col == c1)
            sides.Add(0);
        break;
    case xlEdgeTop:
        if (row == r1)
            sides.Add(1);
        break;
    case xlEdgeBottom:
        if (row == r2)
            sides.Add(2);
        break;
    case xlEdgeRight:
        if (col == c2)
            sides.Add(3);
        break;
    case xlInsideVertical:
        if (col > c1)
            sides.Add(0);
        if (col < c2)
            sides.Add(3);
        break;
    case xlInsideHorizontal:
        if (row > r1)
            sides.Add(1);
        if (row < r2)
            sides.Add(2);
        break;
    default: break;
    }
    return sides;
}

} // namespace

void ExcelBorder::Edit(const std::function<void(detail::XlBorder&)>& fn) const
{
    const ExcelRange& r = *r_;
    // A plain cell area is edited through ForEachCell, so missing cells are made with their column
    // format before a side is set on them.
    if (r.shape_ == ExcelRange::Cells) {
        // The cells of the range, made where missing, in one walk.
        r.Dirty();
        r.sheet_->ForEachCell(r.r1_, r.c1_, r.r2_, r.c2_, [&](int row, int col, XlCell& cell) {
            for (int side : BorderSides(index_, r.r1_, r.c1_, r.r2_, r.c2_, row, col))
                fn(cell.format.borders[size_t(side)]);
        });
        return;
    }
    // An empty edit through Apply marks the book changed, and for whole columns it stores each
    // column's format. The borders below then reach only cells that already exist.
    r.Apply([](XlFormat&) {});
    // The cells of the range's rows, each row from its first column: a walk
    // of the range, not of the sheet.
    auto& cells = r.sheet_->cells;
    // No row past the last cell in the map holds a cell. Clamping to it keeps whole columns, which
    // span more than a million rows, from being walked row by row.
    const int lastRow = std::min(r.r2_, cells.empty() ? 0 : cells.rbegin()->first.first);
    for (int row = r.r1_; row <= lastRow; ++row)
        for (auto it = cells.lower_bound({row, r.c1_}); it != cells.end() && it->first.first == row &&
                                                         it->first.second <= r.c2_;
             ++it)
            for (int side : BorderSides(index_, r.r1_, r.c1_, r.r2_, r.c2_, row, it->first.second))
                fn(it->second.format.borders[size_t(side)]);
}

void ExcelBorder::SetLineStyle(int v)
{
    Rec(Access::Put, QStringLiteral("LineStyle"), [&] { return N(v); });
    Edit([&](XlBorder& b) { b.style = v; });
}

void ExcelBorder::SetColor(TColor v)
{
    Rec(Access::Put, QStringLiteral("Color"), [&] { return N(v); });
    Edit([&](XlBorder& b) { b.color = v & 0xFFFFFF; });
}

void ExcelBorder::SetWeight(int v)
{
    Rec(Access::Put, QStringLiteral("Weight"), [&] { return N(v); });
    // A weight of 1 is accepted alongside the three named weights.
    if (v != 1 && v != xlThin && v != xlMedium && v != xlThick)
        throw Refused(QStringLiteral("Unable to set the Weight property of the Border class"));
    Edit([&](XlBorder& b) { b.weight = v; });
}

ExcelRange::ExcelRange(std::shared_ptr<detail::Session> s, QString path, std::shared_ptr<detail::XlSheet> sheet,
                       Shape shape, int r1, int c1, int r2, int c2)
    : OleObject(std::move(s), std::move(path)), sheet_(std::move(sheet)), shape_(shape), r1_(std::min(r1, r2)),
      c1_(std::min(c1, c2)), r2_(std::max(r1, r2)), c2_(std::max(c1, c2))
{
}

void ExcelRange::Dirty() const
{
    // The sheet holds its book weakly. If the book is gone, nothing is marked.
    if (auto b = sheet_->book.lock())
        b->dirty = true;
}

void ExcelRange::Apply(const std::function<void(detail::XlFormat&)>& fn) const
{
    Dirty();
    if (shape_ == Cells) {
        sheet_->ForEachCell(r1_, c1_, r2_, c2_, [&](int, int, XlCell& cell) { fn(cell.format); });
        return;
    }
    // For whole columns the edit is stored in the column's format first, so cells made later in
    // those columns inherit it. Whole rows keep no row format of their own, so only the cells
    // already in those rows change.
    if (shape_ == WholeColumns)
        for (int c = c1_; c <= c2_; ++c) {
            XlFormat f = sheet_->ColumnFormat(c);
            fn(f);
            sheet_->columnFormats[c] = f;
        }
    // Existing cells of the rows or columns are edited in place. The whole map is walked once,
    // whatever the number of cells.
    for (auto& [pos, cell] : sheet_->cells) {
        const auto [row, col] = pos;
        if ((shape_ == WholeColumns && col >= c1_ && col <= c2_) || (shape_ == WholeRows && row >= r1_ && row <= r2_))
            fn(cell.format);
    }
}

void ExcelRange::Select()
{
    Rec(Access::Call, QStringLiteral("Select"));
    // The selection is held in the session, so Selection() later rebuilds a range over the same
    // sheet and corners.
    s_->selSheet = sheet_;
    s_->sel = {r1_, c1_, r2_, c2_};
}

void ExcelRange::Merge()
{
    Rec(Access::Call, QStringLiteral("Merge"));
    if (shape_ != Cells)
        throw Refused(QStringLiteral("Merge method of Range class failed"));
    // The book is marked changed even when the single-cell case below returns without merging
    // anything.
    Dirty();
    XlRect m{r1_, c1_, r2_, c2_};
    if (m.r1 == m.r2 && m.c1 == m.c2)
        return;
    // A merge that touches merged areas takes them in whole. Only the
    // merges of the rows the area covers can touch it.
    XlSheet& sh = *sheet_;
    // Runs to a fixed point. Each time m absorbs a merge it may grow into rows or columns that
    // touch further merges, so the scan restarts until one pass absorbs nothing. For example,
    // merging A1:B1 while B1:C2 is merged gives A1:C2, and row 2 is then searched as well.
    for (bool grew = true; grew;) {
        grew = false;
        for (int r = m.r1; r <= m.r2 && !grew; ++r) {
            const auto it = sh.mergesByRow.find(r);
            if (it == sh.mergesByRow.end())
                continue;
            for (int i : it->second) {
                XlRect& o = sh.merges[size_t(i)];
                // The merge was found through one of m's rows, so the rows already overlap. Only
                // the columns still need checking.
                if (o.live && o.c1 <= m.c2 && o.c2 >= m.c1) {
                    m = {std::min(m.r1, o.r1), std::min(m.c1, o.c1), std::max(m.r2, o.r2), std::max(m.c2, o.c2)};
                    // An absorbed merge is kept but marked dead, so the stored indices of the
                    // other merges stay valid.
                    o.live = false;
                    grew = true;
                    break;
                }
            }
        }
    }
    // After the loop no live merge touches m, which is what AddMerge requires.
    sh.AddMerge(m);
    // As the application's own merge: the area keeps the value of its
    // top-left cell, the others are emptied.
    for (int r = m.r1; r <= m.r2; ++r)
        for (auto it = sh.cells.lower_bound({r, m.c1}); it != sh.cells.end() && it->first.first == r &&
                                                         it->first.second <= m.c2;
             ++it)
            if (!(r == m.r1 && it->first.second == m.c1))
                ClearValue(it->second);
}

void ExcelRange::SetValue(const QString& v) { SetValueAs(QStringLiteral("Value"), v); }

void ExcelRange::SetValueAs(const QString& member, const QString& v)
{
    // The logged member is passed in by the caller, so the same put can be shown as Value or as
    // Cells(r,c).
    Rec(Access::Put, member, [&] { return Quote(v); });
    Dirty();
    auto put = [&](XlCell& c) {
        // The order of tests matters. An empty value clears the cell. The text format "@" stores
        // anything as text, even "=1" or "12". Otherwise a leading '=' makes a formula, and only
        // then is a number tried.
        if (v.isEmpty()) {
            ClearValue(c);
        } else if (c.format.numberFormat == QLatin1String("@")) {
            c.kind = XlCell::Text;
            c.text = v;
        } else if (v.startsWith(QLatin1Char('='))) {
            c.kind = XlCell::Formula;
            c.text = v;
        } else {
            double d = 0;
            // The number is parsed from trimmed text, so " 12 " gives 12. A value that fails to
            // parse is stored as text exactly as given, spaces included.
            if (fc::TryStrToFloat(v.trimmed(), d)) {
                c.kind = XlCell::Number;
                c.number = d;
                c.text.clear();
            } else {
                c.kind = XlCell::Text;
                c.text = v;
            }
        }
    };
    // A cell that a merged area covers holds nothing: the area's value is
    // its top-left cell's.
    if (shape_ != Cells) {
        // For whole rows or columns only existing cells get the value; no cells are made.
        for (auto& [pos, cell] : sheet_->cells) {
            const auto [row, col] = pos;
            if (((shape_ == WholeColumns && col >= c1_ && col <= c2_) || (shape_ == WholeRows && row >= r1_ && row <= r2_))
                && !sheet_->Covered(row, col))
                put(cell);
        }
        return;
    }
    // A cell area is walked one cell at a time through CellAt, so each cell not covered by a merge
    // is made if missing.
    for (int r = r1_; r <= r2_; ++r)
        for (int c = c1_; c <= c2_; ++c)
            if (!sheet_->Covered(r, c))
                put(sheet_->CellAt(r, c));
}

void ExcelRange::SetNumberFormat(const QString& v)
{
    Rec(Access::Put, QStringLiteral("NumberFormat"), [&] { return Quote(v); });
    Apply([&](XlFormat& f) { f.numberFormat = v; });
}

void ExcelRange::SetHorizontalAlignment(int v)
{
    Rec(Access::Put, QStringLiteral("HorizontalAlignment"), [&] { return N(v); });
    // Only left, right, centre and general are accepted; any other value is refused after being
    // logged.
    if (v != xlLeft && v != xlRight && v != xlCenter && v != xlGeneral)
        throw Refused(QStringLiteral("Unable to set the HorizontalAlignment property of the Range class"));
    Apply([&](XlFormat& f) { f.hAlign = v; });
}

void ExcelRange::SetVerticalAlignment(int v)
{
    Rec(Access::Put, QStringLiteral("VerticalAlignment"), [&] { return N(v); });
    if (v != xlTop && v != xlBottom && v != xlCenter)
        throw Refused(QStringLiteral("Unable to set the VerticalAlignment property of the Range class"));
    Apply([&](XlFormat& f) { f.vAlign = v; });
}

void ExcelRange::SetWrapText(bool v)
{
    Rec(Access::Put, QStringLiteral("WrapText"), [&] { return BoolText(v); });
    Apply([&](XlFormat& f) { f.wrap = v; });
}

void ExcelRange::SetOrientation(int v)
{
    Rec(Access::Put, QStringLiteral("Orientation"), [&] { return N(v); });
    if (!(v == xlUpward || v == xlDownward || (v >= -90 && v <= 90)))
        throw Refused(QStringLiteral("Unable to set the Orientation property of the Range class"));
    // The two named constants become 90 and -90 degrees; a plain angle from -90 to 90 is stored as
    // it is.
    Apply([&](XlFormat& f) { f.orientation = v == xlUpward ? 90 : v == xlDownward ? -90 : v; });
}

double ExcelRange::ColumnWidth() const
{
    // Only the range's first column is read, whatever the width of the range.
    const double w = sheet_->ColumnWidth(c1_);
    Rec(Access::Get, QStringLiteral("ColumnWidth"), [&] { return NumText(w); });
    return w;
}

void ExcelRange::SetColumnWidth(double v)
{
    Rec(Access::Put, QStringLiteral("ColumnWidth"), [&] { return NumText(v); });
    // The bounds test is negated so that NaN is refused too. A whole-row range has no columns of
    // its own to size.
    if (!(v >= 0 && v <= 255))
        throw Refused(QStringLiteral("Unable to set the ColumnWidth property of the Range class"));
    // A whole-row range cannot take a column width.
    if (shape_ == WholeRows)
        throw Refused(QStringLiteral("Unable to set the ColumnWidth property of the Range class"));
    Dirty();
    // Each column of the range gets the same width, stored in character units.
    for (int c = c1_; c <= c2_; ++c)
        sheet_->columnWidths[c] = v;
}

double ExcelRange::Width() const
{
    double w = 0;
    // Each column is rounded to whole pixels before the sum. For example, two default columns give
    // 48 + 48 = 96 points.
    for (int c = c1_; c <= c2_; ++c)
        w += ColumnWidthToPoints(sheet_->ColumnWidth(c));
    Rec(Access::Get, QStringLiteral("Width"), [&] { return NumText(w); });
    return w;
}

void ExcelRange::SetRowHeight(double v)
{
    Rec(Access::Put, QStringLiteral("RowHeight"), [&] { return NumText(v); });
    if (!(v >= 0 && v <= 409))
        throw Refused(QStringLiteral("Unable to set the RowHeight property of the Range class"));
    // A whole-column range cannot take a row height.
    if (shape_ == WholeColumns)
        throw Refused(QStringLiteral("Unable to set the RowHeight property of the Range class"));
    Dirty();
    for (int r = r1_; r <= r2_; ++r)
        sheet_->rowHeights[r] = v;
}

OleRef<ExcelFont> ExcelRange::Font() const
{
    Rec(Access::Get, QStringLiteral("Font"));
    // The font holds this range through shared_from_this, which requires the range to be owned by
    // a shared_ptr. Each font put then edits all of the range's cells.
    return std::make_shared<ExcelFont>(s_, Sub(QStringLiteral("Font")), shared_from_this());
}

OleRef<ExcelInterior> ExcelRange::Interior() const
{
    Rec(Access::Get, QStringLiteral("Interior"));
    return std::make_shared<ExcelInterior>(s_, Sub(QStringLiteral("Interior")), shared_from_this());
}

OleRef<ExcelBorder> ExcelRange::Borders(int index) const
{
    QString m;
    // The member text is built only when something logs.
    if (Logged())
        m = QStringLiteral("Borders(%1)").arg(index);
    Rec(Access::Get, m);
    // The index must lie in the span from xlEdgeLeft to xlInsideHorizontal.
    if (index < xlEdgeLeft || index > xlInsideHorizontal)
        throw Refused(QStringLiteral("Unable to get the Borders property of the Range class"));
    return std::make_shared<ExcelBorder>(s_, Sub(m), shared_from_this(), index);
}

QString ExcelSheet::Name() const
{
    Rec(Access::Get, QStringLiteral("Name"), [&] { return Quote(sheet_->name); });
    return sheet_->name;
}

OleRef<ExcelRange> ExcelSheet::Cells(int row, int col) const
{
    const QString m = QStringLiteral("Cells(%1,%2)").arg(row).arg(col);
    Rec(Access::Get, m);
    // The cell is checked after the get is recorded, so an out-of-range access is still logged.
    CheckCell(row, col);
    return std::shared_ptr<ExcelRange>(new ExcelRange(s_, Sub(m), sheet_, ExcelRange::Cells, row, col, row, col));
}

void ExcelSheet::SetCells(int row, int col, const QString& value)
{
    const QString m = QStringLiteral("Cells(%1,%2)").arg(row).arg(col);
    CheckCell(row, col);
    // The put goes to the cell's value; the line shows it as the put of Cells.
    ExcelRange r(s_, path_, sheet_, ExcelRange::Cells, row, col, row, col);
    r.SetValueAs(m, value);
}

OleRef<ExcelRange> ExcelSheet::Range(const OleRef<ExcelRange>& a, const OleRef<ExcelRange>& b) const
{
    const QString m = QStringLiteral("Range(%1,%2)").arg(a->Path(), b->Path());
    Rec(Access::Get, m);
    // Both ranges must be over this very sheet object; ranges over other sheets are refused.
    if (a->sheet_ != sheet_ || b->sheet_ != sheet_)
        throw Refused(QStringLiteral("Method 'Range' of object '_Worksheet' failed"));
    // The result is the smallest rectangle holding both ranges. For example, B2 and A4 give A2:B4.
    return std::shared_ptr<ExcelRange>(new ExcelRange(s_, Sub(m), sheet_, ExcelRange::Cells,
                                                      std::min(a->r1_, b->r1_), std::min(a->c1_, b->c1_),
                                                      std::max(a->r2_, b->r2_), std::max(a->c2_, b->c2_)));
}

OleRef<ExcelRange> ExcelSheet::Range(const QString& name) const
{
    QString m;
    if (Logged())
        m = QStringLiteral("Range(%1)").arg(Quote(name));
    Rec(Access::Get, m);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const QStringView first = colon < 0 ? QStringView(name) : QStringView(name).left(colon);
    const QStringView second = colon < 0 ? QStringView() : QStringView(name).mid(colon + 1);
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // A name may hold at most one colon, and each part must be a cell name. "B3:A1" is allowed,
    // because the constructor orders the corners.
    if (second.contains(QLatin1Char(':')) || !ParseCellName(first, r1, c1)
        || (colon >= 0 && !ParseCellName(second, r2, c2)))
        throw Refused(QStringLiteral("Method 'Range' of object '_Worksheet' failed"));
    if (colon < 0) {
        r2 = r1;
        c2 = c1;
    }
    return std::shared_ptr<ExcelRange>(new ExcelRange(s_, Sub(m), sheet_, ExcelRange::Cells, r1, c1, r2, c2));
}

OleRef<ExcelRange> ExcelSheet::Columns(int col) const
{
    const QString m = QStringLiteral("Columns(%1)").arg(col);
    Rec(Access::Get, m);
    // Only the column index is checked; row 1 is a fixed placeholder.
    CheckCell(1, col);
    return std::shared_ptr<ExcelRange>(
        new ExcelRange(s_, Sub(m), sheet_, ExcelRange::WholeColumns, 1, col, kXlMaxRows, col));
}

OleRef<ExcelRange> ExcelSheet::Rows(int row) const
{
    QString m;
    if (Logged())
        m = QStringLiteral("Rows(%1)").arg(row);
    Rec(Access::Get, m);
    CheckCell(row, 1);
    return std::shared_ptr<ExcelRange>(new ExcelRange(s_, Sub(m), sheet_, ExcelRange::WholeRows, row, 1, row, kXlMaxCols));
}

void ExcelSheet::Paste(const OleRef<ExcelRange>& destination, const QByteArray& picture)
{
    // Without logging, CheckAlive runs in place of the record.
    if (Logged())
        Rec(Access::Call, QStringLiteral("Paste(%1)").arg(destination->Path()));
    else
        CheckAlive();
    if (picture.isEmpty())
        throw Refused(QStringLiteral("Paste method of Worksheet class failed"));
    // The picture is anchored at the destination range's Row() and Column().
    sheet_->pictures.push_back({destination->Row(), destination->Column(), picture});
    if (auto b = sheet_->book.lock())
        b->dirty = true;
}

QString ExcelWorkbook::Name() const
{
    Rec(Access::Get, QStringLiteral("Name"), [&] { return Quote(book_->name); });
    return book_->name;
}

OleRef<ExcelSheet> ExcelWorkbook::ActiveSheet() const
{
    Rec(Access::Get, QStringLiteral("ActiveSheet"));
    // The sheet at the book's active index becomes the sheet object, with the sheet's name as its
    // path.
    const auto& sh = book_->sheets[size_t(book_->active)];
    return std::make_shared<ExcelSheet>(s_, sh->name, sh);
}

void ExcelWorkbook::SaveAs(const QString& fileName)
{
    Rec(Access::Call, QStringLiteral("SaveAs(%1)").arg(Quote(fileName)));
    // The name is taken and the book counts as saved even when file writing is off.
    if (s_->writeFiles)
        WriteXlsx(*book_, fileName);
    book_->fileName = fileName;
    book_->dirty = false;
}

void ExcelWorkbook::SetSaved(bool v)
{
    // The put is only recorded; the book's dirty flag is left unchanged.
    Rec(Access::Put, QStringLiteral("Saved"), [&] { return BoolText(v); });
}

void ExcelWorkbook::Close(bool saveChanges)
{
    Rec(Access::Call, QStringLiteral("Close(%1)").arg(BoolText(saveChanges)));
    // A book is written on close only when asked, when it changed, when it already has a name, and
    // when the session writes files.
    if (saveChanges && book_->dirty && !book_->fileName.isEmpty() && s_->writeFiles)
        WriteXlsx(*book_, book_->fileName);
    auto& books = s_->books;
    books.erase(std::remove(books.begin(), books.end(), book_), books.end());
    // If the closed book was active, the most recently added remaining book becomes active, or
    // none if no book is left.
    if (s_->activeBook == book_)
        s_->activeBook = books.empty() ? nullptr : books.back();
    // A selection held on one of the closed book's sheets is dropped.
    if (s_->selSheet && s_->selSheet->book.lock() == book_)
        s_->selSheet.reset();
}

OleRef<ExcelWorkbook> ExcelWorkbooks::Add()
{
    Rec(Access::Call, QStringLiteral("Add"));
    auto book = std::make_shared<XlBook>();
    // The counter only grows, so names are never reused after a close: Book1, Book2, and so on.
    book->name = QStringLiteral("Book%1").arg(++s_->bookCounter);
    // The setter keeps sheetsInNewWorkbook at 1 or more, so front() below always has a sheet.
    for (int i = 1; i <= s_->sheetsInNewWorkbook; ++i) {
        auto sh = std::make_shared<XlSheet>();
        sh->name = QStringLiteral("Sheet%1").arg(i);
        // Each sheet links back to its book weakly; the book owns its sheets.
        sh->book = book;
        book->sheets.push_back(sh);
    }
    s_->books.push_back(book);
    s_->activeBook = book;
    s_->selSheet = book->sheets.front();
    // The new book becomes active, with its first sheet's A1 as the selection.
    s_->sel = {1, 1, 1, 1};
    return std::make_shared<ExcelWorkbook>(s_, book->name, book);
}

int ExcelWorkbooks::Count() const
{
    const int n = int(s_->books.size());
    Rec(Access::Get, QStringLiteral("Count"), [&] { return N(n); });
    return n;
}

void ExcelWindow::Activate() { Rec(Access::Call, QStringLiteral("Activate")); }

int ExcelApplication::SheetsInNewWorkbook() const
{
    Rec(Access::Get, QStringLiteral("SheetsInNewWorkbook"), [&] { return N(s_->sheetsInNewWorkbook); });
    return s_->sheetsInNewWorkbook;
}

void ExcelApplication::SetSheetsInNewWorkbook(int v)
{
    Rec(Access::Put, QStringLiteral("SheetsInNewWorkbook"), [&] { return N(v); });
    // Accepts 1 to 255 sheets; other values are refused and the setting is kept.
    if (v < 1 || v > 255)
        throw Refused(QStringLiteral("Unable to set the SheetsInNewWorkbook property of the Application class"));
    s_->sheetsInNewWorkbook = v;
}

OleRef<ExcelWorkbooks> ExcelApplication::Workbooks() const
{
    Rec(Access::Get, QStringLiteral("Workbooks"));
    return std::make_shared<ExcelWorkbooks>(s_, Sub(QStringLiteral("Workbooks")));
}

OleRef<ExcelSheet> ExcelApplication::ActiveSheet() const
{
    Rec(Access::Get, QStringLiteral("ActiveSheet"));
    if (!s_->activeBook)
        throw Refused(QStringLiteral("There is no active sheet"));
    // Uses the active book's active index, as ExcelWorkbook::ActiveSheet does.
    const auto& sh = s_->activeBook->sheets[size_t(s_->activeBook->active)];
    return std::make_shared<ExcelSheet>(s_, sh->name, sh);
}

OleRef<ExcelRange> ExcelApplication::Selection() const
{
    Rec(Access::Get, QStringLiteral("Selection"));
    // The selection exists only after Workbooks.Add or Select, and it is cleared when its book
    // closes or the application quits.
    if (!s_->selSheet)
        throw Refused(QStringLiteral("There is no selection"));
    const XlRect& r = s_->sel;
    return std::shared_ptr<ExcelRange>(
        new ExcelRange(s_, Sub(QStringLiteral("Selection")), s_->selSheet, ExcelRange::Cells, r.r1, r.c1, r.r2, r.c2));
}

OleRef<ExcelWindow> ExcelApplication::ActiveWindow() const
{
    Rec(Access::Get, QStringLiteral("ActiveWindow"));
    return std::make_shared<ExcelWindow>(s_, Sub(QStringLiteral("ActiveWindow")));
}

bool ExcelApplication::Visible() const
{
    Rec(Access::Get, QStringLiteral("Visible"), [&] { return BoolText(s_->visible); });
    return s_->visible;
}

void ExcelApplication::SetVisible(bool v)
{
    Rec(Access::Put, QStringLiteral("Visible"), [&] { return BoolText(v); });
    s_->visible = v;
    // Showing happens only when made visible; hiding just clears the flag.
    if (v)
        s_->Show();
}

void ExcelApplication::SetDisplayAlerts(bool v)
{
    Rec(Access::Put, QStringLiteral("DisplayAlerts"), [&] { return BoolText(v); });
    s_->displayAlerts = v;
}

void ExcelApplication::SetCaption(const QString& v)
{
    Rec(Access::Put, QStringLiteral("Caption"), [&] { return Quote(v); });
    s_->caption = v;
}

void ExcelApplication::Quit()
{
    Rec(Access::Call, QStringLiteral("Quit"));
    // Every book, the active book and the selection are dropped, and the session is marked as
    // quit.
    s_->books.clear();
    s_->activeBook.reset();
    s_->selSheet.reset();
    s_->quit = true;
}
} // namespace fc::office
