/*
 * Splits plain text into blocks at line breaks and lays each block out with a QTextLayout at the
 * widget's width. paintEvent paints the layouts one below another inside a fixed margin. layOut
 * builds the layouts lazily from paintEvent and keeps them until the width changes. New text or
 * alignment, or a font or style change, clears them through invalidate, which also schedules a
 * repaint. toPlainText rebuilds the text from the stored blocks, not from the layouts.
 */
#include "StaticMemo.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <QtMath>

namespace {

// A text document's margin around its text.
constexpr qreal kMargin = 4;

bool endsBlock(char16_t c)
{
    // Line feed, carriage return, paragraph separator, and the frame marks a
    // document also breaks at.
    return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xfdd0 || c == 0xfdd1;
}

} // namespace

TStaticMemo::TStaticMemo(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TStaticMemo::~TStaticMemo() = default;

void TStaticMemo::setPlainText(const QString& text)
{
    QStringList blocks;
    qsizetype start = 0;
    // For example, "a\r\nb\rc" gives "a", "b" and "c", because CR LF is consumed as one break.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!endsBlock(c))
            continue;
        blocks.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // The text after the last break is always appended, so "a\n" gives two blocks, the second
    // empty.
    blocks.append(text.mid(start));
    blocks_ = blocks;
    invalidate();
}

QString TStaticMemo::toPlainText() const
{
    // Blocks are joined with LF whatever break split them, so CR LF text reads back with LF.
    QString text = blocks_.join(u'\n');
    for (QChar& c : text) {
        if (c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

void TStaticMemo::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    invalidate();
}

QSize TStaticMemo::sizeHint() const { return {256, 192}; }

// Room for the two scroll bars an editor keeps even when they are off.
QSize TStaticMemo::minimumSizeHint() const
{
    QStyleOptionSlider opt;
    opt.initFrom(this);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, &opt, nullptr);
    const int sliderMin = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &opt, nullptr);
    opt.orientation = Qt::Horizontal;
    const QSize across =
        style()->sizeFromContents(QStyle::CT_ScrollBar, &opt, QSize(extent * 2 + sliderMin, extent), nullptr);
    opt.orientation = Qt::Vertical;
    const QSize down =
        style()->sizeFromContents(QStyle::CT_ScrollBar, &opt, QSize(extent, extent * 2 + sliderMin), nullptr);
    return {across.width() + down.width(), down.height() + across.height()};
}

void TStaticMemo::invalidate()
{
    layouts_.clear();
    laidOutWidth_ = -1;
    update();
}

void TStaticMemo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        invalidate();
    QWidget::changeEvent(event);
}

void TStaticMemo::layOut() const
{
    // Cached layouts are reused only at the width they were built for. An empty list forces a new
    // layout even at the same width.
    if (laidOutWidth_ == width() && !layouts_.empty())
        return;
    layouts_.clear();
    laidOutWidth_ = width();
    widest_ = 0;
    QTextOption option;
    option.setAlignment(alignment_);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Before the widget has a width, lines get a practically unbounded width and nothing wraps.
    const qreal available = (width() > 0 ? qreal(width()) : qreal(INT_MAX)) - 2 * kMargin;
    for (const QString& text : blocks_) {
        auto layout = std::make_unique<QTextLayout>(text, font());
        layout->setTextOption(option);
        layout->beginLayout();
        qreal height = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(available);
            line.setPosition(QPointF(kMargin, height));
            height += line.height();
            // A negative leading shortens the block by its value rounded toward zero: -1.5 pulls
            // the next line up by 1.
            if (line.leading() < 0)
                height += qCeil(line.leading());
            // widest_ is the longest natural line plus both margins; paintEvent uses it to bound
            // the clip.
            widest_ = std::max(widest_, line.naturalTextWidth() + 2 * kMargin);
        }
        layout->endLayout();
        layouts_.push_back(std::move(layout));
    }
}

void TStaticMemo::paintEvent(QPaintEvent* event)
{
    layOut();
    QPainter painter(this);
    QPointF offset(0, kMargin);
    QRect exposed = event->rect();
    // The right margin stays clear.
    const int maxX = int(offset.x() + std::max(qreal(width()), widest_) - kMargin);
    exposed.setRight(std::min(exposed.right(), maxX));
    painter.setClipRect(exposed);
    painter.setPen(palette().text().color());
    for (std::size_t i = 0; i < layouts_.size(); ++i) {
        QTextLayout& layout = *layouts_[i];
        // The rectangle's height is the block's laid-out height. Only the last block also gets the
        // bottom margin.
        QRectF r(QPointF(0, 0), layout.boundingRect().bottomRight());
        if (i + 1 == layouts_.size())
            r.adjust(0, 0, 0, kMargin);
        r.translate(offset);
        // Blocks outside the exposed area are not drawn but still advance the offset. Drawing
        // stops once the offset passes the widget's bottom.
        if (r.bottom() >= exposed.top() && r.top() <= exposed.bottom())
            layout.draw(&painter, offset, {}, exposed);
        offset.ry() += r.height();
        if (offset.y() > height())
            break;
    }
}
