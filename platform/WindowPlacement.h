#pragma once
// Where windows go on a desktop with or without a window manager. Without
// one nothing places, maximises or moves a window: a window opens where the
// program puts it, at the size it gives it, and stays there.

#include <QRect>

class QWidget;

namespace fc {

// The frame for a window of frame size `size` next to `avoid` (a menu bar):
// right below it, else right above it where there is room there only, else
// on the larger side, made smaller to fit; left-aligned with it, moved left
// or narrowed to stay within `available`.
QRect ClearOf(const QRect& avoid, const QSize& size, const QRect& available);

// Moves a top-level window that covers the menu bar of another window shown
// clear of it (ClearOf), within the screen's available area.
void PlaceClearOfMenuBars(QWidget* window);

// For a window that opens maximised: its normal geometry becomes the
// available area of its owner's screen (the primary screen without an
// owner), so that it fills the screen where no window manager maximises it.
// Call before it is first shown, so that its native window is made at that
// size, and as it is shown.
void FillScreenWhenMaximised(QWidget* window);

} // namespace fc
