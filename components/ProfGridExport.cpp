// The grid's exports to the word processor and to the spreadsheet. Each
// drives the application one automation statement after the other; every
// counted statement starts with one counted accessor, which reports
// progress and is where a stop request takes effect. Each export predicts
// its step total beforehand by the same comparisons, so that the last
// progress position equals the total.

#include <array>
#include <cstdlib>
#include <exception>

#include "ProfGrid.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

using namespace fc::office;

namespace {

constexpr int kPixelsPerInch = ScreenPixelsPerInch;

// Paragraph alignment numbers for Word: 0 left, 1 centre, 2 right; any other alignment is written
// as left.
int WordAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify: return 2;
    case taCenter: return 1;
    default: return 0;
    }
}

qint16 ExcelAlignment(TAlignment a)
{
    switch (a) {
    case taRightJustify: return qint16(xlRight);
    case taCenter: return qint16(xlCenter);
    default: return qint16(xlLeft);
    }
}

// Any vertical alignment other than bottom or centre is written as top.
qint16 ExcelVertAlignment(quint8 v)
{
    switch (v) {
    case vaBottom: return qint16(xlBottom);
    case vaCenter: return qint16(xlCenter);
    default: return qint16(xlTop);
    }
}

// Each style flag that is set costs one extra statement in the column formatting; the step counts
// add this.
int StyleCount(const TFont& f) { return int(f.Bold()) + int(f.Italic()) + int(f.Underline()) + int(f.StrikeOut()); }

// A negative Size is written as its magnitude.
int SizeOf(const TFont& f) { return std::abs(f.Size()); }

