// In-place editing of grid cells: opening, typing, committing, cancelling,
// and the row heights that follow the editor's content.

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <functional>
#include <QMenu>
#include <QLineEdit>
#include <QTextEdit>

#include "ProfGridWidgetSupport.h"
#include "platform/Numbers.h"

namespace {

// Fixture for the editing tests. Editable() builds a 400 x 300 grid with editing on, puts "abc" in
// cell 1,1 and selects it. It then wires the grid's change, exit and set-edit-text events into the
// lists below, so each test can read what the grid reported and in which order.
class GridEdit : public GridWidgetTest {
protected:
    TProfGridWidget& Editable()
    {
        TProfGridWidget& g = MakeGrid(400, 300);
        // Options() is a set, so adding pgoEditing keeps what MakeGrid already set. The Enter
        // tests rely on this: Enter is a line break until pgoMultiLineCells is taken out.
        g.SetOptions(g.Options() + pgoEditing);
        g.Cell(1, 1).SetText(QStringLiteral("abc"));
        g.SelectCell(1, 1);
        // Records each commit as "col,row:old>new". It then may swap the new text for replaceWith,
        // and sets allow from allowExit. A false allow keeps the editor open and blocks whatever
        // move or change asked it to close.
        g.OnCellChanged = [this](TProfGrid&, int c, int r, const QString& o, QString& n, bool& allow) {
            changes << QStringLiteral("%1,%2:%3>%4").arg(c).arg(r).arg(o, n);
            if (replaceWith)
                n = *replaceWith;
            allow = allowExit;
        };
        // Each close of the editor, committed or cancelled, appends "col,row".
        g.OnCellExit = [this](TProfGrid&, int c, int r) { exits << QStringLiteral("%1,%2").arg(c).arg(r); };
        // Collects every text the grid pushes through OnSetEditText, both while typing and at the
        // commit.
        g.OnSetEditText = [this](TProfGrid&, int, int, const QString& v) { setTexts << v; };
        return g;
    }
    // The grid's own in-place text editor. While an application control is in use, it is not the
    // one shown.
    QTextEdit* Ed() { return grid_->InplaceEditor(); }
    // Height of one text line in the grid's font, the unit the expected row heights are built
    // from.
    int LineHeight() { return grid_->Measurer().TextHeight(grid_->Font(), QStringLiteral("A")); }

