// Where a window goes clear of another window's menu bar, at any screen
// size, and the area a maximised window takes without a window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include "platform/WindowPlacement.h"

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

TEST(ClearOf, BelowTheMenuBarElseAboveElseTheLargerSideWithinTheScreen)
{
    const QSize preview(845, 620); // the preview window with a frame
    struct Case {
        const char* name;
        QRect menu, available;
        QRect expected;
    } cases[] = {
        {"large screen: below, left-aligned, whole", {0, 0, 1060, 22}, {0, 0, 1920, 1080}, {0, 22, 845, 620}},
        {"main window further in", {300, 200, 1060, 22}, {0, 0, 1920, 1080}, {300, 222, 845, 620}},
        {"too far right: moved left", {1500, 0, 400, 22}, {0, 0, 1920, 1080}, {1075, 22, 845, 620}},
        {"panel at the top: the area starts lower", {0, 30, 1060, 22}, {0, 30, 1280, 994}, {0, 52, 845, 620}},
        {"short screen: shorter", {0, 0, 800, 22}, {0, 0, 1024, 600}, {0, 22, 845, 578}},
        {"narrow and short: both", {0, 0, 640, 22}, {0, 0, 640, 480}, {0, 22, 640, 458}},
        {"menu low down: above it", {0, 900, 1060, 22}, {0, 0, 1920, 1080}, {0, 280, 845, 620}},
        {"menu low, no room either side: the larger", {0, 500, 800, 22}, {0, 0, 1024, 768}, {0, 0, 845, 500}},
        {"second screen to the right", {1930, 10, 1000, 22}, {1920, 0, 1280, 1024}, {1930, 32, 845, 620}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = fc::ClearOf(c.menu, preview, c.available);
        EXPECT_EQ(r, c.expected);
        EXPECT_FALSE(r.intersects(c.menu));
        EXPECT_TRUE(c.available.contains(r));
    }
}

// The offscreen screen's size (800 by 600) is smaller than the preview: the
// window is fitted below the menu.
TEST(PlaceClearOfMenuBars, WindowMovesOffAMenuBarItCoversAndStaysWithinTheScreen)
{
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("File"));
    main.resize(700, 500);
    main.move(40, 30);
    main.show();
    settle();
    const QRect menu(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size());
    const QRect screen = main.screen()->availableGeometry();

    QWidget covering(nullptr, Qt::Window);
    covering.resize(837, 590);
    fc::PlaceClearOfMenuBars(&covering);
    covering.show();
    settle();
    EXPECT_FALSE(covering.frameGeometry().intersects(menu));
    EXPECT_TRUE(screen.contains(covering.frameGeometry()));
    EXPECT_EQ(covering.frameGeometry().top(), menu.bottom() + 1);

    // One clear of it already stays where it is.
    QWidget clear(nullptr, Qt::Window);
    clear.setGeometry(100, 300, 200, 100);
    fc::PlaceClearOfMenuBars(&clear);
    EXPECT_EQ(clear.geometry(), QRect(100, 300, 200, 100));

    // No menu bar shown: nothing to keep clear of.
    main.hide();
    QWidget alone(nullptr, Qt::Window);
    alone.setGeometry(0, 0, 300, 200);
    fc::PlaceClearOfMenuBars(&alone);
    EXPECT_EQ(alone.geometry(), QRect(0, 0, 300, 200));
}

TEST(FillScreenWhenMaximised, NormalGeometryIsTheAvailableAreaAndTheStateMaximised)
{
    // As the print preview calls it.
    struct Dialog : QDialog {
        using QDialog::QDialog;
        void showEvent(QShowEvent* e) override
        {
            QDialog::showEvent(e);
            fc::FillScreenWhenMaximised(this);
        }
    };
    QWidget owner;
    owner.show();
    Dialog dialog(&owner);
    dialog.resize(384, 243);
    dialog.show();
    settle();
    const QRect area = owner.screen()->availableGeometry();
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
    // Restored, it keeps the whole area, its frame included.
    dialog.showNormal();
    settle();
    EXPECT_EQ(dialog.frameGeometry(), area);
}

} // namespace
