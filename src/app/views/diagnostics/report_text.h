// A long plain text to read, select and copy: the diagnostics report. It wraps at word boundaries
// and, where one word is longer than the line (a hash, a path, a pasted note), anywhere, so nothing
// is ever cut off at the side. It is exactly as tall as its text at its width (height for width),
// so the page around it scrolls and it never does; the mouse wheel passes through to that page.
// Selected with the mouse or the keyboard, it copies its lines with their line breaks.
#pragma once

#include <QTextEdit>

namespace vaskel {

class ReportText : public QTextEdit {
public:
    explicit ReportText(QWidget* parent = nullptr);

    // The text, shown literally; an unchanged text costs nothing and keeps the selection.
    void setText(const QString& text);
    const QString& text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QString text_;
    // The last height worked out, for the width it was worked out for.
    mutable int measuredWidth_ = -1;
    mutable int measuredHeight_ = 0;
};

} // namespace vaskel
