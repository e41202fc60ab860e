// Which window a dialog is made transient for while a window that stays on
// top is shown, and that it is active once shown. The stacking this gives
// under a window manager is checked on a real X server in
// tests/shell/wmtest_stacking.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "platform/DialogStacking.h"

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QWindow* transientOf(QWidget* dialog) { return dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr; }

// A main window, and two windows that stay on top of it (the preview, the
// picture window), hidden until a case shows them.
class DialogStackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.setWindowTitle("main");
        main.show();
        onTop.setWindowTitle("preview");
        other.setWindowTitle("pictures");
        for (QWidget* w : {&onTop, &other})
            w->resize(300, 200);
        main.activateWindow();
        settle();
    }
    // The window the dialog is transient for once shown.
    QWindow* shownOver(QDialog& dialog)
    {
        dialog.show();
        settle();
        QWindow* t = transientOf(&dialog);
        dialog.hide();
        return t;
    }

    fc::DialogStacking stacking;
    QMainWindow main;
    QWidget onTop{nullptr, Qt::Window | Qt::WindowStaysOnTopHint};
    QWidget other{nullptr, Qt::Tool | Qt::WindowStaysOnTopHint};
};

TEST_F(DialogStackingTest, DialogIsTransientForTheWindowOnTopUnlessItsOwnersLeadThere)
{
    onTop.show();
    auto* child = new QWidget(&onTop);
    settle();
    QDialog ownedByMain(&main);
    QDialog unowned;
    QDialog ownedByOnTop(&onTop);
    QDialog ownedByItsChild(child);
    struct Case {
        const char* name;
        QDialog* dialog;
        QWidget* expected;
    } cases[] = {
        {"owned by the main window", &ownedByMain, &onTop},
        {"without an owner", &unowned, &onTop},
        {"owned by the window on top", &ownedByOnTop, &onTop},
        {"owned by a control of the window on top", &ownedByItsChild, &onTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownOver(*c.dialog), c.expected->windowHandle());
    }
    // The box of a dialog so placed: over that dialog, which leads there.
    unowned.show();
    settle();
    QMessageBox box(&unowned);
    EXPECT_EQ(shownOver(box), unowned.windowHandle());
    unowned.hide();
}

TEST_F(DialogStackingTest, WithoutAWindowOnTopShownADialogKeepsItsOwnOwner)
{
    QDialog ownedByMain(&main);
    QDialog unowned;
    EXPECT_EQ(shownOver(ownedByMain), main.windowHandle());
    EXPECT_EQ(shownOver(unowned), nullptr);
    // Placed over it while it was shown, given back once it is gone:
    // hidden, then minimised.
    for (const auto& gone : std::vector<std::function<void()>>{[this] { onTop.hide(); },
                                                             [this] { onTop.showMinimized(); }}) {
        onTop.showNormal();
        settle();
        ASSERT_EQ(shownOver(ownedByMain), onTop.windowHandle());
        ASSERT_EQ(shownOver(unowned), onTop.windowHandle());
        gone();
        settle();
        EXPECT_EQ(shownOver(ownedByMain), main.windowHandle());
        EXPECT_EQ(shownOver(unowned), nullptr);
    }
}

TEST_F(DialogStackingTest, OfTwoWindowsOnTopTheOneLastActivated)
{
    onTop.show();
    other.show();
    settle();
    QDialog dialog(&main);
    for (QWidget* last : {&onTop, &other, &onTop}) {
        last->activateWindow();
        settle();
        main.activateWindow();
        settle();
        EXPECT_EQ(shownOver(dialog), last->windowHandle()) << last->windowTitle().toStdString();
    }
}

// A modeless dialog too; windows that are not dialogs keep what Qt gives
// them. (The offscreen platform activates every window it shows: whether a
// dialog gets the keyboard is seen on a real server, in wmtest_stacking.)
TEST_F(DialogStackingTest, ModelessDialogsTooAndOnlyDialogs)
{
    onTop.show();
    settle();
    QDialog modeless(&main);
    modeless.show();
    settle();
    EXPECT_EQ(transientOf(&modeless), onTop.windowHandle());
    modeless.hide();
    QWidget tool(&main, Qt::Tool);
    tool.show();
    settle();
    EXPECT_EQ(transientOf(&tool), main.windowHandle());
    QWidget plain(nullptr, Qt::Window);
    plain.show();
    settle();
    EXPECT_EQ(transientOf(&plain), nullptr);
}

TEST_F(DialogStackingTest, ModalBoxOpenedFromAnotherWindowIsActiveInItsLoop)
{
    onTop.show();
    settle();
    main.activateWindow();
    settle();
    QMessageBox box(&main);
    QWidget* active = nullptr;
    QWindow* over = nullptr;
    // Read from inside the box's own loop once the box is active, or at a
    // deadline a loaded machine stays far inside.
    QDeadlineTimer deadline(10000);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        active = QApplication::activeWindow();
        if (active != &box && !deadline.hasExpired())
            return;
        over = transientOf(&box);
        poll.stop();
        box.done(0);
    });
    poll.start();
    box.exec();
    EXPECT_EQ(active, &box);
    EXPECT_EQ(over, onTop.windowHandle());
}

} // namespace