    // Editable() never clears these lists, so a test that builds several grids in a loop clears
    // them itself.
    QStringList changes, exits, setTexts;
    // When set, OnCellChanged stores this instead of the typed text.
    std::optional<QString> replaceWith;
    // Passed back as allow. False keeps the edit from ending.
    bool allowExit = true;
};

TEST_F(GridEdit, OpenTypeAndCommitGrowsTheRow)
{
    TProfGridWidget& g = Editable();
    // F2 on the selected cell opens the editor on it.
    int key = Qt::Key_F2;
    g.KeyDown(key, Qt::NoModifier);
    ASSERT_TRUE(g.EditorMode());
    EXPECT_TRUE(g.InplacePanel()->isVisible());
    // The panel sits on the cell's top-left corner and is one pixel smaller each way than the 64 x
    // 20 cell, so 63 x 19.
    EXPECT_EQ(g.InplacePanel()->geometry(), QRect(g.ColLeft(1), g.RowTop(1), 63, 19));
    EXPECT_EQ(Ed()->objectName(), QStringLiteral("ProfGridInplaceEditor"));
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(Ed()->textCursor().position(), 0) << "the caret starts at the start";
    // Opening the editor leaves the selection on the single cell.
    EXPECT_EQ(g.Selection().Right(), 1);

    Key(Ed(), Qt::Key_End);
    // End, then a newline and text, puts "line2" on a new line after "abc".
    Type(Ed(), QStringLiteral("\nline2"));
    EXPECT_TRUE(g.EditorMode()) << "with pgoMultiLineCells Enter is a line break";
    // Expected height of a two-line row: two line heights plus 1 and 4 pixels. A 15-pixel line
    // gives 35, and the panel is then 34.
    const int twoLines = 2 * LineHeight() + 1 + 4;
    EXPECT_EQ(g.RowHeights(1), twoLines);
    EXPECT_EQ(g.InplacePanel()->height(), twoLines - 1) << "the panel follows the row";
    // The cell's lines follow the editor while typing, before any commit.
    EXPECT_EQ(g.Cell(1, 1).Lines(), QStringList({QStringLiteral("abc"), QStringLiteral("line2")}));
    EXPECT_FALSE(setTexts.isEmpty());
    // An empty last line counts too.
    Type(Ed(), QStringLiteral("\n"));
    // A trailing newline adds a third, empty line and so a third line height. Backspace removes it
    // and the row shrinks back.
    EXPECT_EQ(g.RowHeights(1), 3 * LineHeight() + 1 + 4);
    Key(Ed(), Qt::Key_Backspace);
    EXPECT_EQ(g.RowHeights(1), twoLines);

    // F2 inside the open editor commits and closes it.
    Key(Ed(), Qt::Key_F2);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_FALSE(g.InplacePanel()->isVisible());
    // The editor's line break is stored as CR LF.
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("abc\r\nline2"));
    // Exactly one change is logged: the text from before the edit as old, and the joined lines as
    // new.
    EXPECT_EQ(changes, QStringList{QStringLiteral("1,1:abc>abc\r\nline2")});
    EXPECT_EQ(exits, QStringList{QStringLiteral("1,1")});
    EXPECT_EQ(setTexts.last(), QStringLiteral("abc\r\nline2"));
    EXPECT_EQ(g.RowHeights(1), twoLines);
}

TEST_F(GridEdit, EscRestoresTheOldTextAndHeight)
{
    TProfGridWidget& g = Editable();
    // Opens the editor directly, without a key.
    g.SetEditorMode(true);
    Type(Ed(), QStringLiteral("x\ny\nz"));
    // Three lines make the row taller than its default 20 pixels.
    EXPECT_GT(g.RowHeights(1), 20);
    // Escape drops the typed text. No OnCellChanged fires, but OnCellExit still does, and the row
    // falls back to 20.
    Key(Ed(), Qt::Key_Escape);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("abc"));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(exits, QStringList{QStringLiteral("1,1")});
    EXPECT_EQ(g.RowHeights(1), 20);

    // Closing without a change fires only OnCellExit.
    g.SetEditorMode(true);
    g.SetEditorMode(false);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(exits.size(), 2);
}

TEST_F(GridEdit, OnCellChangedMayReplaceTheTextOrKeepTheEditorOpen)
{
    TProfGridWidget& g = Editable();
    // The handler swaps in "other" for whatever is typed, so "q" never reaches the cell.
    replaceWith = QStringLiteral("other");
    g.SetEditorMode(true);
    Type(Ed(), QStringLiteral("q"));
    g.SetEditorMode(false);
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("other"));

    replaceWith.reset();
    // With allowExit false the edit cannot end, so the moves below fail and the editor stays open.
    allowExit = false;
    g.SetEditorMode(true);
    Type(Ed(), QStringLiteral("z"));
    // The check accepts either a false return from SelectCell or an unchanged column.
    EXPECT_FALSE(g.SelectCell(2, 2) && g.Col() == 2);
    EXPECT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Col(), 1);
    EXPECT_FALSE(g.InsertRow(1, 1, true)) << "shape changes give up too";
    allowExit = true;
    // Once allowed, the same move commits "z" (typed at the start of "other") and then moves.
    g.SelectCell(2, 2);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("zother"));
    EXPECT_EQ(g.Col(), 2);
}

