#pragma once
// A memo that only shows its text: read-only, without frame, scroll bars or
// cursor. It draws its lines as a plain text editor so set up draws them (the
// same blocks, wrap, margins, pen and size hints), without the editor's
// document, text control and scroll area, which a caption never uses.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QTextLayout;

class TStaticMemo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText)
public:
    explicit TStaticMemo(QWidget* parent = nullptr);
    ~TStaticMemo() override;

    // Blocks end at CR LF, LF, CR and the paragraph separator, as an editor's
    // do; read back, blocks and line separators end at a line feed and a
    // no-break space is a space.
    void setPlainText(const QString& text);
    QString toPlainText() const;
    // Where the lines sit across the width (left, as an editor's, unless set).
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    // As a frameless editor's: they do not depend on the text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the blocks out for the present width and font, when either changed.
    void layOut() const;
    void invalidate();

    QStringList blocks_{QString()};
    Qt::Alignment alignment_ = Qt::AlignLeft;
    mutable std::vector<std::unique_ptr<QTextLayout>> layouts_;
    mutable int laidOutWidth_ = -1;
    mutable qreal widest_ = 0;
};
