// The grid model's properties, defaults, guards, accessors, counts and the
// update bracket.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "ProfGridChecks.h"
#include "components/ProfGrid.h"
#include "platform/BlockPool.h"
#include "platform/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// Counts what the widget would be asked to paint.
class CountingGrid : public TProfGrid {
public:
    // Counts PaintControl calls, which stand for whole-control repaints; the tests that read it
    // first call SetWindowHandleCreated(true).
    int paints = 0;
    // One (column, row) pair per PaintCell call, in call order and with repeats; tests turn it
    // into a set where only which cells were painted matters.
    std::vector<std::pair<int, int>> cellPaints;

protected:
    // Overridden to count instead of draw, so a test can check how often the grid asks for a
    // repaint without a real window.
    void PaintControl() override { ++paints; }
    void PaintCell(int c, int r, bool) override { cellPaints.emplace_back(c, r); }
};

// Runs f and returns the message of the EListError it throws, or "no error" when f returns
// normally; any other exception leaves this function and fails the test.
QString ErrorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EListError& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(ProfGrid, ConstructionDefaults)
{
    TProfGrid g;
    // About is a fixed string; SetAbout further down is expected to leave it unchanged.
    EXPECT_EQ(g.About(), QStringLiteral("v1.05.19"));
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.BorderForText(), 2);
    EXPECT_EQ(g.ClipboardLineBreak(), clbSoftEnter);
    EXPECT_EQ(g.ClipboardLineBreakText(), QStringLiteral("\n"));
    EXPECT_EQ(g.Color(), clWindow);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_TRUE(g.DefaultDrawing());
    EXPECT_EQ(g.Font().Name, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(g.Font().Height, -11);
    // Height -11 and Size 8 describe the same default font; SetSize(12) further down gives a
    // height of -16.
    EXPECT_EQ(g.Font().Size(), 8);
    EXPECT_EQ(g.DefaultRowHeight(), 20);
    EXPECT_EQ(g.EditColor(), clWindow);
    EXPECT_EQ(g.EllipsisCharacter(), QString(QChar(0x2026)));
    EXPECT_EQ(g.ExportTag(), QStringLiteral("ProfGridTag"));
    EXPECT_EQ(g.FixedColor(), clBtnFace);
    EXPECT_EQ(g.FixedGridLineColor(), clBlack);
    EXPECT_EQ(g.GridLineColor(), clSilver);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.SelectColor(), clHighlight);
    EXPECT_TRUE(g.WordWrap());
    EXPECT_EQ(g.ScrollBars(), ssBoth);
    EXPECT_EQ(g.BorderStyle(), bsSingle);
    // The default option set; pgoRowSelect and pgoAlwaysShowEditor are not in it, and later tests
    // add them.
    const TProfGridOptions expected{pgoFixedVertLine, pgoFixedHorzLine, pgoVertLine,           pgoHorzLine,
                                    pgoRangeSelect,   pgoTabs,          pgoDrawFocusRectangle, pgoMultiLineCells};
    EXPECT_EQ(g.Options(), expected);
    EXPECT_EQ(g.PrintOptions(), poUseVertLine | poUseHorzLine | poUseFixedVertLine | poUseFixedHorzLine);
    EXPECT_EQ(g.PrintMargins().Left(), 0.0);
    EXPECT_EQ(g.HeaderFont(), g.Font());
    // Every row and column starts at the default height of 20 and width of 64.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(g.RowHeights(r), 20);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(g.ColWidths(c), 64);
        EXPECT_EQ(g.Columns(c).Width(), 64);
        // Column 0 is the one fixed column, so it takes the fixed colour; the others take the grid
        // colour.
        EXPECT_EQ(g.Columns(c).Color(), c == 0 ? clBtnFace : clWindow);
        EXPECT_EQ(g.Columns(c).GroupLevel(), 0);
        EXPECT_EQ(&g.LayoutColumns(c), &g.Columns(c));
        // No cell exists until one is asked for through Cell or CellAt.
        EXPECT_EQ(g.Columns(c).SlotCount(), 0) << "cells appear only on demand";
    }
    // A new cell: colours by fixed area, the column's font and alignment.
    EXPECT_EQ(g.Cell(0, 2).Color(), clBtnFace);
    EXPECT_EQ(g.Cell(2, 0).Color(), clBtnFace);
    EXPECT_EQ(g.Cell(2, 2).Color(), clWindow);
    EXPECT_EQ(g.Cell(2, 2).Height(), 20);
    EXPECT_EQ(g.Cell(2, 2).Font(), g.Font());
    EXPECT_EQ(g.Cell(2, 2).Alignment(), taLeftJustify);
    // Asking for Cell(2, 2) left column 2 with three slots, rows 0 to 2, so a column holds slots
    // up to the highest row asked for.
    EXPECT_EQ(g.Columns(2).SlotCount(), 3);
    EXPECT_EQ(&g.Cell(2, 2), &g.Columns(2).CellAt(2));
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, OutOfRangeIndexesRaiseTheListError)
{
    TProfGrid g;
    // The message names the indexes that were given, column first, so a bad column and a bad row
    // can be told apart.
    EXPECT_EQ(ErrorText([&] { g.Cell(5, 0); }), QStringLiteral("List index out of bounds (5, 0)"));
    EXPECT_EQ(ErrorText([&] { g.Cell(0, -1); }), QStringLiteral("List index out of bounds (0, -1)"));
    EXPECT_EQ(ErrorText([&] { g.Columns(5); }), QStringLiteral("List index out of bounds (5)"));
    EXPECT_EQ(ErrorText([&] { g.LayoutColumns(-1); }), QStringLiteral("List index out of bounds (-1)"));
    EXPECT_EQ(ErrorText([&] { g.ColWidths(5); }), QStringLiteral("List index out of bounds (5)"));
    EXPECT_EQ(ErrorText([&] { g.RowHeights(7); }), QStringLiteral("List index out of bounds (7)"));
    // The grid has five rows (0 to 4), so index 5 is past the end of the column's cells.
    EXPECT_EQ(ErrorText([&] { g.Columns(1).CellAt(5); }), QStringLiteral("List index out of bounds (5)"));
    // Column 4 and row 4 are the last valid indexes of the default five-by-five grid.
    EXPECT_EQ(ErrorText([&] { g.Cell(4, 4); }), QStringLiteral("no error"));
    // The refused CellAt(5) made no slot in column 1.
    EXPECT_EQ(g.Columns(1).SlotCount(), 0) << "a refused index creates nothing";
}

