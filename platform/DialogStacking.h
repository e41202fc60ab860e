#pragma once
// Dialogs above the windows that stay on top of the others.
//
// A window that stays on top (the report preview, the picture window) is
// kept by the window manager in a layer above the ordinary windows. A dialog
// owned by an ordinary window, or by none, opens in the ordinary layer: under
// that window, modal and out of sight. A transient window sits above the
// window it is transient for, and in its layer; so every dialog is made
// transient for the window that stays on top, unless its owners lead to one
// already. Once shown it is raised and activated: without a window manager
// that is what puts it in front and gives it the keyboard.

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace fc {

// A visible, not minimised top-level window that asks to stay on top.
bool IsShownOnTop(const QWidget* window);

// The window a dialog is owned by: its parent's window, else the window it
// is transient for.
QWidget* DialogOwnerOf(const QWidget* dialog);

// Decides, for each dialog about to be shown, the window it is made
// transient for, and applies it.
class DialogStacking : public QObject {
    Q_OBJECT
public:
    // Applies to every dialog the application shows while this lives.
    explicit DialogStacking(QObject* parent = nullptr);
    ~DialogStacking() override;

    // The window the dialog is to be transient for: nullptr when its own
    // owners lead to a window on top already, or when none is shown; else
    // the active modal dialog when that one leads to such a window, else the
    // window on top last shown or activated.
    QWidget* OnTopOwnerFor(const QWidget* dialog) const;

    // Makes the dialog transient for OnTopOwnerFor(dialog), or for its own
    // owner when that is nullptr; called as it is shown.
    void Place(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteOnTop(QWidget* window);
    // Windows that stay on top, the last shown or activated first.
    std::vector<QPointer<QWidget>> onTop_;
};

} // namespace fc
