/*
 * A spin edit built on TOvNumEdit: a panel of two arrow tool buttons sits in the edit's right
 * margin, and both the buttons and the Up/Down keys step the value. Clicks or auto-repeats less
 * than 200 ms apart form a run in which the step grows, and KeyUp ends the run. Sums go through
 * add, which keeps 15 significant digits. With roundValues_ set, each step and the exit snap the
 * value to MinValue plus a whole number of increments. With editorEnabled_ false, typed keys are
 * swallowed and cut and paste do nothing, so the value changes only by stepping.
 */
#include "OvSuperSpin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <chrono>
#include <cmath>

#include "platform/Beep.h"

namespace {

// Width of the button panel, also kept free as the edit's right text margin.
constexpr int kButtonWidth = 15;
constexpr int kButtonHeight = 17;
// Clicks at most this far apart count as one run for accelerate; a longer pause resets the step.
constexpr qint64 kQuickClickMs = 200;
constexpr int kSignificant = 15;

// The default Clock. Only differences between its readings are used, so the steady clock's epoch
// does not matter.
qint64 tickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sums and differences are kept to the 15 significant digits of their
// larger operand, as their texts show them: 0.9 + 0.1 is 1, not a hair
// above it, and 0.1 - 0.1 is 0.
long double add(long double a, long double b)
{
    const long double scale = std::max(std::fabs(a), std::fabs(b));
    // Zero has no logarithm, and an infinite or NaN operand has no digits to keep, so such sums
    // are left as they are.
    if (scale == 0 || !std::isfinite(scale))
        return a + b;
    // For 0.9 + 0.1: scale 0.9, log10 about -0.046, magnitude -1, so 15 - 1 + 1 = 15 decimals, and
    // rounding gives exactly 1. For 1234.5 the magnitude is 3 and 11 decimals are kept.
    const int magnitude = int(std::floor(std::log10(scale)));
    return fc::RoundDecimals(a + b, kSignificant - 1 - magnitude);
}

} // namespace

TOvSuperSpin::TOvSuperSpin(QWidget* parent)
    : TOvNumEdit(parent)
    , Clock(&tickCount)
{
    // With NoFocus, a click on the panel or a button leaves the focus where it is, so the edit's
    // own state stays put.
    buttons_ = new QWidget(this);
    buttons_->setFocusPolicy(Qt::NoFocus);
    up_ = new QToolButton(buttons_);
    down_ = new QToolButton(buttons_);
    for (QToolButton* b : {up_, down_}) {
        b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
        b->setFocusPolicy(Qt::NoFocus);
        // While a button is held it repeats clicked every 100 ms after 400 ms. That is under
        // kQuickClickMs, so accelerate treats a held button as a run.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        b->setAutoRaise(false);
        // The buttons give the focus to the edit, as a click on it would.
        connect(b, &QToolButton::pressed, this, [this] {
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
        });
    }
    connect(up_, &QToolButton::clicked, this, [this] { UpClick(); });
    connect(down_, &QToolButton::clicked, this, [this] { DownClick(); });
    buttons_->resize(kButtonWidth, kButtonHeight);
    buttons_->show();
    setTextMargins(0, 0, kButtonWidth, 0);
    updateMinimumHeight();
    placeButtons();
}

void TOvSuperSpin::SetIncrement(long double v)
{
    // Zero, negative, non-finite and unchanged increments are ignored.
    if (v == increment_ || !std::isfinite(v) || v <= 0)
        return;
    // With limits, an increment wider than the range could never take one step inside it.
    if (LimitsSet() && v > MaxValue() - MinValue())
        return;
    increment_ = v;
    // A new increment also restarts any acceleration run.
    step_ = v;
    if (roundValues_)
        RoundToIncrement();
}

void TOvSuperSpin::SetCursor(const QCursor& c)
{
    setCursor(c);
    buttons_->setCursor(c);
    up_->setCursor(c);
    down_->setCursor(c);
}

void TOvSuperSpin::RoundToIncrement()
{
    const long double v = Value();
    // The count of increments above MinValue is rounded to 15 significant digits first, so a
    // quotient such as 2.9999999999999999 counts as 3. For example, with MinValue 0, increment 0.5
    // and value 1.75, the quotient 3.5 becomes 4 and the value becomes 2.
    const long double n = std::nearbyint(fc::RoundSignificant(add(v, -MinValue()) / increment_, kSignificant)); // half to even
    long double r = add(MinValue(), n * increment_);
    // Rounding up can pass MaxValue; one increment back keeps the result inside the limits.
    if (LimitsSet() && r > MaxValue())
        r = add(r, -increment_);
    SetValue(r);
}

// A step that exceeds the pause limit starts a new run at one increment. Inside a run, the step
// grows by one increment at the 6th, 8th, 10th... quick repeat, and it stops growing once it
// reaches a fifth of the range.
void TOvSuperSpin::accelerate()
{
    const qint64 now = Clock();
    if (now - lastClick_ > kQuickClickMs) {
        step_ = increment_;
        repeats_ = 0;
    } else if (step_ < (MaxValue() - MinValue()) / 5) {
        ++repeats_;
        if (repeats_ > 4 && repeats_ % 2 == 0)
            step_ += increment_;
    }
    lastClick_ = now;
}

