// Plain text wrapped at word boundaries onto at most a given number of lines; when the text needs
// more, the last shown line ends in "…". Its height follows its width (height for width).
#pragma once

#include "app/views/text_role.h"

#include <QStringList>
#include <QWidget>

namespace vaskel {

class LineLimitedLabel : public QWidget {
public:
    LineLimitedLabel(int maximumLines, const TextRole& role, QWidget* parent = nullptr);

    // The full text; it is shown literally. Unchanged text costs nothing.
    void setText(const QString& text);
    const QString& text() const { return text_; }

    // The lines shown at `width` pixels (the widget's own width by default).
    QStringList shownLines(int width = -1) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maximumLines_;
    QString text_;
};

} // namespace vaskel