TEST(ProfGrid, SettersIgnoreInvalidAndUnchangedValues)
{
    TProfGrid g;
    // Each value in this block is invalid or left alone by its setter; the checks below expect
    // every property to keep its default.
    g.SetRowCount(0);
    g.SetColCount(0);
    g.SetBorderForText(-1);
    g.SetDefaultColWidth(0);
    g.SetGridLineWidth(-1);
    g.SetExportTag(QString());
    g.SetAbout(QStringLiteral("v9"));
    // Five fixed rows would leave no scrolling row in a five-row grid, and -1 is negative, so both
    // calls are ignored.
    g.SetFixedRows(5);
    g.SetFixedRows(-1);
    g.SetFixedCols(5);
    // A width above MaxWidth is clamped: 150 becomes 100. A width below MinWidth goes up: 10
    // becomes 30.
    g.Columns(1).SetMaxWidth(100);
    g.Columns(1).SetWidth(150);
    g.Columns(2).SetMinWidth(30);
    g.Columns(2).SetWidth(10);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.BorderForText(), 2);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.GridLineWidth(), 1);
    EXPECT_EQ(g.ExportTag(), QStringLiteral("ProfGridTag"));
    EXPECT_EQ(g.About(), QStringLiteral("v1.05.19"));
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.Columns(1).Width(), 100);
    // The clamped width also reaches the underlying grid's ColWidths, not only the column object.
    EXPECT_EQ(g.ColWidths(1), 100) << "the width reaches the underlying grid";
    EXPECT_EQ(g.Columns(2).Width(), 30);

    TPrintMargins& m = g.PrintMargins();
    // With a right margin of 0.5, a left margin of 0.6 and a negative one are refused and 0.4 is
    // taken.
    m.SetRight(0.5);
    m.SetLeft(0.6);
    EXPECT_EQ(m.Left(), 0.0);
    m.SetLeft(-0.1);
    EXPECT_EQ(m.Left(), 0.0);
    m.SetLeft(0.4);
    EXPECT_EQ(m.Left(), 0.4);

    // pgoRowSelect is kept but pgoAlwaysShowEditor is dropped when both are added to the defaults.
    g.SetOptions(g.Options() + pgoRowSelect + pgoAlwaysShowEditor);
    EXPECT_TRUE(g.Options().Has(pgoRowSelect));
    EXPECT_FALSE(g.Options().Has(pgoAlwaysShowEditor));

    // Every clipboard line-break mode reads back as it was set.
    for (TClipboardLineBreak b : {clbNone, clbSpace, clbEnter, clbSoftEnter}) {
        g.SetClipboardLineBreak(b);
        EXPECT_EQ(g.ClipboardLineBreak(), b);
    }
}

TEST(ProfGrid, ColorAvoidsTheGridLineColour)
{
    // Each case sets a grid line colour, then a background colour, and gives the grid line colour
    // expected afterwards.
    struct Case {
        TColor gridLine, color, expectedLine;
    } cases[] = {
        {clSilver, clSilver, clGray},
        {clSilver, fc::RGBColor(192, 192, 192), clGray},
        {clGray, clGray, clSilver},
        {clBlack, fc::RGBColor(0, 0, 0), clSilver},
        {clSilver, clYellow, clSilver},
    };
    for (const Case& c : cases) {
        TProfGrid g;
        g.SetGridLineColor(c.gridLine);
        g.SetColor(c.color);
        // std::hex prints the background colour in hexadecimal when a case fails.
        EXPECT_EQ(g.GridLineColor(), c.expectedLine) << std::hex << c.color;
    }
}

