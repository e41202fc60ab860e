#include "DialogStacking.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace fc {

namespace {

// Set on a dialog made transient for a window that stays on top, so that a
// later show without one gives it back its own owner.
const char* const kOnTopOwner = "fcOnTopOwner";

bool isDialog(const QWidget* w) { return w && w->isWindow() && w->windowType() == Qt::Dialog; }

QWidget* widgetOf(const QWindow* window)
{
    if (!window)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

// Owner chains are short; the bound only guards against a cycle.
constexpr int kMaxChain = 32;

// true when window, or a window that owns it, is `of`.
bool ownedBy(const QWidget* window, const QWidget* of)
{
    for (int i = 0; window && i < kMaxChain; ++i, window = DialogOwnerOf(window))
        if (window == of)
            return true;
    return false;
}

// true when window or one of its owners is a window shown on top; a chain
// that comes back to the dialog leads nowhere.
bool leadsOnTop(const QWidget* window, const QWidget* dialog)
{
    for (int i = 0; window && window != dialog && i < kMaxChain; ++i, window = DialogOwnerOf(window))
        if (IsShownOnTop(window))
            return true;
    return false;
}

} // namespace

bool IsShownOnTop(const QWidget* window)
{
    return window && window->isWindow() && window->isVisible() && !window->isMinimized() &&
           (window->windowFlags() & Qt::WindowStaysOnTopHint);
}

QWidget* DialogOwnerOf(const QWidget* dialog)
{
    if (QWidget* p = dialog->parentWidget())
        return p->window();
    if (const QWindow* handle = dialog->windowHandle())
        return widgetOf(handle->transientParent());
    return nullptr;
}

DialogStacking::DialogStacking(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

DialogStacking::~DialogStacking()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QWidget* DialogStacking::OnTopOwnerFor(const QWidget* dialog) const
{
    if (!isDialog(dialog))
        return nullptr;
    // Its own owners, not the window it was made transient for last time.
    if (dialog->parentWidget() && leadsOnTop(dialog->parentWidget()->window(), dialog))
        return nullptr;
    // Over the modal dialog the user is in, when that one is over such a
    // window: a dialog it opens without naming it comes in front of it.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != dialog && !ownedBy(modal, dialog) && leadsOnTop(modal, dialog))
        return modal;
    auto fits = [dialog](QWidget* w) { return w && w != dialog && IsShownOnTop(w) && !ownedBy(w, dialog); };
    for (const QPointer<QWidget>& w : onTop_)
        if (fits(w))
            return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (fits(w))
            return w;
    return nullptr;
}

void DialogStacking::Place(QWidget* dialog)
{
    QWindow* handle = dialog->windowHandle();
    if (!handle)
        return;
    QWidget* onTop = OnTopOwnerFor(dialog);
    if (onTop) {
        // The owner's native window must exist for the dialog to name it.
        onTop->winId();
        handle->setTransientParent(onTop->windowHandle());
        dialog->setProperty(kOnTopOwner, true);
    } else if (dialog->property(kOnTopOwner).toBool()) {
        QWidget* own = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        handle->setTransientParent(own ? own->windowHandle() : nullptr);
        dialog->setProperty(kOnTopOwner, QVariant());
    }
}

void DialogStacking::noteOnTop(QWidget* window)
{
    onTop_.erase(std::remove_if(onTop_.begin(), onTop_.end(),
                                [window](const QPointer<QWidget>& w) { return !w || w == window; }),
                 onTop_.end());
    onTop_.insert(onTop_.begin(), window);
}

bool DialogStacking::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowActivate) || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow())
        return false;
    if (w->windowFlags() & Qt::WindowStaysOnTopHint)
        noteOnTop(w);
    // A widget's show event comes before its window is mapped: the
    // transient parent set now is the one the window manager reads.
    if (type == QEvent::Show && !event->spontaneous() && isDialog(w)) {
        Place(w);
        if (!w->testAttribute(Qt::WA_ShowWithoutActivating)) {
            // Once mapped, raised and given the keyboard; a modal dialog's
            // own loop runs this.
            QTimer::singleShot(0, w, [w] {
                if (w->isVisible()) {
                    w->raise();
                    w->activateWindow();
                }
            });
        }
    }
    return false;
}

} // namespace fc
