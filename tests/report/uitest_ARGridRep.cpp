// The report grid view: geometry, hit testing, index clamping, the current
// cell and the keyboard, selection and painting of an empty document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTextEdit>

#include "ARFrame.h"
#include "ARGridRep.h"
#include "ARInplaceEditor.h"
#include "ReportTestUtil.h"
#include "ViewTestUtil.h"

namespace {

// Sends only a key press, synchronously through sendEvent, so the widget has handled the key
// before the call returns.
void key(QWidget& w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent ev(QEvent::KeyPress, k, m);
    QCoreApplication::sendEvent(&w, &ev);
}

// The default document: four bands of 25 pixels, each of four cells 100
// pixels wide.
class GridView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 420 by 200 size leaves a client area narrower than the document's 501 pixels (a
        // 100-pixel gutter, one pixel, then four 100-pixel cells), so horizontal scrolling is
        // possible.
        grid.resize(420, 200);
        grid.show();
        // Called after resizing so that the scroll ranges follow the new client size before any
        // test sets a scroll position.
        grid.UpdateScrollBars();
    }
    // Declared before grid, so it is constructed before the grid and destroyed after it, covering
    // the grid's whole life.
    viewtest::ScopedFixedPitch measure;
    TARGridRep grid;
};

TEST_F(GridView, Defaults)
{
    EXPECT_EQ(grid.Gutter(), 100);
    EXPECT_EQ(grid.Columns, 1);
    EXPECT_TRUE(grid.ShowPrintProgress);
    EXPECT_EQ(grid.SelectedCellStyle, scsGray);
    EXPECT_EQ(grid.FocusedCellStyle(), fcsRect);
    EXPECT_EQ(grid.Color(), 0xFFFFFF);
    EXPECT_EQ(grid.Rep()->BandCount(), 4);
    TARGridRep fresh;
    // A grid that is never resized or shown keeps its own default size.
    EXPECT_EQ(fresh.size(), QSize(180, 120));
}

TEST_F(GridView, CellAndBandRectangles)
{
    // Cells start one pixel right of the 100-pixel gutter, so cell 0 spans 101 to 201; CellRect(2,
    // 1) is band 2 (top 2 * 25 = 50) and cell 1 (left 101 + 100 = 201).
    EXPECT_EQ(grid.CellRect(0, 0), Rect(101, 0, 201, 25));
    EXPECT_EQ(grid.CellRect(2, 1), Rect(201, 50, 301, 75));
    // Bad index pairs give the empty rectangle, never an error.
    for (auto [b, c] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 4}, {99, 99}}) {
        EXPECT_EQ(grid.CellRect(b, c), TRect{}) << b << "," << c;
        EXPECT_EQ(grid.VisibleCellRect(b, c), TRect{}) << b << "," << c;
    }
    // Band 7 is past the last of the four bands, so its rectangle is empty; band 4 likewise has
    // height 0.
    EXPECT_EQ(grid.BandRect(7), TRect{});
    EXPECT_EQ(grid.BandTitleRect(-1), TRect{});
    EXPECT_EQ(grid.BandHeight(4), 0);
    EXPECT_EQ(grid.BandHeight(1), 25);
    // A band rectangle runs from the band's top (1 * 25 = 25 here) across the whole client width,
    // the gutter included.
    const TRect br = grid.BandRect(1);
    EXPECT_EQ(br.Top, 25);
    EXPECT_EQ(br.Right, grid.ClientWidth());
    // The visible part ends at the client area.
    EXPECT_EQ(grid.VisibleCellRect(0, 3).Right, std::min(501, grid.ClientWidth()));
    // Cell 3 spans 401 to 501, so with a client width below 501 the visible rectangle above is
    // really cut at the client edge.
    EXPECT_LT(grid.ClientWidth(), 501);
}