TEST(ProfGrid, ColoursReachColumnsAndCells)
{
    TProfGrid g;
    // These cells are made before SetColor, so the test covers existing cells as well as new ones.
    g.Cell(1, 0);
    g.Cell(1, 2);
    g.Cell(0, 2);
    g.SetColor(clYellow);
    EXPECT_EQ(g.Cell(1, 2).Color(), clYellow);
    EXPECT_EQ(g.Cell(1, 0).Color(), clBtnFace) << "fixed rows keep their colour";
    EXPECT_EQ(g.Cell(0, 2).Color(), clBtnFace) << "fixed columns keep their colour";
    EXPECT_EQ(g.Cell(3, 3).Color(), clYellow) << "a new cell takes the column colour";
    // With pgoChangeColorFixedCells a column's colour also reaches its cell in the fixed row,
    // which by default keeps clBtnFace.
    g.SetOptions(g.Options() + pgoChangeColorFixedCells);
    g.Columns(1).SetColor(clAqua);
    EXPECT_EQ(g.Cell(1, 0).Color(), clAqua);
    // The fixed colour reaches both an existing fixed cell and a fixed cell made only afterwards,
    // and leaves scrolling cells at the grid colour.
    g.SetFixedColor(clWhite);
    EXPECT_EQ(g.Cell(0, 2).Color(), clWhite);
    EXPECT_EQ(g.Cell(3, 0).Color(), clWhite);
    EXPECT_EQ(g.Cell(3, 3).Color(), clYellow);
}

TEST(ProfGrid, FontChangesKeepTheAttributesTheGridDidNotChange)
{
    TProfGrid g;
    TFont arial = g.Font();
    arial.Name = QStringLiteral("Arial");
    // Cell (2, 2) gets its own face name, and column 3 its own colour, before the grid font
    // changes.
    g.Cell(2, 2).SetFont(arial);
    TFont colFont = g.Columns(3).Font();
    colFont.Color = clRed;
    g.Columns(3).SetFont(colFont);
    // Made after the column font turned red, so this cell starts from the column's font.
    g.Cell(3, 1);

    TFont bold = g.Font();
    bold.Style = fsBold;
    // Only the style differs from the old grid font, so only the style reaches cells and columns;
    // the Arial face and the red colour set on them stay.
    g.SetFont(bold);
    EXPECT_TRUE(g.Cell(2, 2).Font().Bold());
    EXPECT_EQ(g.Cell(2, 2).Font().Name, QStringLiteral("Arial"));
    EXPECT_TRUE(g.Cell(1, 1).Font().Bold());
    EXPECT_EQ(g.Cell(1, 1).Font().Name, QStringLiteral("MS Sans Serif"));
    EXPECT_TRUE(g.Columns(3).Font().Bold());
    EXPECT_EQ(g.Columns(3).Font().Color, clRed);
    EXPECT_EQ(g.Cell(3, 1).Font().Color, clRed);
    EXPECT_TRUE(g.Cell(3, 4).Font().Bold()) << "a later cell takes the column font";

    TFont big = bold;
    big.SetSize(12);
    g.SetFont(big);
    // The new size 12 reaches the Arial cell as height -16, and its own face name stays.
    EXPECT_EQ(g.Cell(2, 2).Font().Height, -16);
    EXPECT_EQ(g.Cell(2, 2).Font().Name, QStringLiteral("Arial"));
}

TEST(ProfGrid, SetTextTable)
{
    // A comma and a point as the two separators, which is what lets "12,5" pass as a number below.
    fc::test::ScopedSeparators sep(QChar(','), QChar('.'));
    TProfGrid g;
    // Only column 2 checks its text; the cases in other columns or in the fixed row take any text.
    g.Columns(2).SetNumericOnly(true);
    struct Case {
        int col, row;
        QString before, value, expected;
    } cases[] = {
        {2, 2, "", "12,5", "12,5"},
        {2, 2, "", "-", "-"},
        {2, 2, "", "-3", "-3"},
        {2, 2, "", "1.5", "1.5"}, // the standard parse reads a point too
        {2, 2, "7", "abc", "7"},
        {2, 2, "7", "12a", "7"},
        {2, 2, "7", "", ""},
        {2, 0, "", "abc", "abc"}, // fixed row
        {1, 2, "", "abc", "abc"}, // ordinary column
        {3, 3, "", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "ab"},
        {3, 3, "", QStringLiteral("line1\r\nline2"), QStringLiteral("line1\r\nline2")},
    };
    for (const Case& c : cases) {
        TProfGridCell& cell = g.Cell(c.col, c.row);
        cell.SetText(QString());
        cell.SetText(c.before);
        cell.SetText(c.value);
        EXPECT_EQ(cell.Text(), c.expected) << c.value.toStdString();
    }
    // Any text is taken in a numeric column's cell merged over two columns.
    ASSERT_TRUE(g.MergeCells(2, 4, 3, 4));
    g.Cell(2, 4).SetText(QStringLiteral("abc"));
    // Both positions of a merged cell read the same text, so setting it through column 2 shows
    // through column 3.
    EXPECT_EQ(g.Cell(3, 4).Text(), QStringLiteral("abc"));
}

