// Plain text wrapped at word boundaries onto at most a given number of lines (or as many as it
// needs); a word longer than a whole line starts where the line before it ends and is broken where
// each line is full. When the text needs more lines, the last shown line ends in "…". Its height
// follows its width (height for width), and no word makes it wider than the room it is given.
#pragma once

#include "app/views/widgets/text_role.h"

#include <QStringList>
#include <QWidget>

#include <limits>

namespace vaskel {

class LineLimitedLabel : public QWidget {
public:
    // As many lines as the text needs.
    static constexpr int noLimit = std::numeric_limits<int>::max();

    LineLimitedLabel(int maximumLines, const TextRole& role, QWidget* parent = nullptr);

    // The full text; it is shown literally. Unchanged text costs nothing.
    void setText(const QString& text);
    const QString& text() const { return text_; }

    // The lines shown at `width` pixels (the widget's own width by default).
    QStringList shownLines(int width = -1) const;

    // The lines `text` takes in `font` at `width` pixels when at most `maximumLines` are shown, as
    // this label breaks them; views that paint such a text themselves use it too.
    static QStringList lines(const QString& text, const QFont& font, int width, int maximumLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // How many characters of `text` its first line takes at `width` pixels.
    static qsizetype firstLineLength(const QString& text, const QFont& font, int width);

    int maximumLines_;
    QString text_;
};

} // namespace vaskel