TEST_F(GridView, HitTesting)
{
    // Seeding both outputs with 7 shows that CellAtPos overwrites them on every call, misses
    // included.
    int c = 7, b = 7;
    // The title gutter answers the band and no cell.
    EXPECT_EQ(grid.CellAtPos(50, 10, c, b), nullptr);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, -1);
    // A common border hits the upper band and the left cell.
    TARCell* hit = grid.CellAtPos(200, 25, c, b);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    // The returned pointer is the band's own cell object, so hit testing and the document agree.
    EXPECT_EQ(hit, grid.Rep()->GetBand(0)->GetCell(0));
    // x 201 is cell 1's left edge and y 26 lies in band 1 (25 to 50), so the first pixel past a
    // shared border belongs to the lower and right neighbours.
    grid.CellAtPos(201, 26, c, b);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    // Below the last band: nothing.
    EXPECT_EQ(grid.CellAtPos(150, 150, c, b), nullptr);
    // The four bands end at y 100, so y 150 reports no band as well as no cell.
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
}

TEST_F(GridView, GutterZeroStartsCellsAtOne)
{
    // A negative gutter is clamped to 0, after which cells still start one pixel in, at x 1.
    grid.SetGutter(-5);
    EXPECT_EQ(grid.Gutter(), 0);
    EXPECT_EQ(grid.CellRect(0, 0).Left, 1);
}

TEST_F(GridView, FixedCellsStayWhenScrolledRight)
{
    // Cells 0 and 1 stay put while the rest scroll; UpdateScrollBars follows so the new range is
    // in force before SetHPos.
    grid.FixedCells = 2;
    grid.UpdateScrollBars();
    grid.SetHPos(50);
    ASSERT_EQ(grid.HPos(), 50);
    EXPECT_EQ(grid.CellRect(0, 0).Left, 101);
    EXPECT_EQ(grid.CellRect(0, 1).Left, 201);
    // Cell 2 would start at 301; scrolled by 50 it starts at 251, under the fixed cell 1 that ends
    // at 301.
    EXPECT_EQ(grid.CellRect(0, 2).Left, 251);
    // A scrolled cell is not shown over the fixed ones.
    EXPECT_EQ(grid.VisibleCellRect(0, 2).Left, 301);
    int c = -1, b = -1;
    // x 110 falls in fixed cell 0 whatever the scroll position.
    grid.CellAtPos(110, 5, c, b);
    EXPECT_EQ(c, 0);
    // x 310 lies past fixed cell 1 (201 to 301), so it hits the visible part of scrolled cell 2
    // (251 to 351).
    grid.CellAtPos(310, 5, c, b);
    EXPECT_EQ(c, 2);
    // Scrolling is clamped to the document's width.
    grid.SetHPos(100000);
    // The cells are 400 pixels wide in all and the scrolling part of the client area is
    // ClientWidth - Gutter; with a client width of 400 the limit would be 400 - 300 = 100, and it
    // never goes below 0.
    EXPECT_EQ(grid.HPos(), std::max(0, 400 - (grid.ClientWidth() - grid.Gutter())));
    grid.SetHPos(-40);
    EXPECT_EQ(grid.HPos(), 0);
}

TEST_F(GridView, FixedBandsAreClampedAndDoNotScroll)
{
    // With four bands the fixed count is clamped to 3, leaving one band that can scroll; on an
    // empty document it becomes 0 (see EmptyDocument).
    grid.SetFixedBands(9);
    EXPECT_EQ(grid.FixedBands(), 3);
    grid.SetFixedBands(1);
    // At 80 pixels high the four bands' 100 pixels no longer fit, which is what makes a vertical
    // position above 0 possible.
    grid.resize(420, 80);
    grid.UpdateScrollBars();
    grid.SetVPos(20);
    // Only that the position moved is asserted; SetVPos may clamp 20 to the range the 80-pixel
    // view allows.
    ASSERT_GT(grid.VPos(), 0);
    EXPECT_EQ(grid.CellRect(0, 0).Top, 0);
    // Band 1 normally starts at 25 and moves up by the scroll position, under the fixed band 0.
    EXPECT_EQ(grid.CellRect(1, 0).Top, 25 - grid.VPos());
    // A scrolling band is not shown over the fixed ones.
    EXPECT_EQ(grid.VisibleCellRect(1, 0).Top, 25);
}