TEST(ProfGrid, SameTextAndSameColourDoNotRepaint)
{
    CountingGrid g;
    g.SetWindowHandleCreated(true);
    TProfGridCell& c = g.Cell(2, 3);
    // The first real change paints exactly that cell, once.
    c.SetText(QStringLiteral("x"));
    ASSERT_EQ(g.cellPaints.size(), 1u);
    EXPECT_EQ(g.cellPaints[0], std::make_pair(2, 3));
    // A trailing NUL is stripped, so this text equals the current one and, like the unchanged
    // colour and alignment, paints nothing.
    c.SetText(QStringLiteral("x") + QChar(0));
    c.SetColor(c.Color());
    c.SetAlignment(c.Alignment());
    EXPECT_EQ(g.cellPaints.size(), 1u);
    // A real alignment change paints the cell once more.
    c.SetAlignment(taRightJustify);
    EXPECT_EQ(g.cellPaints.size(), 2u);
}

TEST(ProfGrid, UpdateBracketDefersHeightsAndPaintsOnceAtTheOutermostEnd)
{
    CountingGrid g;
    // A fixed-pitch measurer; the tests read its 13 as the line height, and a wrapped row's height
    // as lines times 13 plus 5.
    FixedPitchMeasurer m(6, 13);
    g.SetTextMeasurer(&m);
    g.SetWindowHandleCreated(true);
    // Two nested brackets: only the outer EndUpdate may apply heights and widths and paint.
    g.BeginUpdate();
    g.BeginUpdate();
    g.Cell(1, 1).SetText(QStringLiteral("aaaa bbbb cccc dddd"));
    g.SetRowCount(8);
    g.Columns(2).SetWidth(100);
    // Inside the bracket the row keeps its old height although its text now wraps, and the new
    // column width has not reached the underlying grid.
    EXPECT_EQ(g.RowHeights(1), 20);
    EXPECT_EQ(g.ColWidths(2), 64) << "widths reach the underlying grid at the end";
    g.EndUpdate();
    EXPECT_EQ(g.UpdateCount(), 1);
    EXPECT_EQ(g.RowHeights(1), 20);
    EXPECT_EQ(g.paints, 0);
    EXPECT_TRUE(g.cellPaints.empty());
    // Closing the outer bracket applies the deferred width and heights and paints the whole
    // control once, with no paint of single cells before it.
    g.EndUpdate();
    EXPECT_EQ(g.UpdateCount(), 0);
    EXPECT_EQ(g.paints, 1);
    EXPECT_EQ(g.ColWidths(2), 100);
    // Three lines: 3 × 13 + 5 = 44. Row 7, added by the row count change in the bracket, has the
    // default height.
    EXPECT_EQ(g.RowHeights(1), 13 * 3 + 1 + 4) << "the text wraps into three lines";
    EXPECT_EQ(g.RowHeights(7), 20);
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, MarksSetInsideABracketSurviveUntilItsEnd)
{
    TProfGrid g;
    FixedPitchMeasurer m(6, 13);
    g.SetTextMeasurer(&m);
    g.Cell(1, 1).SetText(QStringLiteral("aaaa bbbb cccc"));
    const int wrapped = g.RowHeights(1);
    EXPECT_GT(wrapped, 20);
    g.BeginUpdate();
    // Switching word wrap off inside a bracket marks the cells for rewrapping; the mark must
    // survive until EndUpdate.
    g.SetWordWrap(false);
    g.EndUpdate();
    // Unwrapped the text is one line, and the row is back to the default height of 20.
    EXPECT_EQ(g.RowHeights(1), 20) << "turning word wrap off inside a bracket rewraps at its end";
    EXPECT_EQ(g.Cell(1, 1).Lines().size(), 1);
}