TEST_F(GridEdit, TypingStartsTheEditWithTheCharacter)
{
    TProfGridWidget& g = Editable();
    // Delete comes with a control character as its text. It must not open an edit.
    Key(&g, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    EXPECT_FALSE(g.EditorMode()) << "Delete types nothing";
    // A printable key opens the editor and inserts its character at the start, before the old
    // text.
    Key(&g, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("xabc"));
    g.SetEditorMode(false);

    // Enter without pgoMultiLineCells closes; with pgoEnterThrough it moves on.
    g.SetOptions(g.Options() - pgoMultiLineCells);
    g.SetEditorMode(true);
    // Return without pgoMultiLineCells commits and closes, staying on column 1.
    Key(Ed(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Col(), 1);
    g.SetOptions(g.Options() + pgoEnterThrough);
    g.SetEditorMode(true);
    // With pgoEnterThrough, the same Return commits and steps to column 2.
    Key(Ed(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Col(), 2);
    // Tab leaves the editor for the next cell and types no tab.
    g.SetEditorMode(true);
    // Tab commits the empty edit of 2,1 and moves to column 3. The cell stays empty, so no tab
    // character was typed.
    Key(Ed(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Col(), 3);
    EXPECT_EQ(g.Cell(2, 1).Text(), QString());
}

TEST_F(GridEdit, NumericColumnsFilterTheKeys)
{
    TProfGridWidget& g = Editable();
    // Column 2 takes only numeric input, both to start an edit and while typing.
    g.Columns(2).SetNumericOnly(true);
    g.SelectCell(2, 1);
    Key(&g, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(g.EditorMode()) << "a letter does not start the edit";
    Key(&g, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    ASSERT_TRUE(g.EditorMode());
    // Traced after the leading "-": 1 taken, - refused, 2 taken, first . taken, 3 taken, second .
    // refused, 4 taken, x refused. Result: "-12.34".
    Type(Ed(), QStringLiteral("1-2.3.4x"));
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("-12.34"));
    Key(Ed(), Qt::Key_Home);
    // Home then "-" tries a second minus at the start, which is refused.
    Type(Ed(), QStringLiteral("-"));
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("-12.34")) << "one minus only";
    g.SetEditorMode(false);
    EXPECT_EQ(g.Cell(2, 1).Text(), QStringLiteral("-12.34"));

    // A decimal comma when the locale has one.
    fc::SetDecimalSeparator(QLatin1Char(','));
    g.Cell(2, 1).SetText(QString());
    g.SetEditorMode(true);
    // Traced: 1, then ',' as separator, 2, '.' refused as not the separator, the second ','
    // refused, 3. Result: "1,23".
    Type(Ed(), QStringLiteral("1,2.,3"));
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("1,23")) << "a second separator is refused";
    g.SetEditorMode(false);
    EXPECT_EQ(g.Cell(2, 1).Text(), QStringLiteral("1,23"));
    fc::SetDecimalSeparator(QLatin1Char('.'));
}

TEST_F(GridEdit, UpAndDownLeaveTheEditorOnlyFromTheEdgeLines)
{
    TProfGridWidget& g = Editable();
    g.SelectCell(1, 2);
    // Two stored lines, so the editor opens with the caret on the first of two lines.
    g.Cell(1, 2).SetText(QStringLiteral("one\r\ntwo"));
    g.SetEditorMode(true);
    Key(Ed(), Qt::Key_Down);
    EXPECT_TRUE(g.EditorMode()) << "the caret moves to the second line";
    // Position 4 is just past "one" and its line break, the start of the second line.
    EXPECT_GE(Ed()->textCursor().position(), 4);
    Key(Ed(), Qt::Key_Up);
    EXPECT_TRUE(g.EditorMode());
    // This Up starts from the first line, so it leaves the editor and moves to row 1.
    Key(Ed(), Qt::Key_Up);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Row(), 1);
}

TEST_F(GridEdit, CellsThatCannotBeEdited)
{
    TProfGridWidget& g = Editable();
    // Each block switches on one reason the editor may not open, then checks that
    // SetEditorMode(true) is refused. The reasons are a read-only cell, a read-only column,
    // pgoRowSelect, and no pgoEditing.
    g.Cell(1, 1).SetReadOnly(true);
    g.SetEditorMode(true);
    EXPECT_FALSE(g.EditorMode());
    g.Cell(1, 1).SetReadOnly(false);
    g.Columns(1).SetReadOnly(true);
    g.SetEditorMode(true);
    EXPECT_FALSE(g.EditorMode());
    g.Columns(1).SetReadOnly(false);
    g.SetOptions(g.Options() + pgoRowSelect);
    g.SetEditorMode(true);
    EXPECT_FALSE(g.EditorMode());
    g.SetOptions(g.Options() - pgoRowSelect - pgoEditing);
    g.SetEditorMode(true);
    EXPECT_FALSE(g.EditorMode());
}

TEST_F(GridEdit, TheEditorCoversAMergedCellAndWrapsLikeIt)
{
    TProfGridWidget& g = Editable();
    // Merges columns 1..2 over rows 1..2 into one cell anchored at 1,1.
    ASSERT_TRUE(g.MergeCells(1, 1, 2, 2));
    g.SelectCell(1, 1);
    g.SetEditorMode(true);
    ASSERT_TRUE(g.EditorMode());
    // The panel covers both columns and both rows, less one pixel: 2 x 64 - 1 = 127 wide, 2 x 20 -
    // 1 = 39 high.
    EXPECT_EQ(g.InplacePanel()->geometry(), QRect(g.ColLeft(1), g.RowTop(1), 127, 39));
    // The text editor sits 2 pixels inside the panel on each side: 127 - 4 = 123 and 39 - 4 = 35.
    EXPECT_EQ(Ed()->geometry(), QRect(2, 2, 123, 35)) << "inside the text border";
    g.SetEditorMode(false);

    // A long text wraps in the editor as in the cell: the row takes the
    // editor's lines.
    g.SelectCell(3, 1);
    const QString words = QStringLiteral("alpha beta gamma delta epsilon");
    // In column 3 these words wrap onto at least three lines, and that sets row 1's height.
    g.Cell(3, 1).SetText(words);
    const int wrapped = g.RowHeights(1);
    const int cellLines = int(g.Cell(3, 1).Lines().size());
    ASSERT_GE(cellLines, 3);
    // Opening the editor must wrap the same way: same row height, same line count.
    g.SetEditorMode(true);
    EXPECT_EQ(g.RowHeights(1), wrapped);
    EXPECT_EQ(g.Cell(3, 1).Lines().size(), cellLines);
    // Ctrl+End puts the caret after the last word, so the typed words lengthen the text and add
    // wrapped lines.
    Key(Ed(), Qt::Key_End, Qt::ControlModifier);
    Type(Ed(), QStringLiteral(" zeta eta theta iota"));
    EXPECT_GT(g.RowHeights(1), wrapped);
    // Escape restores the old text and, with it, the wrapped height.
    Key(Ed(), Qt::Key_Escape);
    EXPECT_EQ(g.RowHeights(1), wrapped);
}

// Hiding the column of the cell being edited closes the editor as a move
// would, keeping what was typed; nothing typed afterwards lands in the
// hidden cell. When the edit may not end, the column stays shown. Hiding
// another column leaves the editor open.
TEST_F(GridEdit, HidingTheEditedColumnClosesTheEditor)
{
    // Runs twice. First a plain cell whose own column is hidden, then a cell merged over columns
    // 1..2 whose second column is hidden.
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged over columns 1..2, 2 hidden" : "column 1 hidden");
        // The fixture's lists outlive each pass while Editable() builds a fresh grid, so the
        // change log is cleared here.
        changes.clear();
        TProfGridWidget& g = Editable();
        if (merged) {
            ASSERT_TRUE(g.MergeCells(1, 1, 2, 1));
        }
        const int hidden = merged ? 2 : 1;
        g.SelectCell(1, 1);
        g.SetEditorMode(true);
        ASSERT_TRUE(g.EditorMode());
        Type(Ed(), QStringLiteral("q"));
        // Hiding the edited column commits "q" typed before "abc", closes the editor and hides the
        // panel.
        g.Columns(hidden).SetVisible(false);
        EXPECT_FALSE(g.Columns(hidden).Visible());
        EXPECT_FALSE(g.EditorMode());
        EXPECT_FALSE(g.InplacePanel()->isVisible());
        EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("qabc"));
        EXPECT_EQ(changes, QStringList{QStringLiteral("1,1:abc>qabc")});
        if (!merged) {
            // Only for the plain case: cell 1,1 is now hidden yet current. Typing must neither
            // open an editor nor change the cell.
            Key(&g, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            EXPECT_FALSE(g.EditorMode());
            EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("qabc"));
        }
    }

    TProfGridWidget& g = Editable();
    g.SetEditorMode(true);
    Type(Ed(), QStringLiteral("z"));
    // With allowExit false, the close that the hide needs is refused. The hide is therefore not
    // done, and the column keeps its width.
    allowExit = false;
    g.Columns(1).SetVisible(false);
    EXPECT_TRUE(g.Columns(1).Visible()) << "the edit may not end: the column stays";
    EXPECT_TRUE(g.EditorMode());
    EXPECT_GT(g.ColWidths(1), 0);
    allowExit = true;
    // Column 3 is not being edited, so hiding it needs no close.
    g.Columns(3).SetVisible(false);
    EXPECT_TRUE(g.EditorMode()) << "another column";
    EXPECT_FALSE(g.Columns(3).Visible());
    g.SetEditorMode(false);
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("zabc"));
}