TEST_F(GridView, EmptyDocument)
{
    grid.Clear();
    EXPECT_EQ(grid.Rep()->BandCount(), 0);
    EXPECT_EQ(grid.CurrentBand(), nullptr);
    EXPECT_EQ(grid.CurrentCell(), nullptr);
    // With no bands, both indexes report -1 and both current pointers are null.
    EXPECT_EQ(grid.CurrentBandIndex(), -1);
    EXPECT_EQ(grid.CurrentCellIndex(), -1);
    grid.SetFixedBands(3);
    EXPECT_EQ(grid.FixedBands(), 0);
    // Navigation keys on an empty document must leave the index at -1 rather than move to a band
    // that does not exist.
    key(grid, Qt::Key_Down);
    key(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentBandIndex(), -1);
    grid.SetColor(0x00FF00);
    // With no bands the whole viewport is painted in the grid colour; 0x00FF00 reads as pure
    // green.
    const QImage img = grid.viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(0, 255, 0));
}

TEST_F(GridView, CurrentPositionIsClamped)
{
    // An index past the end is clamped to the last band (3), a negative one to 0.
    grid.SetCurrentBandIndex(99);
    EXPECT_EQ(grid.CurrentBandIndex(), 3);
    grid.SetCurrentCellIndex(-5);
    EXPECT_EQ(grid.CurrentCellIndex(), 0);
    grid.SetCurrentCellIndex(50);
    EXPECT_EQ(grid.CurrentCellIndex(), 3);
    // The current cell carries the focused flag.
    EXPECT_TRUE(grid.CurrentCell()->Focused());
    // Changing the band keeps cell index 3, and the focused flag moves to band 0's cell 3 and
    // leaves the old cell.
    grid.SetCurrentBandIndex(0);
    EXPECT_FALSE(grid.Rep()->GetBand(3)->GetCell(3)->Focused());
    EXPECT_TRUE(grid.Rep()->GetBand(0)->GetCell(3)->Focused());
}

TEST_F(GridView, KeyboardStaysInsideTheDocument)
{
    int selected = 0;
    // Counts OnSelectCell calls, which happen only when the current position actually changes.
    grid.OnSelectCell = [&](TARGridRep*, int, int) { ++selected; };
    // Up and Left at (0, 0) are already at the edge, so neither moves nor reports.
    key(grid, Qt::Key_Up);
    key(grid, Qt::Key_Left);
    EXPECT_EQ(grid.CurrentBandIndex(), 0);
    EXPECT_EQ(grid.CurrentCellIndex(), 0);
    EXPECT_EQ(selected, 0); // nothing moved
    key(grid, Qt::Key_End);
    EXPECT_EQ(grid.CurrentCellIndex(), 3);
    // Right at the last cell (3) stays there.
    key(grid, Qt::Key_Right);
    EXPECT_EQ(grid.CurrentCellIndex(), 3);
    key(grid, Qt::Key_Down);
    key(grid, Qt::Key_Down);
    EXPECT_EQ(grid.CurrentBandIndex(), 2);
    // Ctrl+End goes to the last band, where a further Down does nothing.
    key(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentBandIndex(), 3);
    key(grid, Qt::Key_Down);
    EXPECT_EQ(grid.CurrentBandIndex(), 3);
    key(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.CurrentBandIndex(), 0);
    EXPECT_EQ(grid.CurrentCellIndex(), 0);
    // Five moves changed the position: End, Down, Down, Ctrl+End and Ctrl+Home; Right at cell 3
    // and Down at band 3 did not.
    EXPECT_EQ(selected, 5);
}

