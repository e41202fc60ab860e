/*
 * Tests the platform widgets against user input and against the Qt widgets they are built on. The
 * radio group, combo box, page control and check list box each run their handlers on the user's
 * choices. Each test states which code changes also run them. The static memo must draw and
 * measure like a configured QPlainTextEdit, and the label must give QLabel's size hints.
 * RadioFixture and PageFixture build a shown widget and record every handler call, and the tests
 * drive them with QTest mouse, key and wheel events. Exceptions thrown by handlers end up in
 * ScopedScriptedDialogs, whose messages() list gives the text of each message shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include "platform/CheckListBox.h"
#include "platform/ComboBox.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Label.h"
#include "platform/PageControl.h"
#include "platform/RadioGroup.h"
#include "platform/StaticMemo.h"

namespace {

// A radio group of three items, shown, recording the item of every click.
struct RadioFixture : ::testing::Test {
    TRadioGroup group;
    std::vector<int> clicks;
    void SetUp() override
    {
        group.SetItems({"MIN ", "MED", "MAX"});
        // The handler reads ItemIndex when it runs, so each entry is the selection as the handler
        // sees it, already updated.
        group.OnClick = [this] { clicks.push_back(group.ItemIndex()); };
        group.show();
        // Mouse clicks need an exposed window. A failed ASSERT in SetUp stops the test before its
        // body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    }
    // QTest clicks the centre of the button when no position is given.
    void clickItem(int i) { QTest::mouseClick(group.Button(i), Qt::LeftButton); }
};

} // namespace

TEST_F(RadioFixture, ClickRunsWhenADifferentItemIsSelectedByUserOrCode)
{
    // Trace: clicking 1 records 1, and clicking it again records nothing. SetItemIndex(2) is a
    // change made by code and records 2, while repeating it records nothing. Clicking 0 records 0.
    clickItem(1);
    clickItem(1); // already selected
    group.SetItemIndex(2);
    group.SetItemIndex(2);
    clickItem(0);
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 0}));
    // Arrow keys move the choice as clicks do, past a greyed item.
    group.SetItemEnabled(1, false);
    // Focus goes to button 0 first, so the Down key goes through the button's own arrow handling.
    group.Button(0)->setFocus();
    QTest::keyClick(group.Button(0), Qt::Key_Down);
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 0, 2}));
    EXPECT_TRUE(group.Button(2)->isChecked());
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_EQ(group.ItemIndex(), 2);
}

TEST_F(RadioFixture, ClearingRunsNothingAndUnchecksEveryButton)
{
    group.SetItemIndex(1);
    clicks.clear();
    // -1 clears the selection. Clearing unchecks every button and does not run OnClick.
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(group.Button(i)->isChecked()) << i;
    EXPECT_TRUE(clicks.empty());
    // Selecting the former item again is a change.
    group.SetItemIndex(1);
    clickItem(2);
    // 1 comes from the code's selection after clearing, and 2 from the click.
    EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
    group.SetItemIndex(7); // beyond the items: the last one, already selected
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(RadioFixture, HandlerThatMovesTheSelectionRunsAgainForTheNewItem)
{
    // As a mode check does: an item not allowed falls back to item 0.
    group.OnClick = [this] {
        clicks.push_back(group.ItemIndex());
        // The fallback to item 0 runs OnClick again, so both 2 and 0 are recorded and the buttons
        // follow the final index.
        if (group.ItemIndex() == 2)
            group.SetItemIndex(0);
    };
    clickItem(2);
    EXPECT_EQ(clicks, (std::vector<int>{2, 0}));
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(2)->isChecked());
}

TEST_F(RadioFixture, ItemEnablingSurvivesNewTextsAndTheGroupsOwnEnabling)
{
    group.SetItemEnabled(1, false);
    group.SetItems({"Low", "Medium", "High"}); // a translation
    EXPECT_EQ(group.Button(1)->text(), "Medium");
    EXPECT_FALSE(group.ItemEnabled(1));
    EXPECT_TRUE(group.ItemEnabled(0));
    // Disabling the group greys every button. Enabling it again must bring back each button's own
    // flag, so item 1 stays greyed.
    group.setEnabled(false);
    EXPECT_FALSE(group.Button(0)->isEnabled());
    group.setEnabled(true);
    EXPECT_TRUE(group.Button(0)->isEnabled());
    EXPECT_FALSE(group.Button(1)->isEnabled());
    clickItem(1); // greyed: the user cannot choose it
    EXPECT_TRUE(clicks.empty());
    group.SetItemIndex(1); // code still can
    EXPECT_EQ(clicks, (std::vector<int>{1}));
    // Out-of-range indexes raise EListError both when setting and when reading an item's enabling:
    // 3 is past the last of three items, and -1 is before the first.
    EXPECT_THROW(group.SetItemEnabled(3, true), EListError);
    EXPECT_THROW(group.ItemEnabled(-1), EListError);
}

TEST_F(RadioFixture, FewerItemsMoveASelectionBeyondThemToTheLast)
{
    group.SetItemIndex(2);
    clicks.clear();
    // Two items while item 2 was selected: the selection moves to the last item, 1, and that move
    // runs OnClick.
    group.SetItems({"Acqua", "Glicole in peso"});
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(clicks, (std::vector<int>{1}));
    // With more items the selection stays at 1, and the new fourth button starts enabled.
    group.SetItems({"a", "b", "c", "d"});
    EXPECT_EQ(group.Count(), 4);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(3)->isEnabled());
    // With no items there is nothing to select, so the index becomes -1.
    group.SetItems({});
    EXPECT_EQ(group.ItemIndex(), -1);
}

TEST_F(RadioFixture, AnExceptionInTheHandlerIsShownAndTheSelectionStays)
{
    ScopedScriptedDialogs dialogs;
    // The exception leaves the handler. The group must catch it, show its text as a message and
    // keep the selection the click made.
    group.OnClick = [] { throw EConvertError::NotFloat("x"); };
    clickItem(2);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(dialogs.messages(), QStringList{"'x' is not a valid floating point value"});
}

// The group keeps its minimum size hint between changes; after every kind
// of change it is the one the group box measures afresh.
TEST(RadioGroupSize, TheMinimumSizeHintIsMeasuredAgainAfterEveryChange)
{
    TRadioGroup group;
    group.setTitle("Velocità");
    group.SetItems({"MIN ", "MED", "MAX"});
    group.show();
    QCoreApplication::processEvents();
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    ASSERT_TRUE(windows);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a longer title", [&] { group.setTitle("A title longer than any of the items"); }},
        {"longer items", [&] { group.SetItems({"Minimum speed of the fan", "MED", "A"}); }},
        {"shorter title", [&] { group.setTitle("T"); }},
        {"columns", [&] { group.SetColumns(3); }},
        {"a larger font", [&] {
             QFont f = group.font();
             f.setPointSize(f.pointSize() + 6);
             group.setFont(f);
         }},
        {"bold", [&] {
             QFont f = group.font();
             f.setBold(true);
             group.setFont(f);
         }},
        {"checkable", [&] { group.setCheckable(true); }},
        {"flat", [&] { group.setFlat(true); }},
        {"right aligned title", [&] { group.setAlignment(Qt::AlignRight); }},
        {"right to left", [&] { group.setLayoutDirection(Qt::RightToLeft); }},
        {"contents margins", [&] { group.setContentsMargins(30, 4, 30, 4); }},
        {"a button hidden", [&] { group.Button(0)->hide(); }},
        {"another style", [&] { group.setStyle(windows.get()); }},
        {"a longer title again", [&] { group.setTitle("Another title, longer than the first one was"); }},
        {"disabled", [&] { group.setEnabled(false); }},
    };
    // Each change is applied on top of the earlier ones, so later rows also test combinations such
    // as a bold, larger font with three columns.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        (void)group.minimumSizeHint();
        c.change();
        // The qualified call measures through QGroupBox and ignores any value the group has kept.
        EXPECT_EQ(group.minimumSizeHint(), group.QGroupBox::minimumSizeHint());
        QCoreApplication::processEvents();
        // The second check runs after the events the change queued have been handled.
        EXPECT_EQ(group.minimumSizeHint(), group.QGroupBox::minimumSizeHint());
    }
    // The style from the factory dies before the group does, so the group drops it here.
    group.setStyle(nullptr);
}

TEST(ComboBox, ChangeRunsOnlyOnTheUsersChoice)
{
    TComboBox combo;
    int changes = 0;
    QStringList seen;
    // OnChange reads Text when it runs, so seen records the text of each item chosen.
    combo.OnChange = [&] {
        ++changes;
        seen << combo.Text();
    };
    combo.SetItems({"A", "B", "C"});
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(0);
    // SetText matches an item ignoring case: "c" selects item 2, whose text is "C".
    combo.SetText("c");
    EXPECT_EQ(combo.ItemIndex(), 2);
    // Text that matches no item leaves the index where it was.
    combo.SetText("nothing such");
    EXPECT_EQ(combo.ItemIndex(), 2);
    // An index past the items, 9, clears the selection to -1 instead of failing. None of these
    // code changes runs OnChange.
    combo.SetItemIndex(9);
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(0);
    EXPECT_EQ(changes, 0);

    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.setFocus();
    // Down from item 0 selects item 1 and runs OnChange once, which sees "B".
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.ItemIndex(), 1);
    // From the opened list, as with the mouse.
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Setting the list's current row and pressing Return chooses item 2 as a mouse choice would.
    // OnChange runs a second time and sees "C".
    list->setCurrentIndex(combo.model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(seen, (QStringList{"B", "C"}));
    EXPECT_EQ(changes, 2);
}

namespace {

// Five pages, each counting the times it was shown.
struct PageFixture : ::testing::Test {
    TPageControl pages;
    int changing = 0, changed = 0;
    bool allow = true;
    // One show count per page, in tab order. The vector is sized before any pointer into it is
    // taken and is never resized afterwards.
    std::vector<int> shows = std::vector<int>(5, 0);

    // An event filter that counts the Show events reaching one page through a pointer into shows.
    // Its parent is the page, so it is deleted with the page.
    struct ShowCounter : QObject {
        int* n;
        ShowCounter(int* c, QObject* parent)
            : QObject(parent)
            , n(c)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                ++*n;
            // Returning false lets the Show event still reach the page.
            return false;
        }
    };

    void SetUp() override
    {
        const char* names[] = {"Scelta", "Parametri", "Riscaldamento", "Raffreddamento", "Calcola"};
        for (int i = 0; i < 5; ++i) {
            auto* page = new QWidget;
            new QLabel(names[i], page);
            page->installEventFilter(new ShowCounter(&shows[size_t(i)], page));
            pages.addTab(page, names[i]);
        }
        // OnChanging writes allow into its flag. A false answer must stop the change.
        pages.OnChanging = [this](bool& a) {
            ++changing;
            a = allow;
        };
        pages.OnChange = [this] { ++changed; };
        pages.resize(500, 300);
        pages.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
        // Showing the control shows its first page, so the counts are zeroed and the tests see
        // only later shows.
        std::fill(shows.begin(), shows.end(), 0);
    }
    // Clicks the centre of tab i's rectangle on the tab bar, where a user would click.
    void clickTab(int i) { QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(i).center()); }
};

} // namespace

TEST_F(PageFixture, TabsAreAtTheBottomAndCodeRunsNoHandler)
{
    EXPECT_EQ(pages.tabPosition(), QTabWidget::South);
    pages.SetActivePageIndex(3);
    pages.SetActivePage(pages.Page(1));
    EXPECT_EQ(pages.ActivePageIndex(), 1);
    // Trace: index 3, then page 1 by its widget, which leaves index 1. Neither runs a handler.
    pages.SetTabVisible(1, false); // hiding the active page moves away from it
    EXPECT_NE(pages.ActivePageIndex(), 1);
    EXPECT_FALSE(pages.TabVisible(1));
    pages.SetActivePageIndex(1); // shown without its tab
    EXPECT_EQ(pages.ActivePageIndex(), 1);
    EXPECT_FALSE(pages.TabVisible(1));
    EXPECT_EQ(changing, 0);
    EXPECT_EQ(changed, 0);
    // Five pages: index 5 is past the last and -1 before the first, and both raise EListError.
    EXPECT_THROW(pages.Page(5), EListError);
    EXPECT_THROW(pages.SetActivePageIndex(-1), EListError);
}

TEST_F(PageFixture, UserClickAsksFirstAndARefusalKeepsThePage)
{
    allow = false;
    clickTab(2);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_EQ(shows[2], 0) << "the refused page was shown";
    // The tab bar's own current index is put back too, not only the active page.
    EXPECT_EQ(pages.tabBar()->currentIndex(), 0);

    clickTab(0); // the current tab: no change, nothing asked
    EXPECT_EQ(changing, 1);

    allow = true;
    // Allowed, the click asks once more and then changes the page, so changing becomes 2 and
    // changed becomes 1.
    clickTab(2);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(pages.ActivePageIndex(), 2);
    EXPECT_EQ(shows[2], 1);
}

TEST_F(PageFixture, KeyboardAndWheelChangesAreAskedForToo)
{
    // Page 1 is hidden, so moving right from page 0 must skip to page 2.
    pages.SetTabVisible(1, false);
    pages.tabBar()->setFocus();
    allow = false;
    // The Right key on the tab bar and Ctrl+Tab inside a page both ask first. Refused, the page
    // stays at 0 and page 2 is never shown.
    QTest::keyClick(pages.tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_EQ(changing, 1);
    QTest::keyClick(pages.Page(0), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(shows[2], 0);

    allow = true;
    QTest::keyClick(pages.tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages.ActivePageIndex(), 2) << "the hidden page is skipped";
    QTest::keyClick(pages.Page(2), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.ActivePageIndex(), 3);
    EXPECT_EQ(changed, 2);

    // One wheel step of -120 over the tab bar moves to the next tab, here from 3 to 4, and is
    // asked for like a click.
    QWheelEvent wheel(QPointF(5, 5), pages.tabBar()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    allow = false;
    // sendEvent delivers at once, so the same event object can be sent again for the allowed try.
    QApplication::sendEvent(pages.tabBar(), &wheel);
    EXPECT_EQ(pages.ActivePageIndex(), 3);
    allow = true;
    QApplication::sendEvent(pages.tabBar(), &wheel);
    EXPECT_EQ(pages.ActivePageIndex(), 4);
    EXPECT_EQ(changed, 3);
}

TEST_F(PageFixture, AnExceptionWhileAskingRefusesTheChange)
{
    ScopedScriptedDialogs dialogs;
    // The handler throws before it sets the flag. The change must count as refused, and the text
    // must be shown.
    pages.OnChanging = [](bool&) { throw EConvertError::NotFloat("abc"); };
    clickTab(3);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(dialogs.messages(), QStringList{"'abc' is not a valid floating point value"});
}

TEST(CheckListBox, ClickCheckRunsOnlyForTheUsersTicks)
{
    TCheckListBox list;
    int clickChecks = 0, mouseUps = 0;
    list.OnClickCheck = [&] { ++clickChecks; };
    list.OnMouseUp = [&] { ++mouseUps; };
    // Every tick and text change here is made by code, so OnClickCheck stays at 0 and no item
    // becomes current.
    list.SetItems({"FC 20", "FC 30", "FC 40"});
    list.SetChecked(0, true);
    list.SetAllChecked(true);
    list.SetChecked(2, false);
    list.SetItemText(2, "FC 45");
    EXPECT_EQ(list.Items(), (QStringList{"FC 20", "FC 30", "FC 45"}));
    EXPECT_TRUE(list.Checked(1));
    EXPECT_FALSE(list.Checked(2));
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(clickChecks, 0);

    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.SetItemIndex(1);
    // Space toggles the current item, item 1, from ticked to unticked, and counts as a tick by the
    // user.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.Checked(1));
    EXPECT_EQ(clickChecks, 1);
    // Clicking the box of the third item.
    const QRect r = list.visualItemRect(list.item(2));
    // x is half the row height plus 2 pixels from the item's left edge, a point on the check box
    // at the start of the row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2 + 2, r.center().y()));
    EXPECT_TRUE(list.Checked(2));
    EXPECT_EQ(clickChecks, 2);
    EXPECT_GE(mouseUps, 1);

    // The new item starts unticked, and replacing the items runs no tick handler.
    list.SetItems({"FC 50"});
    EXPECT_FALSE(list.Checked(0));
    EXPECT_EQ(clickChecks, 2);
    // With one item, the indexes 1, -1 and 3 all raise EListError.
    EXPECT_THROW(list.Checked(1), EListError);
    EXPECT_THROW(list.SetChecked(-1, true), EListError);
    EXPECT_THROW(list.ItemText(3), EListError);
}

// A list filled at once holds the same check items as one filled item by
// item: the same texts, flags and unticked boxes, none current, no handler.
TEST(CheckListBox, ItemsSetAtOnceAreTheItemsAddedOneByOne)
{
    // An empty text and a repeated text are included, so both must be kept as separate items.
    const QStringList texts{"FC 20", "FC 30", "", "FC 30"};
    TCheckListBox bulk, single;
    int clickChecks = 0;
    bulk.OnClickCheck = [&] { ++clickChecks; };
    bulk.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bulk));
    bulk.SetItems({"old"});
    // The old list has a current item, so SetItems must also reset the current index to -1.
    bulk.SetItemIndex(0);
    bulk.SetItems(texts);
    for (const QString& t : texts)
        single.AddItem(t);
    ASSERT_EQ(bulk.Count(), single.Count());
    EXPECT_TRUE(bulk.HasItems(texts));
    // HasItems compares the whole list in order, so one differing text, or a list missing its
    // first text, fails.
    EXPECT_FALSE(bulk.HasItems({"FC 20", "FC 30", "", "FC 31"}));
    EXPECT_FALSE(bulk.HasItems(texts.mid(1)));
    for (int i = 0; i < bulk.Count(); ++i) {
        const QListWidgetItem* a = bulk.item(i);
        const QListWidgetItem* b = single.item(i);
        EXPECT_EQ(a->text(), b->text()) << i;
        EXPECT_EQ(int(a->flags()), int(b->flags())) << i;
        EXPECT_EQ(a->checkState(), Qt::Unchecked) << i;
        // The roles are compared by value, so an item filled in bulk must carry the same
        // decoration and size hint as one added by AddItem.
        for (int role : {int(Qt::DisplayRole), int(Qt::CheckStateRole), int(Qt::DecorationRole), int(Qt::SizeHintRole)})
            EXPECT_EQ(a->data(role), b->data(role)) << i << ' ' << role;
    }
    EXPECT_EQ(bulk.ItemIndex(), -1);
    EXPECT_EQ(clickChecks, 0);
    // The shown list draws the new items with their boxes: the second one's
    // box ticks it.
    QCoreApplication::processEvents();
    const QRect r = bulk.visualItemRect(bulk.item(1));
    ASSERT_FALSE(r.isEmpty());
    // Each row spans the full width of the viewport.
    EXPECT_EQ(r.width(), bulk.viewport()->width());
    QTest::mouseClick(bulk.viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2 + 2, r.center().y()));
    EXPECT_TRUE(bulk.Checked(1));
    EXPECT_EQ(clickChecks, 1);
}

// A caption memo looks and measures as the read-only, frameless plain text
// editor it stands for, set up as the main window's step captions were.
TEST(StaticMemo, DrawsAndMeasuresAsAFramelessReadOnlyEditor)
{
    const QString texts[] = {
        QStringLiteral("Scelta Unità"),
        QString(),
        QStringLiteral("  Cooling  "),
        QStringLiteral("Scelta dell'unità e della versione per il calcolo delle rese"),
        QStringLiteral("Wärmeleistungsberechnungsgrundlagen"),
        QStringLiteral("Due\nrighe"),
        QStringLiteral("a\r\nb\rc\u2029d\n"),
        QStringLiteral("x\u2028y z"),
        QStringLiteral("a\tb\u00a0c"),
        QStringLiteral("Wybór jednostki — ŁĄCZNIE"),
        QStringLiteral("חישוב הספק"),
        QStringLiteral("Calcolo الحساب 12"),
    };
    QFont bold;
    bold.setBold(true);
    QFont large;
    large.setPointSize(15);
    large.setItalic(true);
    const QFont fonts[] = {QFont(), bold, large};
    // Sizes range from narrower than most of the texts to wide and tall enough for wrapped lines.
    const QSize sizes[] = {{30, 26}, {120, 26}, {212, 26}, {400, 80}};
    // Centred, as the captions, and the editor's own left. (Right-aligned, a
    // glyph wider than the memo is scrolled into view by the editor.)
    const Qt::Alignment alignments[] = {Qt::AlignCenter, Qt::AlignLeft};

    QWidget host; // a window of the application's style and palette, as the main window
    // The reference editor is read-only, frameless, unfocusable and without scroll bars. Its base
    // is transparent and its viewport unfilled, so the fill painted behind it shows through just
    // as behind the memo.
    auto* editor = new QPlainTextEdit(&host);
    editor->setReadOnly(true);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFocusPolicy(Qt::NoFocus);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(pal);
    editor->viewport()->setAutoFillBackground(false);
    auto* memo = new TStaticMemo(&host);

    // Size hints and size policy must match before any text, font or alignment is set.
    EXPECT_EQ(memo->sizeHint(), editor->sizeHint());
    EXPECT_EQ(memo->minimumSizeHint(), editor->minimumSizeHint());
    EXPECT_EQ(memo->sizePolicy(), editor->sizePolicy());

    // Renders the widget and its children onto an image filled green first. Any area the widget
    // leaves unpainted stays green in both pictures and compares equal.
    auto picture = [](QWidget* w) {
        QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 160, 90));
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    int compared = 0;
    for (const Qt::Alignment alignment : alignments) {
        // The editor takes its alignment through its document's default text option. The memo's
        // setAlignment must give the same drawing.
        QTextOption o = editor->document()->defaultTextOption();
        o.setAlignment(alignment);
        editor->document()->setDefaultTextOption(o);
        memo->setAlignment(alignment);
        for (const QFont& font : fonts) {
            editor->setFont(font);
            memo->setFont(font);
            for (const QString& text : texts) {
                editor->setPlainText(text);
                memo->setPlainText(text);
                EXPECT_EQ(memo->toPlainText(), editor->toPlainText());
                for (const QSize size : sizes) {
                    editor->resize(size);
                    memo->resize(size);
                    const QImage want = picture(editor);
                    const QImage got = picture(memo);
                    EXPECT_TRUE(got == want) << text.toStdString() << " in " << size.width() << "x" << size.height()
                                             << ", " << font.toString().toStdString() << ", alignment "
                                             << int(alignment);
                    ++compared;
                }
            }
        }
    }
    // 2 alignments × 3 fonts × 12 texts × 4 sizes = 288 comparisons, which shows every combination
    // ran.
    EXPECT_EQ(compared, 2 * 3 * 12 * 4);
}

// A label measured once gives the size hints QLabel gives, for every kind of
// label, and follows the changes QLabel follows.
TEST(Label, HintsAreQLabelsOwn)
{
    QWidget parent;
    // Each case applies the same setup calls to a TLabel and a QLabel that have the same text, and
    // their hints must then agree.
    struct Case {
        const char* name;
        QString text;
        std::function<void(QLabel&)> setUp;
    } cases[] = {
        {"plain", "Temperatura aria", [](QLabel&) {}},
        {"right aligned", "Portata acqua", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"centred", "Portata acqua", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
        {"justified", "a b c", [](QLabel& l) { l.setAlignment(Qt::AlignJustify); }},
        {"accents and symbols", QString::fromUtf8("Unità · m³/h ± 5 °C — ΔT"), [](QLabel&) {}},
        {"right to left", QString::fromUtf8("درجة الحرارة"), [](QLabel&) {}},
        {"an ampersand", "Aria & acqua", [](QLabel&) {}},
        {"with a buddy", "&Aria", [&parent](QLabel& l) { l.setBuddy(&parent); }},
        {"a buddy and no mnemonic", "Pressione disponibile", [&parent](QLabel& l) { l.setBuddy(&parent); }},
        {"rich text", "<b>Aria</b> calda", [](QLabel&) {}},
        {"plain format of tags", "<b>Aria</b>", [](QLabel& l) { l.setTextFormat(Qt::PlainText); }},
        {"word wrap", "Con mobile, installazione verticale a pavimento", [](QLabel& l) { l.setWordWrap(true); }},
        {"margin", "Aria", [](QLabel& l) { l.setMargin(7); }},
        {"indent", "Aria", [](QLabel& l) { l.setIndent(12); }},
        {"frame", "Aria", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
        {"contents margins", "Aria", [](QLabel& l) { l.setContentsMargins(3, 1, 4, 1); }},
        {"minimum width", "Aria", [](QLabel& l) { l.setMinimumWidth(150); }},
        {"minimum height", "Aria", [](QLabel& l) { l.setMinimumHeight(40); }},
        {"bold font", "Temperatura aria", [](QLabel& l) {
             QFont b = l.font();
             b.setBold(true);
             l.setFont(b);
         }},
        {"selectable", "Aria", [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"long", QString(300, QLatin1Char('W')), [](QLabel&) {}},
        {"tabs and line breaks", "Aria\tcalda\nAcqua", [](QLabel&) {}},
        {"empty", "", [](QLabel&) {}},
        {"a picture", "", [](QLabel& l) {
             QPixmap p(30, 12);
             p.fill(Qt::red);
             l.setPixmap(p);
         }},
    };
    auto same = [](const QLabel& got, const QLabel& want) {
        EXPECT_EQ(got.sizeHint(), want.sizeHint());
        EXPECT_EQ(got.minimumSizeHint(), want.minimumSizeHint());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both labels share one parent, so they inherit the same font and style.
        TLabel got(c.text, &parent);
        QLabel want(c.text, &parent);
        c.setUp(got);
        c.setUp(want);
        same(got, want);
        // OneLineSize returns an optional. When it holds a size, that size must equal QLabel's
        // minimum size hint.
        if (const auto size = TLabel::OneLineSize(want)) {
            EXPECT_EQ(*size, want.minimumSizeHint());
        }
        // Measured, then changed: the hints follow.
        for (QLabel* l : {static_cast<QLabel*>(&got), &want}) {
            l->setText(c.text + QStringLiteral(" più lungo"));
            QFont f = l->font();
            f.setPointSize(f.pointSize() + 3);
            l->setFont(f);
        }
        same(got, want);
        for (QLabel* l : {static_cast<QLabel*>(&got), &want}) {
            l->setAlignment(Qt::AlignRight);
            // The minimum width grows by 300 from whatever it is now, so cases that set a minimum
            // keep their difference.
            l->setMinimumWidth(l->minimumWidth() + 300);
        }
        same(got, want);
        for (QLabel* l : {static_cast<QLabel*>(&got), &want})
            l->setWordWrap(!l->wordWrap());
        same(got, want);
    }
}