TEST_F(GridEdit, AnApplicationControlEditsTheCell)
{
    TProfGridWidget& g = Editable();
    QLineEdit line;
    // Supplies the QLineEdit for column 1 only.
    g.OnGetEditControl = [&](TProfGrid&, int c, int, QWidget*& control) {
        if (c == 1)
            control = &line;
    };
    g.SetEditorMode(true);
    ASSERT_TRUE(g.EditorMode());
    // The grid shows the application's control, filled with the cell text, instead of its own
    // panel.
    EXPECT_EQ(g.EditControl(), &line);
    EXPECT_EQ(line.text(), QStringLiteral("abc"));
    EXPECT_TRUE(line.isVisible());
    EXPECT_FALSE(g.InplacePanel()->isVisible());
    line.setText(QStringLiteral("new"));
    // Return in the control commits its text and hides the control.
    Key(&line, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(g.EditorMode());
    EXPECT_FALSE(line.isVisible());
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("new"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("1,1:abc>new")});
    // The handler captures line by reference, so it is cleared before line is destroyed at the end
    // of the test.
    g.OnGetEditControl = nullptr;
}

TEST_F(GridEdit, AnApplicationControlsTextIsStoredAsItIsAndTheControlGoesBack)
{
    TProfGridWidget& g = Editable();
    // Column 2 is numeric, to show that an application control's text is not filtered as numeric.
    g.Columns(2).SetNumericOnly(true);
    g.Cell(2, 1).SetText(QStringLiteral("12"));
    QWidget home;
    // line starts as a child of home. The grid takes it over while editing and must give it back.
    auto* line = new QLineEdit(&home);
    g.OnGetEditControl = [&](TProfGrid&, int, int, QWidget*& control) { control = line; };
    g.SelectCell(2, 1);
    g.SetEditorMode(true);
    ASSERT_TRUE(g.EditorMode());
    // While editing, the control has a parent other than home.
    EXPECT_NE(line->parentWidget(), &home);
    line->setText(QStringLiteral("n/a"));
    g.SetEditorMode(false);
    ASSERT_FALSE(g.EditorMode());
    EXPECT_EQ(changes, QStringList{QStringLiteral("2,1:12>n/a")});
    EXPECT_EQ(g.Cell(2, 1).Text(), QStringLiteral("n/a")) << "the control's text, not the numeric check's";
    EXPECT_EQ(line->parentWidget(), &home) << "the control is given back";
    EXPECT_FALSE(line->isVisible());

    // Cancelled: the old text, and the control goes back all the same.
    g.SetEditorMode(true);
    ASSERT_TRUE(g.EditorMode());
    line->setText(QStringLiteral("99"));
    // Escape in the control cancels: "99" is dropped and the stored "n/a" stays.
    Key(line, Qt::Key_Escape);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Cell(2, 1).Text(), QStringLiteral("n/a"));
    EXPECT_EQ(line->parentWidget(), &home);
    g.OnGetEditControl = nullptr;
}