TEST(ProfGrid, ShrinkingAndGrowingRows)
{
    TProfGrid g;
    g.SetRowCount(10);
    g.SetRow(8);
    ASSERT_EQ(g.Row(), 8);
    g.Cell(1, 9).SetText(QStringLiteral("gone"));
    // The current row 8 lies beyond the new count, so it moves to the last row, 2; column 1's
    // slots shrink to 3 along with the grid.
    g.SetRowCount(3);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Columns(1).SlotCount(), 3);
    EXPECT_TRUE(GridIsConsistent(g));

    // The current row moves only when it lies beyond the new count.
    g.SetRowCount(10);
    // Growing adds rows of the default height but makes no cells until they are asked for.
    EXPECT_EQ(g.Columns(1).SlotCount(), 3) << "growing creates no cells";
    EXPECT_EQ(g.RowHeights(9), 20);
    g.SetRow(1);
    g.SetRowCount(4);
    // Row 1 lies within the new count of 4, so the current row stays.
    EXPECT_EQ(g.Row(), 1);
    EXPECT_TRUE(GridIsConsistent(g));

    // Down to the fixed rows: the fixed area shrinks to leave a row.
    g.SetRowCount(6);
    g.SetFixedRows(3);
    ASSERT_EQ(g.FixedRows(), 3);
    // Three rows with three fixed would leave no scrolling row, so the fixed area shrinks to 2.
    g.SetRowCount(3);
    EXPECT_EQ(g.FixedRows(), 2);
    g.SetRowCount(5);
    g.SetFixedRows(3);
    // One row: the fixed area goes down to 0.
    g.SetRowCount(1);
    EXPECT_EQ(g.FixedRows(), 0) << "never as many fixed rows as rows";
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, ShrinkingToTheFixedRowsStopsAtAMergedCell)
{
    TProfGrid g;
    g.SetRowCount(6);
    // Merges rows 1 and 2 of column 2, so the fixed area may end after row 0 or after row 2 but
    // not between them.
    ASSERT_TRUE(g.MergeCells(2, 1, 2, 2));
    g.SetFixedRows(3);
    ASSERT_EQ(g.FixedRows(), 3);
    // Shrinking to three rows would leave two fixed rows, but that would end inside the merged
    // cell, so the fixed area goes down to 1.
    g.SetRowCount(3);
    EXPECT_EQ(g.FixedRows(), 1) << "the fixed area may not end inside the merged cell";
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, ShrinkingAndGrowingColumns)
{
    TProfGrid g;
    g.SetFixedCols(3);
    g.SetCol(4);
    // Two columns: three fixed columns would leave none to scroll, so one stays fixed, and the
    // current column 4 moves to 1.
    g.SetColCount(2);
    EXPECT_EQ(g.ColCount(), 2);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_TRUE(GridIsConsistent(g));
    // Columns added by growing take the default width and the grid colour and are reached alike
    // through LayoutColumns and Columns.
    g.SetColCount(6);
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.ColWidths(5), 64);
    EXPECT_EQ(&g.LayoutColumns(5), &g.Columns(5));
    EXPECT_EQ(g.Columns(5).Color(), clWindow);
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, FixedRowsMayOnlyEndAtAnEdgeOfEveryColumn)
{
    TProfGrid g;
    g.SetRowCount(6);
    ASSERT_TRUE(g.MergeCells(3, 1, 3, 2));
    // Two fixed rows would end between rows 1 and 2 of the merged cell, so the value is refused
    // and the fixed area stays at 1.
    g.SetFixedRows(2);
    EXPECT_EQ(g.FixedRows(), 1) << "row 2 lies inside a merged cell of column 3";
    // Three fixed rows end after the merged cell, so they are taken; rows 1 and 2 turn to the
    // fixed colour, and the current row moves to 3, the first scrolling row.
    g.SetFixedRows(3);
    EXPECT_EQ(g.FixedRows(), 3);
    EXPECT_EQ(g.Cell(1, 1).Color(), clBtnFace);
    EXPECT_EQ(g.Cell(3, 2).Color(), clBtnFace);
    EXPECT_EQ(g.Row(), 3) << "the current cell leaves the fixed area";
    // No fixed rows: row 1 goes back to the grid colour, while column 0 keeps the fixed colour
    // since it is still a fixed column.
    g.SetFixedRows(0);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.Cell(1, 1).Color(), clWindow);
    EXPECT_EQ(g.Cell(0, 1).Color(), clBtnFace) << "column 0 is still fixed";
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, FixedColsMayNotCutAMergedCell)
{
    TProfGrid g;
    // Merges columns 1 and 2 of row 3, so two fixed columns would cut it and are refused; three
    // are taken.
    ASSERT_TRUE(g.MergeCells(1, 3, 2, 3));
    g.SetFixedCols(2);
    EXPECT_EQ(g.FixedCols(), 1);
    g.SetFixedCols(3);
    EXPECT_EQ(g.FixedCols(), 3);
    EXPECT_EQ(g.Columns(2).Color(), clBtnFace);
    EXPECT_EQ(g.Cell(2, 2).Color(), clBtnFace);
    EXPECT_EQ(g.Col(), 3);
    // Back to one fixed column: column 2 and its cells return to the grid colour.
    g.SetFixedCols(1);
    EXPECT_EQ(g.Columns(2).Color(), clWindow);
    EXPECT_EQ(g.Cell(2, 2).Color(), clWindow);
    EXPECT_TRUE(GridIsConsistent(g));
}

TEST(ProfGrid, ColumnWidthFromTheUnderlyingGridRewrapsTheColumn)
{
    TProfGrid g;
    FixedPitchMeasurer m(6, 13);
    g.SetTextMeasurer(&m);
    g.Cell(2, 2).SetText(QStringLiteral("aaaaa bbbbb"));
    // "aaaaa bbbbb" wraps into two lines at the default width: 2 × 13 + 5 = 31.
    EXPECT_EQ(g.RowHeights(2), 2 * 13 + 5);
    // A width set on the underlying grid reaches the column object and rewraps its cells: at 200
    // the text fits one line and the row is back to the default height of 20.
    g.SetColWidths(2, 200);
    EXPECT_EQ(g.Columns(2).Width(), 200);
    EXPECT_EQ(g.RowHeights(2), 20);
    g.Columns(2).SetMaxWidth(80);
    EXPECT_EQ(g.Columns(2).Width(), 80);
    // After MaxWidth 80, a width of 300 from the underlying grid is clamped and written back to it
    // as 80.
    g.SetColWidths(2, 300);
    EXPECT_EQ(g.ColWidths(2), 80) << "the clamped width goes back to the underlying grid";
}