TEST_F(GridView, ShiftTogglesCellsIntoTheSelection)
{
    // Starting at (0, 0), each Shift+Right toggles the cell it moves onto, so cells 1 and 2 are
    // selected and the starting cell 0 is not.
    key(grid, Qt::Key_Right, Qt::ShiftModifier);
    key(grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(grid.SelCount(), 2);
    EXPECT_TRUE(grid.Rep()->GetBand(0)->GetCell(1)->Selected());
    EXPECT_TRUE(grid.Rep()->GetBand(0)->GetCell(2)->Selected());
    // Moving back over a selected cell removes it.
    key(grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(grid.SelCount(), 1);
    EXPECT_FALSE(grid.Rep()->GetBand(0)->GetCell(1)->Selected());
    // Without Shift exactly the new current cell is selected.
    key(grid, Qt::Key_Right);
    key(grid, Qt::Key_Right);
    ASSERT_EQ(grid.SelCount(), 1);
    EXPECT_EQ(grid.SelectedCell(0), grid.CurrentCell());
    // An out-of-range selection index gives null.
    EXPECT_EQ(grid.SelectedCell(5), nullptr);
    grid.ClearSelection();
    EXPECT_EQ(grid.SelCount(), 0);
    EXPECT_FALSE(grid.CurrentCell()->Selected());
}

TEST_F(GridView, VerticalScrollKeepsFixedBandsInPlace)
{
    // At 90 pixels high, 25 of them for fixed band 0, the remaining bands overflow, so a vertical
    // position of 10 is reachable.
    grid.resize(420, 90);
    grid.SetFixedBands(1);
    grid.UpdateScrollBars();
    const QImage before = grid.viewport()->grab().toImage();
    grid.SetVPos(10);
    ASSERT_EQ(grid.VPos(), 10);
    // Grabbed after scrolling by 10; rows 0 to 24 belong to the fixed band and are compared pixel
    // by pixel below, every seventh column.
    const QImage after = grid.viewport()->grab().toImage();
    // The fixed band's rows are unchanged.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < after.width(); x += 7)
            ASSERT_EQ(before.pixel(x, y), after.pixel(x, y)) << x << "," << y;
    // The images must differ somewhere, so the scrolling bands really did move.
    EXPECT_NE(before, after);
}

TEST_F(GridView, EditorNeedsEditingOption)
{
    // The default options lack roEditing, so the editor does not open.
    EXPECT_FALSE(grid.ShowEditor(QChar(0)));
    grid.Options = roEditing;
    bool asked = false;
    // With editing allowed, OnCanEdit is still asked and can refuse by setting can to false.
    grid.OnCanEdit = [&](TARGridRep*, int, int, bool& can) {
        asked = true;
        can = false;
    };
    EXPECT_FALSE(grid.ShowEditor(QChar(0)));
    EXPECT_TRUE(asked);
    grid.OnCanEdit = nullptr;
    QChar shown;
    // With no veto, OnShowEditor receives the character that opened the editor.
    grid.OnShowEditor = [&](TARGridRep*, QChar ch) { shown = ch; };
    EXPECT_TRUE(grid.ShowEditor(QChar('x')));
    EXPECT_EQ(shown, QChar('x'));
}

TEST(GridEditor, OwnerMustBeAGridView)
{
    QWidget w;
    // Constructing the editor with a plain QWidget as owner fails, and the failure's message is
    // what is compared.
    EXPECT_EQ(fc::test::MessageOf([&] { TARInplaceEditorDlg d(&w); }),
              "Owner of TARInplaceEditorDlg must be TARGridRep");
}

class GridEditing : public GridView {
protected:
    void SetUp() override
    {
        GridView::SetUp();
        grid.show();
        grid.Options = roEditing;
        // The current cell is (1, 1), whose value is "Cell(1,1)" in the default document.
        grid.SetCurrentBandIndex(1);
        grid.SetCurrentCellIndex(1);
        cell = grid.CurrentCell();
        // Count cell changes and finished edits, so each test can check how often they were
        // reported.
        grid.OnCellChange = [this](TARBand*, TARCell*) { ++changes; };
        grid.OnAfterEdit = [this](TARGridRep*) { ++afterEdits; };
    }
    TARInplaceEditorDlg* open()
    {
        // The grid is given as owner; Execute with QChar(0) opens the editor without a starting
        // character.
        auto* ed = new TARInplaceEditorDlg(&grid);
        ed->Execute(QChar(0));
        return ed;
    }
    TARCell* cell = nullptr;
    int changes = 0, afterEdits = 0;
};

TEST_F(GridEditing, EditorLiesInsideTheCellFrame)
{
    cell->SetFrameWidth(2);
    TARInplaceEditorDlg* ed = open();
    const TRect r = grid.CellRect(1, 1);
    // CellRect(1, 1) is (201, 25, 301, 50), so with a frame width of 2 the editor is QRect(203,
    // 27, 95, 20).
    EXPECT_EQ(ed->geometry(), QRect(r.Left + 2, r.Top + 2, r.Width() - 5, r.Height() - 5));
    ed->Cancel();
}

TEST_F(GridEditing, EscKeepsTheValue)
{
    TARInplaceEditorDlg* ed = open();
    ed->Editor->insertPlainText(QStringLiteral("new"));
    // Esc cancels: the typed text is dropped, no change is reported and the update count is back
    // at 0.
    key(*ed->Editor, Qt::Key_Escape);
    EXPECT_EQ(cell->Value(), "Cell(1,1)");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(cell->UpdateCount(), 0);
}

TEST_F(GridEditing, EnterCommitsAndCtrlEnterBreaksTheLine)
{
    TARInplaceEditorDlg* ed = open();
    ed->Editor->insertPlainText(QStringLiteral("a"));
    // Ctrl+Return adds a line break in the text; it is stored as "\r\n" once Return commits.
    key(*ed->Editor, Qt::Key_Return, Qt::ControlModifier);
    ed->Editor->insertPlainText(QStringLiteral("b"));
    key(*ed->Editor, Qt::Key_Return);
    EXPECT_EQ(cell->Value(), "a\r\nb");
    // One commit gives exactly one OnCellChange and one OnAfterEdit.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(afterEdits, 1);
    EXPECT_EQ(cell->UpdateCount(), 0);
}

TEST_F(GridEditing, UnchangedTextFiresNothing)
{
    TARInplaceEditorDlg* ed = open();
    // Committing text equal to the cell's value reports neither a change nor an edit.
    key(*ed->Editor, Qt::Key_Return);
    EXPECT_EQ(cell->Value(), "Cell(1,1)");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(afterEdits, 0);
}

TEST(FocusFrame, AntStylesRegisterWithTheRunningThread)
{
    {
        TARGridRep a, b;
        // Each grid that switches to an ant style is counted by the frame thread, which is created
        // and started on the first one.
        b.SetFocusedCellStyle(fcsBlackAnt);
        a.SetFocusedCellStyle(fcsRedAnt);
        ASSERT_NE(TARFrameThread::Instance(), nullptr);
        EXPECT_EQ(TARFrameThread::GridCount(), 2);
        EXPECT_TRUE(TARFrameThread::Instance()->isRunning());
        // Going back to the rectangle style removes a from the count.
        a.SetFocusedCellStyle(fcsRect);
        EXPECT_EQ(TARFrameThread::GridCount(), 1);
        // A step by hand: unfocused grids are skipped, the phase moves on.
        const int p = TARFrameThread::Phase();
        // A manual Animate with no focused grid still steps the phase once.
        TARFrameThread::Instance()->Animate();
        EXPECT_EQ(TARFrameThread::Phase(), (p + 1) % 4);
    }
    // Destroying the last ant grid frees the frame object.
    EXPECT_EQ(TARFrameThread::Instance(), nullptr);
    // Destroying the grids brings the count back to 0, so the next test starts clean.
    EXPECT_EQ(TARFrameThread::GridCount(), 0);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // The count is held by reference, so the int must outlive this filter.
    PaintCounter(QWidget* w, int& count) : count_(count) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count_;
        // Returning false lets the widget still receive and handle its paint event.
        return false;
    }

private:
    int& count_;
};

// Runs the event loop until done() or about five seconds passed.
template <class F>
bool WaitFor(F done)
{
    QElapsedTimer t;
    t.start();
    // Processes events in slices of at most 20 ms so the loop checks done() often.
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // done() is evaluated once more, so the result reflects the state when the loop ended.
    return done();
}

TEST(FocusFrame, TheAntsMarchOnAFocusedGridAndStopWithTheLastGrid)
{
    QWidget window;
    window.resize(300, 200);
    auto* ants = new TARGridRep(&window);
    ants->resize(300, 200);
    auto* plain = new TARGridRep(&window);
    // A second, tiny grid that never uses ants, to show its deletion does not stop the thread.
    plain->resize(10, 10);
    int antPaints = 0;
    PaintCounter counter(ants->viewport(), antPaints);
    window.show();
    QApplication::setActiveWindow(&window);
    // The ticks skip unfocused grids, so the window is activated and the ant grid focused before
    // ants are switched on.
    ants->setFocus();
    ASSERT_TRUE(WaitFor([&] { return ants->hasFocus(); }));

    ants->SetFocusedCellStyle(fcsRedAnt);
    TARFrameThread* thread = TARFrameThread::Instance();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->isRunning()) << "switching to an ant style starts the thread";
    const int first = TARFrameThread::Phase();
    // The phase changes without any manual Animate call, so the thread ticks by itself.
    EXPECT_TRUE(WaitFor([&] { return TARFrameThread::Phase() != first; })) << "the phase advances by itself";
    EXPECT_TRUE(WaitFor([&] { return TARFrameThread::Phase() >= 8; })) << "red ants use images 8 to 11";
    // Reset after the waits, so only paints caused by later ticks are counted.
    antPaints = 0;
    EXPECT_TRUE(WaitFor([&] { return antPaints >= 2; })) << "each tick repaints the ants";

    // A grid that never used ants leaves them running.
    delete plain;
    EXPECT_EQ(TARFrameThread::Instance(), thread);
    EXPECT_TRUE(thread->isRunning());

    // The last ant grid goes: the thread stops and nothing paints it.
    delete ants;
    EXPECT_EQ(TARFrameThread::Instance(), nullptr);
    const int last = TARFrameThread::Phase();
    QElapsedTimer t;
    t.start();
    // Runs the event loop for 350 ms; any tick still pending would change the phase.
    while (t.elapsed() < 350)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(TARFrameThread::Phase(), last) << "no tick after the thread is gone";
}

} // namespace