TEST_F(GridEdit, MaxLengthHoldsForEveryWayTextComesIn)
{
    // Typed, pasted from the editor's menu, with Ctrl+V, with Shift+Insert,
    // over a selection: never more than MaxLength characters.
    struct Case {
        const char* name;
        std::function<void(TProfGridWidget&, QTextEdit*)> paste;
    };
    // Menu index 4 is Paste, per the editor menu listed in the key-press test: Undo, separator,
    // Cut, Copy, Paste, Delete, separator, Select All.
    const Case ways[] = {
        {"menu", [](TProfGridWidget& g, QTextEdit*) { g.EditorMenuClick(4); }},
        {"Ctrl+V", [](TProfGridWidget&, QTextEdit* e) { Key(e, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); }},
        {"Shift+Insert", [](TProfGridWidget&, QTextEdit* e) { Key(e, Qt::Key_Insert, Qt::ShiftModifier); }},
    };
    for (const Case& w : ways) {
        TProfGridWidget& g = Editable();
        // An empty cell with a 5-character limit, rebuilt for each way.
        g.Cell(1, 1).SetText(QString());
        g.Cell(1, 1).SetMaxLength(5);
        g.SetEditorMode(true);
        ASSERT_TRUE(g.EditorMode()) << w.name;
        // Seven characters are typed and only the first five are kept.
        Type(Ed(), QStringLiteral("abcdefg"));
        EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("abcde")) << w.name;
        QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));
        w.paste(g, Ed());
        EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("abcde")) << w.name << ": full";
        // Two backspaces leave "abc", which has room for 2 of the 9 clipboard characters, giving
        // "abc12".
        Key(Ed(), Qt::Key_Backspace);
        Key(Ed(), Qt::Key_Backspace);
        w.paste(g, Ed());
        EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("abc12")) << w.name << ": what fits";
        // Over a selection the selected characters make room.
        QTextCursor tc = Ed()->textCursor();
        // Selects "bc" in "abc12" (positions 1 to 3). That frees 2 characters, so "XY" of "XYZ"
        // fits, giving "aXY12".
        tc.setPosition(1);
        tc.setPosition(3, QTextCursor::KeepAnchor);
        Ed()->setTextCursor(tc);
        QGuiApplication::clipboard()->setText(QStringLiteral("XYZ"));
        w.paste(g, Ed());
        EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("aXY12")) << w.name << ": over a selection";
        g.SetEditorMode(false);
        EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("aXY12")) << w.name;
    }
}

