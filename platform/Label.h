#pragma once
// A label that measures a plain one-line text once. QLabel measures it three
// times for its size hints (its preferred size, its one-line height and its
// narrowest width), which for such a text are one and the same size; a window
// of many labels pays for the two others at every layout. Any other label
// (a picture, rich or wrapped text, margins, a frame, a buddy, selectable
// text) is measured as QLabel measures it.

#include <QFont>
#include <QLabel>
#include <optional>

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr, Qt::WindowFlags f = {});
    explicit TLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags f = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What QLabel's hints come to for a plain one-line text label, from one
    // measure; nothing for a label QLabel measures otherwise.
    static std::optional<QSize> OneLineSize(const QLabel& label);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The last measure and what it was taken with.
    struct Measure {
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QSize minimum;
        QSize size;
    };
    std::optional<QSize> measured() const;
    mutable std::optional<Measure> measure_;
};
