#include "WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "DialogStacking.h"

namespace fc {

QRect ClearOf(const QRect& avoid, const QSize& size, const QRect& available)
{
    const int below = available.bottom() - avoid.bottom();
    const int above = avoid.top() - available.top();
    int height = size.height();
    int top;
    if (height <= below || below >= above) {
        top = avoid.bottom() + 1;
        height = qMin(height, qMax(below, 1));
    } else {
        height = qMin(height, qMax(above, 1));
        top = avoid.top() - height;
    }
    const int width = qMin(size.width(), available.width());
    const int left = qBound(available.left(), avoid.left(), available.right() + 1 - width);
    return QRect(left, top, width, height);
}

namespace {

QMargins frameOf(const QWidget* w)
{
    // The window's own, read from the window system when asked: the
    // widget's copy lags behind a window manager's frame.
    return w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
}

} // namespace

void PlaceClearOfMenuBars(QWidget* window)
{
    QRect avoid;
    QMargins frame;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->isMinimized())
            continue;
        for (QMenuBar* bar : top->findChildren<QMenuBar*>()) {
            if (!bar->isVisible() || bar->isNativeMenuBar())
                continue;
            avoid |= QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            // A window not shown yet has no frame of its own to go by: the
            // window manager frames it as it framed this one.
            frame = frameOf(top);
        }
    }
    if (avoid.isEmpty())
        return;
    // Its own once the window manager has framed it.
    if (const QMargins own = frameOf(window); !own.isNull())
        frame = own;
    if (!window->geometry().marginsAdded(frame).intersects(avoid))
        return;
    QScreen* screen = QGuiApplication::screenAt(avoid.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect place = ClearOf(avoid, window->size().grownBy(frame), screen->availableGeometry());
    // The window's own area: where the frame goes is then the window
    // manager's to add.
    window->setGeometry(place.marginsRemoved(frame));
}

void FillScreenWhenMaximised(QWidget* window)
{
    QScreen* screen = nullptr;
    if (const QWidget* owner = DialogOwnerOf(window))
        screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const Qt::WindowStates state = window->windowState();
    window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // A native window not made yet is made at this size: one made smaller
    // and resized may still be reported at its first size once shown, and
    // its layout then keeps it at its minimum.
    const QRect area = screen->availableGeometry();
    window->setGeometry(area);
    // The frame within the area too, where it is known before the window
    // is shown.
    window->winId();
    const QMargins frame = frameOf(window);
    if (!frame.isNull())
        window->setGeometry(area.marginsRemoved(frame));
    window->setWindowState(state | Qt::WindowMaximized);
}

} // namespace fc
