#pragma once
// The program's Qt text measurer, installed for the scope, noting every
// font it is asked to measure in: what a piece of work measures, and so
// which fonts it loads, shows as a list.
#include <QString>
#include <QStringList>

#include "platform/Font.h"
#include "platform/QtTextMeasurer.h"

namespace fc::test {

class ScopedRecordingMeasurer : public ITextMeasurer {
public:
    ScopedRecordingMeasurer() : previous_(&fc::TextMeasurer()) { fc::SetTextMeasurer(this); }
    ~ScopedRecordingMeasurer() override { fc::SetTextMeasurer(previous_); }
    ScopedRecordingMeasurer(const ScopedRecordingMeasurer&) = delete;
    ScopedRecordingMeasurer& operator=(const ScopedRecordingMeasurer&) = delete;

    int TextWidth(const TFont& font, const QString& text) const override
    {
        note(font);
        return real_.TextWidth(font, text);
    }
    int TextHeight(const TFont& font, const QString& text) const override
    {
        note(font);
        return real_.TextHeight(font, text);
    }

    // The fonts measured in since the last Clear, each once as the Qt
    // measurer tells them apart: "name/height/style/pitch".
    const QStringList& Fonts() const { return fonts_; }
    // The measurements asked for since the last Clear.
    int Calls() const { return calls_; }
    void Clear()
    {
        fonts_.clear();
        calls_ = 0;
    }

private:
    void note(const TFont& f) const
    {
        ++calls_;
        const int style = f.Style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
        const QString key = QStringLiteral("%1/%2/%3/%4")
                                .arg(f.Name)
                                .arg(f.Height < 0 ? -f.Height : f.Height)
                                .arg(style)
                                .arg(f.Pitch == fpFixed ? 1 : 0);
        if (!fonts_.contains(key))
            fonts_ << key;
    }
    const ITextMeasurer* previous_;
    fc::QtTextMeasurer real_;
    mutable QStringList fonts_;
    mutable int calls_ = 0;
};

} // namespace fc::test