TEST(ProfGrid, CurrentCellSelectionAndScrolling)
{
    TProfGrid g;
    g.SetRowCount(20);
    // Four scrolling rows fit below the fixed row, so a move to row 10 scrolls until rows 7 to 10
    // show.
    g.SetClientSize(300, 100); // the fixed row and four rows of 20
    int clicks = 0, topLeft = 0;
    g.OnClick = [&](TProfGrid&) { ++clicks; };
    g.OnTopLeftChanged = [&](TProfGrid&) { ++topLeft; };
    g.SetRow(10);
    EXPECT_EQ(g.Row(), 10);
    EXPECT_EQ(g.BaseRow(), 10);
    EXPECT_EQ(g.TopRow(), 7);
    // Moving the current cell fires OnTopLeftChanged and OnClick once each.
    EXPECT_EQ(topLeft, 1) << "fired once at the end of the move";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(g.Selection().Top(), 10);
    EXPECT_EQ(g.AnchorRow(), 10);
    // PreviousRow keeps where the current cell was before the move: the default row 1.
    EXPECT_EQ(g.PreviousRow(), 1);
    g.SetRow(0);
    EXPECT_EQ(g.Row(), 10) << "fixed rows are not selectable by default";
    // Row 0 is fixed, so it cannot become the top row and the call is ignored.
    g.SetTopRow(0);
    EXPECT_EQ(g.TopRow(), 7);
    g.SetTopRow(3);
    EXPECT_EQ(g.TopRow(), 3);
    EXPECT_EQ(g.RowTop(0), 0);
    EXPECT_EQ(g.RowTop(3), 20);
    // With top row 3, row 3 starts right under the 20-pixel fixed row, and row 2, scrolled out,
    // reports 0.
    EXPECT_EQ(g.RowTop(2), 0) << "a row scrolled out lies above the scrolling area";
    // Column 3 starts after the fixed column 0 (64) and columns 1 and 2 (64 each): 64 + 128 = 192.
    EXPECT_EQ(g.ColLeft(3), 64 + 128);
    bool asked = false;
    // The handler vetoes the move: SelectCell returns false and the current cell stays at row 10.
    g.OnSelectCell = [&](TProfGrid&, int, int, bool& can) {
        asked = true;
        can = false;
    };
    EXPECT_FALSE(g.SelectCell(2, 2));
    EXPECT_TRUE(asked);
    EXPECT_EQ(g.Row(), 10);
}

TEST(ProfGrid, SelectionChangesRepaintOnlyTheCellsConcerned)
{
    CountingGrid g;
    g.SetWindowHandleCreated(true);
    g.SetRow(3);
    std::set<std::pair<int, int>> painted(g.cellPaints.begin(), g.cellPaints.end());
    // Moving from row 1 to row 3 repaints only the old current cell and the new one.
    EXPECT_EQ(painted, (std::set<std::pair<int, int>>{{1, 1}, {1, 3}})) << "the old and the new current cell";
    g.cellPaints.clear();
    g.SetRangeSelecting(true);
    // The bracket gathers both edge changes into one selection update, from the anchor at (1, 3)
    // to (2, 4).
    g.Selection().BeginUpdate();
    g.Selection().SetRight(2);
    g.Selection().SetBottom(4);
    g.Selection().EndUpdate();
    painted = {g.cellPaints.begin(), g.cellPaints.end()};
    // The four cells of the new rectangle plus (1, 1) are repainted, and nothing else.
    EXPECT_EQ(painted, (std::set<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 4}, {2, 3}, {2, 4}}));
    EXPECT_TRUE(g.Cell(2, 4).IsSelected());
    EXPECT_FALSE(g.Cell(3, 4).IsSelected());

    // With whole-row selection the rectangle spans every scrollable column.
    g.SetRangeSelecting(false);
    // With pgoRowSelect the selection takes columns 1 to 4, leaving out the fixed column 0, and
    // the current column stays at 1.
    g.SetOptions(g.Options() + pgoRowSelect);
    g.SetRow(2);
    EXPECT_EQ(g.Selection().Left(), 1);
    EXPECT_EQ(g.Selection().Right(), 4);
    EXPECT_EQ(g.Selection().Top(), 2);
    EXPECT_EQ(g.Col(), 1);
}

// a cut back to keep rows at once, b by deleting its rows one by one from
// the last: the two end alike.
template <class Shape>
void expectCutAsDeletion(TProfGrid& a, TProfGrid& b, int keep, const Shape& shape)
{
    // a is cut in one call; b, inside an update bracket, deletes rows one at a time from the last
    // down to keep.
    a.SetRowCount(keep);
    b.BeginUpdate();
    for (int r = b.RowCount() - 1; r >= keep; --r)
        b.DeleteRow(r);
    b.EndUpdate();
    EXPECT_EQ(a.RowCount(), keep);
    // The shapes are compared as std::string so that gtest prints the two texts when they differ.
    EXPECT_EQ(shape(a).toStdString(), shape(b).toStdString());
    EXPECT_TRUE(GridIsConsistent(a));
}