namespace {
TEST_F(GridEditing, ClearingOrDestroyingTheGridWhileEditingIsSafe)
{
    TARInplaceEditorDlg* ed = open();
    ed->Editor->insertPlainText(QStringLiteral("lost"));
    // Clearing frees the cells while the editor still holds typed text.
    grid.Clear();
    // The focus leaves the editor: nothing is written into freed cells.
    ed->Accept();
    EXPECT_EQ(changes, 0);
    auto* other = new TARGridRep;
    other->show();
    other->Options = roEditing;
    // The editor opens with 'z' on a second grid, and that grid is deleted while the editor is
    // still open.
    auto* ed2 = new TARInplaceEditorDlg(other);
    ed2->Execute(QChar('z'));
    delete other;
}
} // namespace

namespace {
TEST_F(GridView, PaintsCellsTitlesAndBackground)
{
    // Cell (1, 0) spans 101 to 201 and 25 to 50, so the point checked below is (151, 45), inside
    // it.
    grid.Rep()->GetBand(1)->GetCell(0)->SetColor(0x00FF00); // green in BGR
    const QImage img = grid.viewport()->grab().toImage();
    const TRect r = grid.CellRect(1, 0);
    EXPECT_EQ(img.pixelColor(r.Left + 50, r.Top + 20), QColor(0, 255, 0));
    // The gutter is button face; the area below the bands the grid colour.
    EXPECT_EQ(img.pixelColor(20, 3), ar::ToQColor(clBtnFace));
    // The four bands end at y 100, so (200, 150) is below them and shows the grid's white default
    // colour.
    EXPECT_EQ(img.pixelColor(200, 150), QColor(255, 255, 255));
}
} // namespace