TEST_F(GridEdit, KeyPressEventsSeeTheEditorsTextAndSelection)
{
    TProfGridWidget& g = Editable();
    QStringList log;
    // OnKeyPress sees the key first. OnKeyPressEx then gets the cell, the editor text and the
    // caret position, and may rewrite all three.
    g.OnKeyPress = [&](TProfGrid&, QChar& key) { log << QStringLiteral("press ") + key; };
    g.OnKeyPressEx = [&](TProfGrid&, QChar& key, int c, int r, QString& text, int& pos) {
        log << QStringLiteral("ex %1 %2,%3 %4 %5").arg(key).arg(c).arg(r).arg(text).arg(pos);
        // For '!', the handler brackets the text, puts the caret after "[" and clears the key, so
        // '!' itself is never inserted.
        if (key == QLatin1Char('!')) {
            text = QStringLiteral("[") + text + QStringLiteral("]");
            pos = 1;
            key = QChar();
        }
    };
    QStringList selections;
    g.OnEditorSelectionChanged = [&](TProfGrid&, const QString& sel) { selections << sel; };
    g.SetEditorMode(true);
    Type(Ed(), QStringLiteral("!"));
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("[abc]"));
    EXPECT_EQ(Ed()->textCursor().position(), 1);
    // The log shows the order of the two events, and that OnKeyPressEx saw the text before the
    // change, with the caret at 0.
    EXPECT_EQ(log, (QStringList{QStringLiteral("press !"), QStringLiteral("ex ! 1,1 abc 0")}));
    // Two Shift+Right from position 1 select "ab", which is reported through
    // OnEditorSelectionChanged.
    Key(Ed(), Qt::Key_Right, Qt::ShiftModifier);
    Key(Ed(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selections.last(), QStringLiteral("ab"));
    EXPECT_EQ(g.Col(), 1) << "arrows stay in the open editor";

    // The editor's menu: its items in order, acting on the editor.
    QStringList captions;
    // Separators are logged as "-", so the list shows the menu's layout and the indexes that
    // EditorMenuClick uses.
    for (QAction* a : g.EditorPopupMenu()->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Undo"), QStringLiteral("-"), QStringLiteral("Cu&t"),
                                     QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Delete"),
                                     QStringLiteral("-"), QStringLiteral("Select All")}));
    // Item 5, Delete, removes the selected "ab".
    g.EditorMenuClick(5);
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("[c]"));
    // Item 7, Select All, selects the whole "[c]".
    g.EditorMenuClick(7);
    EXPECT_EQ(selections.last(), QStringLiteral("[c]"));
    // Item 0, Undo, brings back "[abc]".
    g.EditorMenuClick(0);
    EXPECT_EQ(Ed()->toPlainText(), QStringLiteral("[abc]"));
}