// Shrinking the row count lets the rows go as deleting them one by one from
// the last would: cells merged over the cut keep their part above it and
// wrap again, cells spread over columns go once, the heights follow.
TEST(ProfGrid, ShrinkingRowsIsDeletingThemFromTheLast)
{
    FixedPitchMeasurer m(6, 13);
    // Builds the same grid for both sides of each comparison: twelve rows of wrapping text, four
    // merged cells and two fixed rows.
    auto build = [&m](TProfGrid& g) {
        g.SetTextMeasurer(&m);
        g.SetColCount(5);
        g.SetRowCount(12);
        g.SetWordWrap(true);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 5; ++c)
                g.Cell(c, r).SetText(QStringLiteral("cell %1 %2 with words to wrap").arg(c).arg(r));
        EXPECT_TRUE(g.MergeCells(0, 3, 0, 8));  // over the cut at 6
        EXPECT_TRUE(g.MergeCells(1, 8, 3, 8));  // over columns, below the cut
        EXPECT_TRUE(g.MergeCells(2, 4, 3, 7));  // over rows and columns and the cut
        EXPECT_TRUE(g.MergeCells(4, 9, 4, 11)); // the last rows
        g.SetFixedRows(2);
    };
    // One line per row: its height, then for each cell its text, its first and last row and its
    // wrapped lines; then each column's slot count and the fixed row count.
    auto shape = [](TProfGrid& g) {
        QString out;
        for (int r = 0; r < g.RowCount(); ++r) {
            out += QString::number(g.RowHeights(r)) + ':';
            for (int c = 0; c < g.ColCount(); ++c) {
                const TProfGridCell& x = g.Cell(c, r);
                out += QStringLiteral(" [%1 %2-%3 %4]").arg(x.Text()).arg(x.TopRow()).arg(x.BottomRow()).arg(x.Lines().join('/'));
            }
            out += '\n';
        }
        for (int c = 0; c < g.ColCount(); ++c)
            out += QString::number(g.Columns(c).SlotCount()) + ' ';
        return out + QString::number(g.FixedRows());
    };
    // The cuts fall inside the last merged cell, below the cut merges, at 6 across three merges,
    // inside the fixed area's neighbour and below the two fixed rows.
    for (int keep : {11, 9, 6, 4, 1}) {
        SCOPED_TRACE(keep);
        TProfGrid a, b;
        build(a);
        build(b);
        expectCutAsDeletion(a, b, keep, shape);
    }
}

// A long grid without merged cells cut back at once (its cells freed after
// a window is painted, by the next cut or with the grid) ends as deleting
// its rows one by one from the last would, and grows again with empty cells.
TEST(ProfGrid, CuttingALongGridBackIsDeletingItsRowsFromTheLast)
{
    FixedPitchMeasurer m(6, 13);
    auto build = [&m](TProfGrid& g) {
        g.SetTextMeasurer(&m);
        g.SetWordWrap(false);
        g.SetColCount(6);
        g.SetRowCount(2500);
        g.SetFixedRows(1);
        // Cells where (r + c) % 7 is 0 are never asked for, so the cut also meets columns whose
        // slots have gaps.
        for (int r = 0; r < 2500; ++r)
            for (int c = 0; c < 6; ++c)
                if ((r + c) % 7 != 0) // some slots never made
                    g.Cell(c, r).SetText(QStringLiteral("%1.%2").arg(c).arg(r));
        // The current row 2400 lies beyond most cuts, so the shape also compares where the current
        // cell ends.
        g.SetRow(2400);
    };
    auto shape = [](TProfGrid& g) {
        QString out;
        for (int r = 0; r < g.RowCount(); ++r) {
            out += QString::number(g.RowHeights(r)) + ':';
            for (int c = 0; c < g.ColCount(); ++c)
                out += ' ' + g.Cell(c, r).Text();
            out += '\n';
        }
        return out + QStringLiteral("%1 %2 %3").arg(g.FixedRows()).arg(g.Row()).arg(g.Col());
    };
    for (int keep : {1, 2, 700, 2499}) {
        SCOPED_TRACE(keep);
        TProfGrid a, b;
        build(a);
        build(b);
        expectCutAsDeletion(a, b, keep, shape);
        // Grown again: the cut cells are gone, the new ones empty.
        a.SetRowCount(2500);
        EXPECT_EQ(a.Cell(3, 2499).Text(), QString());
        EXPECT_TRUE(GridIsConsistent(a));
        // Cut again before anything was painted, then left to the grid's end.
        a.SetRowCount(1);
        build(a);
        a.SetRowCount(1);
    }
}

