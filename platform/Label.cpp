#include "Label.h"

#include <QEvent>
#include <QStyle>

namespace {

// A text QLabel lays out alone, on one line or on its own line breaks: no
// picture, rich text, wrap, margin, indent, frame, mnemonic or selection. (A
// buddy changes the layout only through the mnemonic of an '&'.)
bool plainText(const QLabel& l, const QString& text)
{
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    return !text.isEmpty() && !l.wordWrap() && l.margin() == 0 && l.indent() < 0 && l.frameWidth() == 0 &&
        l.contentsMargins() == QMargins() && !text.contains(QLatin1Char('&')) &&
        !(l.textInteractionFlags() & selectable) && l.textFormat() != Qt::RichText &&
        (l.textFormat() == Qt::PlainText || !Qt::mightBeRichText(text));
}

// As the label measures it: the text in a box of no width, aligned without
// centring, its tabs expanded.
QSize measure(const QLabel& l, const QString& text)
{
    const Qt::Alignment align =
        QStyle::visualAlignment(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, l.alignment());
    const int flags = int(align & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextExpandTabs;
    return l.fontMetrics().boundingRect(0, 0, 0, 2000, flags, text).size().expandedTo(l.minimumSize());
}

} // namespace

TLabel::TLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f) {}

TLabel::TLabel(const QString& text, QWidget* parent, Qt::WindowFlags f) : QLabel(text, parent, f) {}

std::optional<QSize> TLabel::OneLineSize(const QLabel& l)
{
    // Polished first, as the label is: a style may give it its font.
    l.ensurePolished();
    const QString text = l.text();
    if (!plainText(l, text))
        return std::nullopt;
    return measure(l, text);
}

std::optional<QSize> TLabel::measured() const
{
    ensurePolished();
    const QString t = text();
    if (!plainText(*this, t)) {
        measure_.reset();
        return std::nullopt;
    }
    if (!measure_ || measure_->text != t || measure_->font != font() || measure_->alignment != alignment() ||
        measure_->minimum != minimumSize())
        measure_ = Measure{t, font(), alignment(), minimumSize(), measure(*this, t)};
    return measure_->size;
}

QSize TLabel::sizeHint() const
{
    const std::optional<QSize> size = measured();
    return size ? *size : QLabel::sizeHint();
}

QSize TLabel::minimumSizeHint() const
{
    const std::optional<QSize> size = measured();
    return size ? *size : QLabel::minimumSizeHint();
}

void TLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        measure_.reset();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}