TEST_F(GridEdit, AlwaysShowEditorOpensOnEveryMove)
{
    TProfGridWidget& g = Editable();
    // Adding the option opens the editor at once on the current cell.
    g.SetOptions(g.Options() + pgoAlwaysShowEditor);
    EXPECT_TRUE(g.EditorMode());
    Type(Ed(), QStringLiteral("z"));
    // The move commits "z" to 1,1 and reopens the editor at 2,2.
    g.SelectCell(2, 2);
    EXPECT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.Cell(1, 1).Text(), QStringLiteral("zabc"));
    EXPECT_EQ(g.InplacePanel()->geometry().topLeft(), QPoint(g.ColLeft(2), g.RowTop(2)));
    // Tab moves to column 3 with the editor still open.
    Key(Ed(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Col(), 3);
    // Esc still cancels.
    Type(Ed(), QStringLiteral("q"));
    Key(Ed(), Qt::Key_Escape);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(g.Cell(3, 2).Text(), QString());
    // Taking the option away leaves the editor closed.
    g.SetOptions(g.Options() - pgoAlwaysShowEditor);
    EXPECT_FALSE(g.EditorMode());
}

// With the always-shown editor, a column inserted or deleted anywhere,
// beside a hidden column or on it, leaves the editor on a cell the user
// sees, as wide as that cell, or closed: never open, 0 wide, on a hidden
// current column.
TEST_F(GridEdit, AlwaysShowEditorNeverOpensOnAHiddenColumnAfterAShapeChange)
{
    // 4 hidden columns x 4 current columns x 6 positions x insert or delete gives 192 cases.
    // Positions 0 and 5 cover both ends as well as the middle.
    int cases = 0, open = 0;
    for (int hidden = 1; hidden <= 4; ++hidden)
        for (int current = 1; current <= 4; ++current)
            for (int at = 0; at <= 5; ++at)
                for (const bool insert : {true, false}) {
                    const QString name = QStringLiteral("column %1 hidden, current %2, %3 at %4")
                                             .arg(hidden)
                                             .arg(current)
                                             .arg(insert ? "insert" : "delete")
                                             .arg(at);
                    SCOPED_TRACE(name.toStdString());
                    TProfGridWidget& g = Editable();
                    g.SetOptions(g.Options() + pgoAlwaysShowEditor);
                    g.SelectCell(current, 1);
                    g.Columns(hidden).SetVisible(false);
                    if (insert)
                        g.InsertCol(at);
                    else
                        g.DeleteCol(at);
                    Settle();
                    ++cases;
                    // A closed editor is accepted; only an open one is checked.
                    if (!g.EditorMode())
                        continue;
                    ++open;
                    EXPECT_TRUE(g.Columns(g.Col()).Visible()) << g.Col();
                    EXPECT_GT(g.ColWidths(g.Col()), 0) << g.Col();
                    EXPECT_EQ(g.InplacePanel()->geometry().topLeft(), QPoint(g.ColLeft(g.Col()), g.RowTop(g.Row())));
                    // The panel may be one pixel narrower than the column, as on a plain cell (63
                    // for 64).
                    EXPECT_GE(g.InplacePanel()->width(), g.ColWidths(g.Col()) - 1);
                }
    // Where the move lands on a shown column the editor opens there.
    EXPECT_GE(open, cases / 4);
}