namespace {
// The view claims every pixel of its client area (the system draws no
// background under it), so every paint covers all of it, whatever the
// gutter, the scroll positions, the fixed bands and the view's size; with
// no gutter the column left of the cells is the grid's colour.
TEST_F(GridView, PaintCoversEveryPixelItClaims)
{
    const struct {
        const char* what;
        int gutter, hPos, vPos, fixedBands;
        QSize size;
        bool empty;
    } cases[] = {
        {"the titles", 100, 0, 0, 0, {420, 200}, false},
        {"no gutter", 0, 0, 0, 0, {420, 200}, false},
        {"no gutter, scrolled right", 0, 37, 0, 0, {300, 200}, false},
        {"no gutter, scrolled down under a fixed band", 0, 0, 12, 1, {420, 70}, false},
        {"titles, scrolled both ways under a fixed band", 100, 25, 9, 1, {300, 70}, false},
        {"no gutter, wider and taller than the document", 0, 0, 0, 0, {700, 400}, false},
        {"an empty document", 0, 0, 0, 0, {420, 200}, true},
    };
    // Each case builds a fresh grid, so no setting leaks from one case into the next.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TARGridRep g;
        if (k.empty)
            g.Clear();
        g.SetColor(0x00FF00);
        g.SetGutter(k.gutter);
        g.SetFixedBands(k.fixedBands);
        g.resize(k.size);
        g.show();
        g.UpdateScrollBars();
        g.SetHPos(k.hPos);
        g.SetVPos(k.vPos);
        // Asserted so every case really paints at the scroll positions it names, none clamped
        // away.
        ASSERT_EQ(g.HPos(), k.hPos);
        ASSERT_EQ(g.VPos(), k.vPos);
        const viewtest::Unpainted u = viewtest::UnpaintedPixels(*g.viewport());
        EXPECT_EQ(u.count, 0) << "not painted: " << u.first.join(' ').toStdString();
        if (k.gutter == 0 && k.hPos == 0) {
            // Rendering onto black means any pixel the paint skips stays black and is caught as
            // not green.
            QImage img(g.viewport()->size(), QImage::Format_RGB32);
            img.fill(Qt::black);
            g.viewport()->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
            int other = 0;
            for (int y = 0; y < img.height(); ++y)
                other += img.pixelColor(0, y) != QColor(0, 255, 0);
            EXPECT_EQ(other, 0) << "rows of column 0 not in the grid's colour";
        }
    }
}