// Rethrows the exception being handled, so it may be called only inside a catch block; outside
// one, throw with no operand ends the program through std::terminate.
QString ErrorText()
{
    try {
        throw;
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ShowStartFailure(const QString& application)
{
    TMessageRequest r;
    r.Caption = QStringLiteral("Error");
    r.Text = QStringLiteral("Could not start Microsoft %1\r\n\r\n").arg(application) + ErrorText();
    r.Type = TMsgDlgType::mtError;
    r.Buttons = mbOK;
    fc::Dialogs().MessageBox(r);
}

} // namespace

// Used when Word takes indexed colours (version 8 or below). The colour is converted to RGB and
// must match one of the 16 entries exactly; any other colour gives 0.
int WordColorIndex(TColor color)
{
    struct Entry {
        TColor rgb;
        int index;
    };
    static constexpr Entry table[] = {
        {clBlack, 1},  {clBlue, 2},   {clAqua, 3},    {clLime, 4},    {clFuchsia, 5}, {clRed, 6},
        {clYellow, 7}, {clWhite, 8},  {clNavy, 9},    {clTeal, 10},   {clGreen, 11},  {clPurple, 12},
        {clMaroon, 13}, {clOlive, 14}, {clGray, 15},  {clSilver, 16},
    };
    const TColor rgb = fc::ColorToRGB(color);
    for (const Entry& e : table)
        if (e.rgb == rgb)
            return e.index;
    return 0;
}

// ---------------------------------------------------------------------------
// Shared parts

void TProfGrid::FireExportProgress(int position, int endPosition)
{
    // The handler may set stopExport_. A position of -1 with end 0 marks the end of an export,
    // whether it succeeded or failed.
    if (OnExportProgress)
        OnExportProgress(*this, position, endPosition, stopExport_);
}

template <class T>
OleRef<T> TProfGrid::CountedAccess(const OleRef<T>& ref)
{
    // The counter rises before the handler runs, so positions go 1, 2, … up to the predicted
    // total.
    ++exportPosition_;
    OleRef<T> result = ref;
    FireExportProgress(exportPosition_, exportEndPosition_);
    // The flag is read after the handler, which may also take a request back.
    if (stopExport_)
        result.Clear();
    return result;
}

// Each call counts one step. Statements that use the stored references directly, such as the final
// Activate, are not counted.
OleRef<WordApplication> TProfGrid::GetWordApplication() { return CountedAccess(wordApplication_); }
OleRef<WordDocument> TProfGrid::GetWordDocument() { return CountedAccess(wordDocument_); }
OleRef<WordTable> TProfGrid::GetWordTable() { return CountedAccess(wordTable_); }
OleRef<ExcelApplication> TProfGrid::GetExcelApplication() { return CountedAccess(excelApplication_); }
OleRef<ExcelSheet> TProfGrid::GetExcelSheet() { return CountedAccess(excelSheet_); }

// Columns are walked right to left; in each column, r always sits on the top row of the next cell.
// merge fires for a cell over several rows (once per column it covers) or at the right visible
// column of a one-row cell over several columns; format then gets the block's 1-based top row and
// left visible column. A plain cell is formatted at its own slot. Example: a one-row cell over
// columns 1-2 is merged and formatted at k 2 and skipped at k 1.
void TProfGrid::WalkExportCells(const std::function<void(int k, int r, int bottomRow, int leftVisibleCol)>& merge,
                                const std::function<void(TProfGridCell& cell, int k, int row, int col)>& format)
{
    const int cols = ColCount();
    const int rows = RowCount();
    for (int k = cols - 1; k >= 0; --k) {
        int r = 0;
        do {
            TProfGridCell& c = Cell(k, r);
            const int bottom = c.BottomRow();
            const int left = c.LeftVisibleCol();
            const int right = c.RightVisibleCol();
            if (r != bottom || (k == right && k != left)) {
                merge(k, r, bottom, left);
                format(c, k, r + 1, left + 1);
            } else if (c.TopRow() == bottom && (k == cols - 1 || right <= k)) {
                format(c, k, r + 1, k + 1);
            }
            r = bottom + 1;
        } while (r < rows);
    }
}

namespace {

// A tab inside a cell text would split that cell when the text becomes a
// table. It goes into the text as a character that neither a cell text nor
// the line-break tag holds, and is turned back into a tab after the
// conversion. Empty when no cell text holds a tab.
QString TabStandIn(TProfGrid& g)
{
    // The tag starts the set of used characters. Each cell text is added once, at its top row and
    // left visible column.
    QString used = g.ExportTag();
    bool tab = false;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int k = 0; k < g.ColCount(); ++k) {
            TProfGridCell& c = g.Cell(k, r);
            if (c.TopRow() != r || c.LeftVisibleCol() != k)
                continue;
            used += c.Text();
            tab = tab || c.Text().contains(QLatin1Char('\t'));
        }
    if (!tab)
        return {};
    // The first character of the private use range that appears in no cell text and not in the
    // tag; empty when every one is taken.
    for (char16_t u = 0xE000; u <= 0xF8FF; ++u)
        if (!used.contains(QChar(u)))
            return QString(QChar(u));
    return {};
}

} // namespace