TEST_F(GridEdit, TheEditorFollowsScrollingAndNeverCoversTheFixedCells)
{
    // Small enough that, with 30 rows, SetTopRow can scroll row 2 out of the scrollable area.
    TProfGridWidget& g = MakeGrid(300, 100, ssBoth);
    g.SetOptions(g.Options() + pgoEditing);
    g.SetRowCount(30);
    QString started;
    // OnGetEditText receives the cell text when the editor opens and replaces what the editor
    // starts with.
    g.OnGetEditText = [&](TProfGrid&, int, int, QString& v) {
        started = v;
        v = QStringLiteral("from handler");
    };
    g.Cell(1, 2).SetText(QStringLiteral("t"));
    g.SelectCell(1, 2);
    g.SetEditorMode(true);
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(started, QStringLiteral("t"));
    EXPECT_EQ(g.InplaceEditor()->toPlainText(), QStringLiteral("from handler"));
    EXPECT_EQ(g.InplacePanel()->y(), g.RowTop(2));
    EXPECT_TRUE(g.InplacePanel()->mask().isEmpty());
    // With top row 3, row 2 lies above the scrollable rows. The panel follows it, so its top lands
    // inside fixed row 0.
    g.SetTopRow(3);
    Settle();
    EXPECT_TRUE(g.EditorMode()) << "scrolling keeps the editor open";
    EXPECT_EQ(g.InplacePanel()->y(), g.RowTop(2));
    EXPECT_LT(g.InplacePanel()->y(), 0 + g.RowHeights(0));
    // The mask clips the panel where it meets the fixed row, leaving a region at most 1 pixel
    // high.
    EXPECT_FALSE(g.InplacePanel()->mask().isEmpty()) << "clipped at the fixed row";
    EXPECT_LE(g.InplacePanel()->mask().boundingRect().height(), 1);
    g.SetTopRow(1);
    Settle();
    EXPECT_EQ(g.InplacePanel()->y(), g.RowTop(2));
    // Back at top row 1, the panel is shown whole again, with no mask.
    EXPECT_TRUE(g.InplacePanel()->mask().isEmpty());
    g.SetEditorMode(false);
    // Committing stores the handler's text, though nothing was typed.
    EXPECT_EQ(g.Cell(1, 2).Text(), QStringLiteral("from handler"));
}

} // namespace