void TOvSuperSpin::UpClick()
{
    if (ReadOnly()) {
        fc::Beep();
        return;
    }
    accelerate();
    const long double v = Value();
    // A value already below the range cannot be stepped upward into it, so the step is refused as
    // an invalid entry.
    if (LimitsSet() && v < MinValue()) {
        DoInvalidEntry();
    } else if (!LimitsSet() || add(v, step_) <= MaxValue()) {
        SetValue(add(v, step_));
    } else if (wrap_) {
        SetValue(MinValue());
    } else if (add(v, increment_) <= MaxValue()) {
        step_ = increment_;
        SetValue(add(v, step_));
    } else {
        DoInvalidEntry();
    }
    // Runs after every branch, including a refused one.
    if (roundValues_)
        RoundToIncrement();
}

void TOvSuperSpin::DownClick()
{
    if (ReadOnly()) {
        fc::Beep();
        return;
    }
    accelerate();
    const long double v = Value();
    if (LimitsSet() && v > MaxValue()) {
        DoInvalidEntry();
    } else if (!LimitsSet() || add(v, -step_) >= MinValue()) {
        SetValue(add(v, -step_));
    } else if (wrap_) {
        SetValue(MaxValue());
    } else if (add(v, -increment_) >= MinValue()) {
        step_ = increment_;
        SetValue(add(v, -step_));
    } else {
        DoInvalidEntry();
    }
    if (roundValues_)
        RoundToIncrement();
}

// The arrows step before the base class sees the key, and they step even when typing is disabled.
// Zeroing the key leaves nothing for the base class or the edit to handle.
void TOvSuperSpin::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Up)
        UpClick();
    else if (key == Qt::Key_Down)
        DownClick();
    if (editorEnabled_)
        TOvNumEdit::KeyDown(key, shift);
    else
        key = 0;
}

void TOvSuperSpin::KeyPress(QChar& key)
{
    if (editorEnabled_)
        TOvNumEdit::KeyPress(key);
    else
        key = QChar();
}

void TOvSuperSpin::KeyUp(int& key, Qt::KeyboardModifiers shift)
{
    // Releasing any key ends an acceleration run.
    step_ = increment_;
    repeats_ = 0;
    if (editorEnabled_)
        TOvNumEdit::KeyUp(key, shift);
    else
        key = 0;
}

void TOvSuperSpin::DoExit()
{
    if (roundValues_) {
        // A text that cannot be told is refused before anything is rounded.
        const long double v = ExitValue();
        // Only a value inside the limits is snapped; an out-of-range value goes unrounded to the
        // base DoExit.
        if (!LimitsSet() || (MinValue() <= v && v <= MaxValue()))
            RoundToIncrement();
    }
    TOvNumEdit::DoExit();
}

void TOvSuperSpin::CutToClipboard()
{
    // Cutting and pasting would change the text, so they are refused when typing is disabled or
    // the edit is read-only.
    if (editorEnabled_ && !ReadOnly())
        TOvNumEdit::CutToClipboard();
}

void TOvSuperSpin::PasteFromClipboard()
{
    if (editorEnabled_ && !ReadOnly())
        TOvNumEdit::PasteFromClipboard();
}

void TOvSuperSpin::keyPressEvent(QKeyEvent* e)
{
    // The key is read before the base handler runs, because that handler may change the event.
    const int key = e->key();
    TOvNumEdit::keyPressEvent(e);
    // The arrows are this control's keys, not the parent's.
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        e->accept();
}

void TOvSuperSpin::updateMinimumHeight()
{
    const int own = fontMetrics().height();
    const int system = QFontMetrics(QApplication::font()).height();
    const int border = 1;
    // The height leaves room for the edit's own font plus a quarter of the smaller of the two font
    // heights, four border pixels and two more. With an own height of 16 and a system height of
    // 13, that gives 16 + 3 + 4 + 2 = 25.
    setMinimumHeight(own + std::min(system, own) / 4 + 4 * border + 2);
}

void TOvSuperSpin::placeButtons()
{
    const int inset = hasFrame() ? 1 : 0;
    // The panel fills the inside of the frame and is never under 2 pixels high, so each button
    // keeps at least one. With an odd height the lower button gets the extra pixel: at h = 21 the
    // up button is 10 pixels and the down button 11.
    const int h = std::max(height() - 2 * inset, 2);
    buttons_->setGeometry(width() - kButtonWidth - inset, inset, kButtonWidth, h);
    up_->setGeometry(0, 0, kButtonWidth, h / 2);
    down_->setGeometry(0, h / 2, kButtonWidth, h - h / 2);
}

void TOvSuperSpin::resizeEvent(QResizeEvent* e)
{
    TOvNumEdit::resizeEvent(e);
    placeButtons();
}

void TOvSuperSpin::changeEvent(QEvent* e)
{
    TOvNumEdit::changeEvent(e);
    // A font change alters fontMetrics, so the minimum height is worked out again.
    if (e->type() == QEvent::FontChange)
        updateMinimumHeight();
}