// One line per row, with a tab before every column after the first, even over slots covered by
// merged cells. Those slots stay empty fields, so each line has ColCount fields for the conversion
// into a table of that many columns.
QString TProfGrid::BuildExportText()
{
    const QString& tag = ExportTag();
    const QString tabStandIn = TabStandIn(*this);
    QString text;
    for (int r = 0; r < RowCount(); ++r) {
        for (int k = 0; k < ColCount(); ++k) {
            // The tab comes before the continue, so a covered slot still keeps its field.
            if (k > 0)
                text += QLatin1Char('\t');
            TProfGridCell& c = Cell(k, r);
            if (c.TopRow() != r || c.LeftVisibleCol() != k)
                continue;
            // First occurrence to last, as the tag (which holds no carriage
            // return) may join a carriage return to a following line feed.
            QString piece = c.Text();
            if (!tabStandIn.isEmpty())
                piece.replace(QLatin1Char('\t'), tabStandIn);
            // Example: "a\r\nb" becomes "a" + tag + "b". A lone line feed stays as it is.
            for (int i = piece.indexOf(QLatin1String("\r\n")); i >= 0; i = piece.indexOf(QLatin1String("\r\n")))
                piece.replace(i, 2, tag);
            for (int i = piece.indexOf(QLatin1Char('\r')); i >= 0; i = piece.indexOf(QLatin1Char('\r')))
                piece.replace(i, 1, tag);
            text += piece;
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

// ---------------------------------------------------------------------------
// Word

namespace {

// The cell's differences from the walked column, in the order they are
// written; each true entry is one statement.
struct WordCellDiffs {
    // The same ten checks drive both the step count and the statements written, so the two always
    // agree.
    bool vAlign, align, name, fontColor, size, bold, italic, underline, strike, color;
    int Count() const
    {
        return int(vAlign) + int(align) + int(name) + int(fontColor) + int(size) + int(bold) + int(italic)
               + int(underline) + int(strike) + int(color);
    }
};

WordCellDiffs WordDiffs(const TProfGridCell& c, const TProfGridCol& k)
{
    const TFont& cf = c.Font();
    const TFont& kf = k.Font();
    // Vertical alignment counts whenever it is bottom or centre, whatever the column says, as the
    // column formatting writes no vertical alignment.
    return {c.VertAlignment() == vaBottom || c.VertAlignment() == vaCenter,
            c.Alignment() != k.Alignment(),
            cf.Name != kf.Name,
            cf.Color != kf.Color,
            cf.Size() != kf.Size(),
            cf.Bold() != kf.Bold(),
            cf.Italic() != kf.Italic(),
            cf.Underline() != kf.Underline(),
            cf.StrikeOut() != kf.StrikeOut(),
            c.Color() != k.Color()};
}

// The document table's cells as the merges made so far leave them. The table
// numbers the cells of a row from the left, one number per cell however many
// columns it spans, so once a block is merged the grid column no longer
// names the table cell: the walk visits a block once per column, and
// the later visits would otherwise name the cells to the block's right.
class WordTableSlots {
public:
    // Each slot starts as its own cell, numbered row * cols + col, with an area of that slot
    // alone.
    WordTableSlots(int rows, int cols) : cols_(cols), cell_(size_t(rows) * size_t(cols)), area_(cell_.size())
    {
        for (size_t i = 0; i < cell_.size(); ++i) {
            cell_[i] = int(i);
            const int r = int(i / size_t(cols)), c = int(i % size_t(cols));
            area_[i] = {r, c, r, c};
        }
    }
    // The table's number (from 1) of the cell over grid slot (row, col).
    int CellIndex(int row, int col) const
    {
        // Counts the changes of cell id from column 0 up to col. Example: ids [0,1,1,3] with col 3
        // give 3.
        int n = 0, prev = -1;
        for (int c = 0; c <= col; ++c) {
            const int id = At(row, c);
            if (id != prev)
                ++n;
            prev = id;
        }
        return n;
    }
    // The cells over the two slots become one, over the rectangle they span;
    // cells reaching out of it widen it, as the document's merge takes them
    // in whole.
    void Merge(int row1, int col1, int row2, int col2)
    {
        std::array<int, 4> m = {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                                std::max(col1, col2)};
        // The rectangle grows until no cell over it reaches outside. Example: merging (0,0)-(1,0)
        // while (1,0) already belongs to a cell over (1,0)-(1,1) widens the rectangle to
        // (0,0)-(1,1).
        for (bool grew = true; grew;) {
            grew = false;
            for (int r = m[0]; r <= m[2]; ++r)
                for (int c = m[1]; c <= m[3]; ++c) {
                    const std::array<int, 4>& a = area_[size_t(At(r, c))];
                    const std::array<int, 4> u = {std::min(m[0], a[0]), std::min(m[1], a[1]), std::max(m[2], a[2]),
                                                  std::max(m[3], a[3])};
                    grew = grew || u != m;
                    m = u;
                }
        }
        // The merged cell takes the id of its top-left slot; the areas of the ids it absorbed are
        // no longer reached from any slot.
        const int id = At(m[0], m[1]);
        area_[size_t(id)] = m;
        for (int r = m[0]; r <= m[2]; ++r)
            for (int c = m[1]; c <= m[3]; ++c)
                cell_[size_t(r) * size_t(cols_) + size_t(c)] = id;
    }

private:
    int At(int row, int col) const { return cell_[size_t(row) * size_t(cols_) + size_t(col)]; }
    int cols_;
    std::vector<int> cell_;               // by slot: the cell over it
    std::vector<std::array<int, 4>> area_; // by cell: top, left, bottom, right
};


} // namespace

int TProfGrid::CountWordSteps(bool FormatAllCells)
{
    // 22 counted statements run before the column loop: the option reads and writes, the text, the
    // conversion, the twelve find statements and the column spacing.
    int steps = 22;
    for (int c = 0; c < ColCount(); ++c)
        steps += 7 + StyleCount(Columns(c).Font());
    // Each merge costs two GetWordTable calls; a cell is formatted only in the rows that
    // formatting reaches.
    WalkExportCells([&](int, int, int, int) { steps += 2; },
                    [&](TProfGridCell& cell, int k, int row, int) {
                        if (FormatAllCells || row - 1 < FixedRows())
                            steps += WordDiffs(cell, Columns(k)).Count();
                    });
    if (!TabStandIn(*this).isEmpty())
        steps += 3;
    // The six statements after the walk, up to making Word visible.
    return steps + 6;
}

bool TProfGrid::ExportToWord(bool FormatAllCells)
{
    bool result = true;
    exportPosition_ = 0;
    stopExport_ = false;
    lastExportError_.clear();
    try {
        wordDocument_ = fc::Office().CreateWordDocument();
        wordApplication_ = wordDocument_->Application();
        // The major version: the text before the first ".", which must be a number.
        const int dot = wordApplication_->Version().indexOf(QLatin1Char('.'));
        wordVersion_ = fc::StrToInt(wordApplication_->Version().left(dot < 0 ? 0 : dot));
        wordApplication_->SetVisible(false);
        // The total is counted once Word is running and before the first counted statement.
        exportEndPosition_ = CountWordSteps(FormatAllCells);
        FireExportProgress(0, exportEndPosition_);
    } catch (...) {
        ShowStartFailure(QStringLiteral("Word"));
        FireExportProgress(-1, 0);
        stopExport_ = true;
        return true;
    }

    try {
        // Versions above 8 take RGB colours; earlier ones take the 16-colour index.
        const bool rgb = wordVersion_ > 8;
        // The saved options are restored at the end of a successful export; on failure the
        // document is closed instead.
        const bool spelling = GetWordApplication()->Options()->CheckSpellingAsYouType();
        const bool grammar = GetWordApplication()->Options()->CheckGrammarAsYouType();
        const bool pagination = GetWordApplication()->Options()->Pagination();
        GetWordApplication()->Options()->SetCheckSpellingAsYouType(false);
        GetWordApplication()->Options()->SetCheckGrammarAsYouType(false);
        GetWordApplication()->Options()->SetPagination(false);
        GetWordDocument()->Range()->SetText(BuildExportText());
        GetWordDocument()->Range()->Select();
        wordTable_ = GetWordApplication()->Selection()->ConvertToTable(wdSeparateByTabs, ColCount(), RowCount());
        // Replaces every tag with ^p, Word's paragraph mark, so the line breaks in a cell become
        // paragraphs inside that table cell.
        GetWordApplication()->Selection()->Find()->Replacement()->ClearFormatting();
        GetWordApplication()->Selection()->Find()->SetText(ExportTag());
        GetWordApplication()->Selection()->Find()->Replacement()->SetText(QStringLiteral("^p"));
        GetWordApplication()->Selection()->Find()->SetForward(true);
        GetWordApplication()->Selection()->Find()->SetWrap(wdFindContinue);
        GetWordApplication()->Selection()->Find()->SetFormat(false);
        GetWordApplication()->Selection()->Find()->SetMatchCase(true);
        GetWordApplication()->Selection()->Find()->SetMatchWholeWord(false);
        GetWordApplication()->Selection()->Find()->SetMatchWildcards(false);
        GetWordApplication()->Selection()->Find()->SetMatchSoundsLike(false);
        GetWordApplication()->Selection()->Find()->SetMatchAllWordForms(false);
        GetWordApplication()->Selection()->Find()->Execute(wdReplaceAll);
        if (const QString tabStandIn = TabStandIn(*this); !tabStandIn.isEmpty()) {
            GetWordApplication()->Selection()->Find()->SetText(tabStandIn);
            GetWordApplication()->Selection()->Find()->Replacement()->SetText(QStringLiteral("^t"));
            GetWordApplication()->Selection()->Find()->Execute(wdReplaceAll);
        }
        GetWordTable()->Rows()->SetSpaceBetweenColumns(0);

        for (int c = 1; c <= ColCount(); ++c) {
            const TProfGridCol& K = Columns(c - 1);
            const TFont& f = K.Font();
            // Points from pixels: 120 px at 96 pixels per inch gives 120 * 72 / 96 = 90 pt.
            // Selecting the column lets the following Selection statements apply to it.
            GetWordTable()->Columns()->Item(c)->SetWidth(double(K.Width()) * 72 / kPixelsPerInch);
            GetWordTable()->Columns()->Item(c)->Select();
            GetWordApplication()->Selection()->Paragraphs()->SetAlignment(WordAlignment(K.Alignment()));
            GetWordApplication()->Selection()->Font()->SetName(f.Name);
            GetWordApplication()->Selection()->Font()->SetSize(SizeOf(f));
            if (rgb)
                GetWordApplication()->Selection()->Font()->SetColor(fc::ColorToRGB(f.Color));
            else
                GetWordApplication()->Selection()->Font()->SetColorIndex(WordColorIndex(f.Color));
            // Styles are only switched on here, one statement per flag set, which matches
            // StyleCount.
            if (f.Bold())
                GetWordApplication()->Selection()->Font()->SetBold(true);
            if (f.Italic())
                GetWordApplication()->Selection()->Range()->Font()->SetItalic(true);
            if (f.Underline())
                GetWordApplication()->Selection()->Range()->Font()->SetUnderline(true);
            if (f.StrikeOut())
                GetWordApplication()->Selection()->Range()->Font()->SetStrikeThrough(true);
            if (rgb)
                GetWordApplication()->Selection()->Range()->Shading()->SetBackgroundPatternColor(
                    fc::ColorToRGB(K.Color()));
            else
                GetWordApplication()->Selection()->Range()->Shading()->SetBackgroundPatternColorIndex(
                    WordColorIndex(K.Color()));
        }

        // The cell's differences from the walked column K, into table cell T.
        auto FormatWordCell = [&](TProfGridCell& C, int k, int Row, int Col) {
            const TProfGridCol& K = Columns(k);
            const WordCellDiffs d = WordDiffs(C, K);
            const TFont& cf = C.Font();
            // Only bottom and centre are written, matching d.vAlign.
            if (C.VertAlignment() == vaBottom)
                GetWordTable()->Cell(Row, Col)->SetVerticalAlignment(wdCellAlignVerticalBottom);
            else if (C.VertAlignment() == vaCenter)
                GetWordTable()->Cell(Row, Col)->SetVerticalAlignment(wdCellAlignVerticalCenter);
            if (d.align)
                GetWordTable()->Cell(Row, Col)->Range()->Paragraphs()->SetAlignment(WordAlignment(C.Alignment()));
            if (d.name)
                GetWordTable()->Cell(Row, Col)->Range()->Font()->SetName(cf.Name);
            if (d.fontColor) {
                if (rgb)
                    GetWordTable()->Cell(Row, Col)->Range()->Font()->SetColor(fc::ColorToRGB(cf.Color));
                else
                    GetWordTable()->Cell(Row, Col)->Range()->Font()->SetColorIndex(WordColorIndex(cf.Color));
            }
            if (d.size)
                GetWordTable()->Cell(Row, Col)->Range()->Font()->SetSize(SizeOf(cf));
            if (d.bold)
                GetWordTable()->Cell(Row, Col)->Range()->Font()->SetBold(cf.Bold());
            if (d.italic)
                GetWordTable()->Cell(Row, Col)->Range()->Font()->SetItalic(cf.Italic());
            if (d.underline)
                GetWordTable()->Cell(Row, Col)->Range()->Font()->SetUnderline(cf.Underline());
            if (d.strike)
                GetWordTable()->Cell(Row, Col)->Range()->Font()->SetStrikeThrough(cf.StrikeOut());
            if (d.color) {
                if (rgb)
                    GetWordTable()->Cell(Row, Col)->Range()->Shading()->SetBackgroundPatternColor(
                        fc::ColorToRGB(C.Color()));
                else
                    GetWordTable()->Cell(Row, Col)->Range()->Shading()->SetBackgroundPatternColorIndex(
                        WordColorIndex(C.Color()));
            }
        };
        // Tracks the document's merges so that grid slots can be turned into the table's cell
        // numbers.
        WordTableSlots table(RowCount(), ColCount());
        WalkExportCells(
            [&](int k, int r, int bottom, int left) {
                // The block's bottom-left cell is looked up before this merge is recorded; then
                // the walked slot's cell is merged with it, and the slot map takes the same merge.
                OleRef<WordCell> other = GetWordTable()->Cell(bottom + 1, table.CellIndex(bottom, left));
                GetWordTable()->Cell(r + 1, table.CellIndex(r, k))->Merge(other);
                table.Merge(r, k, bottom, left);
            },
            [&](TProfGridCell& C, int k, int Row, int Col) {
                // Row is 1-based, so Row - 1 < FixedRows is the fixed-row test.
                if (FormatAllCells || Row - 1 < FixedRows())
                    FormatWordCell(C, k, Row, table.CellIndex(Row - 1, Col - 1));
            });

        // Moves the cursor to the start of the document.
        GetWordApplication()->Selection()->HomeKey(wdStory);
        GetWordApplication()->ActiveWindow()->View()->SetType(wdNormalView);
        GetWordApplication()->Options()->SetCheckSpellingAsYouType(spelling);
        GetWordApplication()->Options()->SetCheckGrammarAsYouType(grammar);
        GetWordApplication()->Options()->SetPagination(pagination);
        // Word stays hidden from the start of the export until all of it is written.
        GetWordApplication()->SetVisible(true);

        // Uses the stored reference directly, so it is not counted.
        wordApplication_->Activate();
        wordApplication_.Clear();
        FireExportProgress(-1, 0);
    } catch (...) {
        lastExportError_ = ErrorText();
        FireExportProgress(-1, 0);
        result = false;
        stopExport_ = true;
        // Throw the half-made document away; the first error ends the clean-up.
        try {
            wordDocument_->SetSaved(true);
            wordDocument_->Close();
            // Word stays open and visible if other documents remain; otherwise it quits.
            if (wordApplication_->Documents()->Count() > 0)
                wordApplication_->SetVisible(true);
            else
                wordApplication_->Quit();
        } catch (...) {
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Excel

namespace {

struct ExcelCellDiffs {
    bool vAlign, align, name, size, fontColor, color, bold, italic, underline, strike;
    int Count() const
    {
        return int(vAlign) + int(align) + int(name) + int(size) + int(fontColor) + int(color) + int(bold)
               + int(italic) + int(underline) + int(strike);
    }
};

ExcelCellDiffs ExcelDiffs(const TProfGridCell& c, const TProfGridCol& k)
{
    const TFont& cf = c.Font();
    const TFont& kf = k.Font();
    // Unlike Word, Excel columns get a vertical alignment, so the cell's is compared with the
    // column's.
    return {c.VertAlignment() != k.VertAlignment(),
            c.Alignment() != k.Alignment(),
            cf.Name != kf.Name,
            cf.Size() != kf.Size(),
            cf.Color != kf.Color,
            c.Color() != k.Color(),
            cf.Bold() != kf.Bold(),
            cf.Italic() != kf.Italic(),
            cf.Underline() != kf.Underline(),
            cf.StrikeOut() != kf.StrikeOut()};
}

// An in-cell line break is a line feed alone in the sheet.
QString SheetText(const QString& text)
{
    // Only CRLF pairs are changed; a lone carriage return stays.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

} // namespace

int TProfGrid::CountExcelSteps(bool FormatAllCells)
{
    // 13 counted statements run before the column loop: workbook setup, the range selection, the
    // borders and the wrap.
    int steps = 13;
    for (int c = 0; c < ColCount(); ++c)
        steps += 13 + StyleCount(Columns(c).Font());
    for (int r = 0; r < RowCount(); ++r)
        if (RowHeights(r) == 0)
            ++steps;
    // Each merge costs three GetExcelSheet calls; each non-empty text costs one write.
    WalkExportCells([&](int, int, int, int) { steps += 3; },
                    [&](TProfGridCell& cell, int k, int row, int) {
                        // row is 1-based, so row <= FixedRows is the same fixed-row test the Word
                        // count uses.
                        if (FormatAllCells || row <= FixedRows())
                            steps += ExcelDiffs(cell, Columns(k)).Count();
                        if (!cell.Text().isEmpty())
                            ++steps;
                    });
    // The two statements after the walk: selecting A1 and making Excel visible.
    return steps + 2;
}

bool TProfGrid::ExportToExcel(bool FormatAllCells)
{
    bool result = false;
    // Unlike Word, the total is counted before Excel is reached.
    exportEndPosition_ = CountExcelSteps(FormatAllCells);
    exportPosition_ = 0;
    stopExport_ = false;
    lastExportError_.clear();
    bool startedHere = false;
    try {
        // A running Excel is used first. Only when none is found is one started, and startedHere
        // records it so a failure quits only an Excel started here.
        try {
            excelApplication_ = fc::Office().GetActiveExcel();
        } catch (...) {
            excelApplication_ = fc::Office().CreateExcel();
            startedHere = true;
        }
        FireExportProgress(0, exportEndPosition_);
    } catch (...) {
        ShowStartFailure(QStringLiteral("Excel"));
        stopExport_ = true;
        return false;
    }

    OleRef<ExcelWorkbook> added;
    try {
        // The new workbook gets a single sheet.
        GetExcelApplication()->SetSheetsInNewWorkbook(1);
        added = GetExcelApplication()->Workbooks()->Add();
        excelSheet_ = GetExcelApplication()->ActiveSheet();
        {
            // Selects the whole grid area so the borders and text wrapping cover every cell.
            OleRef<ExcelRange> last = GetExcelSheet()->Cells(RowCount(), ColCount());
            OleRef<ExcelRange> first = GetExcelSheet()->Cells(1, 1);
            GetExcelSheet()->Range(first, last)->Select();
        }
        // Every border index in this range gets a continuous line.
        for (int i = xlEdgeLeft; i <= xlInsideHorizontal; ++i)
            GetExcelApplication()->Selection()->Borders(i)->SetLineStyle(xlContinuous);
        GetExcelApplication()->Selection()->SetWrapText(true);

        for (int c = 1; c <= ColCount(); ++c) {
            const TProfGridCol& K = Columns(c - 1);
            const TFont& f = K.Font();
            {
                OleRef<ExcelRange> bottom = GetExcelSheet()->Cells(RowCount(), c);
                OleRef<ExcelRange> top = GetExcelSheet()->Cells(1, c);
                GetExcelSheet()->Range(top, bottom)->Select();
            }
            const double columnWidth = GetExcelSheet()->Columns(c)->ColumnWidth();
            const double width = GetExcelSheet()->Columns(c)->Width();
            // The sheet column's own ratio of character units to points,
            // for a width a twelfth above the grid column's.
            {
                OleRef<ExcelRange> column = GetExcelSheet()->Columns(c);
                // Example: with a ratio of 0.2 character units per point, 120 px at 96 pixels per
                // inch gives 120 * 78 / 96 = 97.5, so the column width is 19.5 units.
                column->SetColumnWidth(fc::Divide(columnWidth, width) * K.Width() * 78 / kPixelsPerInch);
            }
            GetExcelApplication()->Selection()->SetVerticalAlignment(ExcelVertAlignment(K.VertAlignment()));
            GetExcelApplication()->Selection()->SetHorizontalAlignment(ExcelAlignment(K.Alignment()));
            GetExcelApplication()->Selection()->Font()->SetName(f.Name);
            GetExcelApplication()->Selection()->Font()->SetSize(SizeOf(f));
            GetExcelApplication()->Selection()->Font()->SetColor(fc::ColorToRGB(f.Color));
            GetExcelApplication()->Selection()->Interior()->SetColor(fc::ColorToRGB(K.Color()));
            if (f.Bold())
                GetExcelApplication()->Selection()->Font()->SetBold(true);
            if (f.Italic())
                GetExcelApplication()->Selection()->Font()->SetItalic(true);
            if (f.Underline())
                GetExcelApplication()->Selection()->Font()->SetUnderline(true);
            if (f.StrikeOut())
                GetExcelApplication()->Selection()->Font()->SetStrikeThrough(true);
            // The text format "@" keeps cell texts from being read as numbers or dates.
            GetExcelSheet()->Columns(c)->SetNumberFormat(QStringLiteral("@"));
        }

        // Grid rows of height 0 are hidden in the sheet as well.
        for (int r = 1; r <= RowCount(); ++r)
            if (RowHeights(r - 1) == 0)
                GetExcelSheet()->Rows(r)->SetRowHeight(0);

        // The cell's differences from the walked column K (fixed rows only
        // unless FormatAllCells), then its text, into sheet cell X.
        auto FormatExcelCell = [&](TProfGridCell& C, int k, int Row, int Col) {
            if (FormatAllCells || Row <= FixedRows()) {
                const TProfGridCol& K = Columns(k);
                const ExcelCellDiffs d = ExcelDiffs(C, K);
                const TFont& cf = C.Font();
                if (d.vAlign)
                    GetExcelSheet()->Cells(Row, Col)->SetVerticalAlignment(ExcelVertAlignment(C.VertAlignment()));
                if (d.align)
                    GetExcelSheet()->Cells(Row, Col)->SetHorizontalAlignment(ExcelAlignment(C.Alignment()));
                if (d.name)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetName(cf.Name);
                if (d.size)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetSize(SizeOf(cf));
                if (d.fontColor)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetColor(fc::ColorToRGB(cf.Color));
                if (d.color)
                    GetExcelSheet()->Cells(Row, Col)->Interior()->SetColor(fc::ColorToRGB(C.Color()));
                if (d.bold)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetBold(cf.Bold());
                if (d.italic)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetItalic(cf.Italic());
                if (d.underline)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetUnderline(cf.Underline());
                if (d.strike)
                    GetExcelSheet()->Cells(Row, Col)->Font()->SetStrikeThrough(cf.StrikeOut());
            }
            // Empty texts are not written, matching the step count.
            if (!C.Text().isEmpty())
                GetExcelSheet()->SetCells(Row, Col, SheetText(C.Text()));
        };
        WalkExportCells(
            [&](int k, int r, int bottom, int left) {
                // Merges the range from the walked slot to the block's bottom row and left visible
                // column; later visits to the same block merge a range that is already inside it.
                OleRef<ExcelRange> corner = GetExcelSheet()->Cells(bottom + 1, left + 1);
                OleRef<ExcelRange> start = GetExcelSheet()->Cells(r + 1, k + 1);
                GetExcelSheet()->Range(start, corner)->Merge();
            },
            FormatExcelCell);

        GetExcelSheet()->Cells(1, 1)->Select();
        GetExcelApplication()->SetVisible(true);

        excelApplication_->ActiveWindow()->Activate();
        // The end is signalled before the references are released.
        FireExportProgress(-1, 0);
        excelSheet_.Clear();
        excelApplication_.Clear();
        result = true;
    } catch (...) {
        lastExportError_ = ErrorText();
        FireExportProgress(-1, 0);
        try {
            // When Excel was started here, alerts are turned off so that quitting does not ask
            // about the unsaved workbook.
            if (startedHere) {
                excelApplication_->SetDisplayAlerts(false);
                excelApplication_->Quit();
            } else if (added) {
                // The user's own Excel: only the workbook added here goes,
                // unsaved; the user's workbooks and the application stay.
                added->Close(false);
            }
            excelSheet_.Clear();
            excelApplication_.Clear();
        } catch (...) {
        }
    }
    return result;
}