TEST_F(GridView, PageDownMovesTheViewAndTheCurrentBand)
{
    // 4 bands plus 16 gives 20 bands, 500 pixels in all.
    for (int i = 0; i < 16; ++i)
        grid.Rep()->AddBand(); // 20 bands of 25 pixels
    grid.resize(420, 120);
    QApplication::processEvents();
    grid.UpdateScrollBars();
    const int page = grid.ClientHeight();
    int vscrolls = 0;
    grid.OnVScroll = [&](TARGridRep*) { ++vscrolls; };
    key(grid, Qt::Key_PageDown);
    // Page Down scrolls by one client height.
    EXPECT_EQ(grid.VPos(), page);
    // The band now at the old row top of band 0 (or below it) is current.
    EXPECT_EQ(grid.CurrentBandIndex(), (page + 24) / 25);
    grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A second page from the scroll bar is clamped to the document's end, 500 - page.
    EXPECT_EQ(grid.VPos(), std::min(2 * page, 500 - page));
    EXPECT_EQ(vscrolls, 1);
    // The position is at most two pages down, so three Page Ups are enough to reach the top and
    // band 0.
    key(grid, Qt::Key_PageUp);
    key(grid, Qt::Key_PageUp);
    key(grid, Qt::Key_PageUp);
    EXPECT_EQ(grid.VPos(), 0);
    EXPECT_EQ(grid.CurrentBandIndex(), 0);
}
} // namespace