// A long grid cut back to its headings and filled again, as the result grid
// is at every calculation, makes its new cells from the ones the cut let go:
// the cells' pool holds no more blocks after several fills than after the
// first, with no paint between them, and each fill shows what a grid filled
// once shows, down to the cells the fill leaves untouched.
TEST(ProfGrid, AGridCutBackAndFilledAgainMakesItsCellsFromTheOldOnes)
{
    FixedPitchMeasurer m(6, 13);
    // Cuts the grid down to its heading row, grows it to rows, and sets text, bold and read-only
    // on a pattern of cells that depends on salt.
    auto fill = [](TProfGrid& g, int rows, int salt) {
        g.SetRowCount(1);
        g.SetRowCount(rows);
        for (int r = 1; r < rows; ++r)
            for (int c = 0; c < 6; ++c)
                if ((r + c + salt) % 5 != 0) { // some cells left as made
                    TProfGridCell& cell = g.Cell(c, r);
                    cell.SetText(QStringLiteral("%1.%2.%3").arg(c).arg(r).arg(salt));
                    if ((r + c) % 3 == 0)
                        cell.SetFontStyle(fsBold);
                    if ((r + c) % 4 == 0)
                        cell.SetReadOnly(true);
                }
    };
    auto shape = [](TProfGrid& g) {
        QString out;
        for (int r = 0; r < g.RowCount(); ++r) {
            out += QString::number(g.RowHeights(r)) + ':';
            for (int c = 0; c < g.ColCount(); ++c) {
                const TProfGridCell& cell = g.Cell(c, r);
                out += QStringLiteral(" %1/%2/%3").arg(cell.Text()).arg(int(cell.Font().Style)).arg(cell.ReadOnly());
            }
            out += '\n';
        }
        return out;
    };
    auto newGrid = [&m](TProfGrid& g) {
        g.SetTextMeasurer(&m);
        g.SetWordWrap(false);
        g.SetColCount(6);
        g.SetRowCount(2);
        g.SetFixedRows(1);
    };
    // Fills of other lengths and contents, and what a grid filled once with
    // each shows.
    const std::vector<std::pair<int, int>> fills{{3000, 1}, {2000, 2}, {3000, 3}, {3000, 4}};
    std::vector<QString> once;
    // Reference shapes from grids filled once each, for comparison with the grid that is filled
    // again and again.
    for (const auto& [rows, salt] : fills) {
        TProfGrid o;
        newGrid(o);
        fill(o, rows, salt);
        once.push_back(shape(o));
    }
    TProfGrid g;
    newGrid(g);
    fill(g, 3000, 0);
    // The number of pool blocks made after one fill, the baseline for the refills.
    const size_t afterOne = fc::BlockPool<TProfGridCell>::Made();
    for (size_t i = 0; i < fills.size(); ++i) {
        SCOPED_TRACE(i);
        fill(g, fills[i].first, fills[i].second);
        EXPECT_EQ(shape(g).toStdString(), once[i].toStdString());
        EXPECT_TRUE(GridIsConsistent(g));
    }
    // Refills may make at most a tenth more blocks than the first fill did, since new cells come
    // from the ones the cut let go.
    EXPECT_LE(fc::BlockPool<TProfGridCell>::Made(), afterOne + afterOne / 10)
        << "blocks after one fill: " << afterOne;
    // Frees the cells the cuts released; none are spare afterwards.
    g.freeReleasedCells();
    EXPECT_EQ(g.SpareCellCount(), 0u);
}

// Cells come from the grid's own pool in every build, the sanitizer's too.
// In the program a cell let go of gives its block to the next one made.
// Under the address sanitizer a block in the pool is poisoned and a freed
// block is kept out of use for a while, so that a cell used after it went
// back is caught as on the plain heap, also once new cells were made.
TEST(ProfGridCellPool, TheSanitizerBuildRunsThePoolAndCatchesACellUsedAfterItWentBack)
{
    TProfGrid g;
    g.SetColCount(2);
    g.SetRowCount(3);
    // The address of the last cell before the cut, to compare with the cell made in its place
    // after regrowing.
    const void* last = &g.Cell(1, 2);
    g.SetRowCount(2);
    g.SetRowCount(3);
#if defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer the freed block is held back, so the new cell gets another
    // address.
    EXPECT_NE(static_cast<const void*>(&g.Cell(1, 2)), last) << "the freed block waits before it is used again";
    // The threadsafe style runs the death test in a fresh child process of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool newCell; // one new cell made between the free and the read
    };
    for (const Case c : {Case{"read at once", false}, Case{"read after a new cell was made", true}}) {
        SCOPED_TRACE(c.name);
        // Each case must end with an address sanitizer report whose text contains
        // "use-after-poison".
        EXPECT_DEATH(
            {
                TProfGrid d;
                d.SetColCount(2);
                d.SetRowCount(3);
                TProfGridCell* gone = &d.Cell(1, 2);
                d.SetRowCount(2);
                if (c.newCell) {
                    d.SetRowCount(3);
                    // Prints the new cell's address so the cell is really made and used before the
                    // freed one is read.
                    std::fprintf(stderr, "new %p\n", static_cast<void*>(&d.Cell(1, 2)));
                }
                std::fprintf(stderr, "%d\n", gone->TopRow());
            },
            "use-after-poison");
    }
#else
    // Without the sanitizer the freed block is the next one handed out, so the new cell sits at
    // the old address.
    EXPECT_EQ(static_cast<const void*>(&g.Cell(1, 2)), last) << "the block went back to the pool and out again";
#endif
}
