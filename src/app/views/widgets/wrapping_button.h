// A bordered button whose text wraps onto as many lines as the width it is given needs, instead
// of being cut (a QPushButton keeps its text on one line and Fusion makes it at least 80 pixels
// wide). The text is plain and fixed when the button is built; the button is never narrower than
// its widest unbreakable piece of text, and its height follows its width (height for width),
// never less than a large control's (BorderedButton::largeHeight).
#pragma once

#include "app/views/widgets/text_role.h"

#include <QAbstractButton>

class QLabel;

namespace vaskel {

class WrappingButton : public QAbstractButton {
public:
    explicit WrappingButton(const QString& text, const TextRole& role = TextRoles::body, QWidget* parent = nullptr);

    // The label that shows the text, for tests that measure it.
    QLabel& label() const { return *label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};

} // namespace vaskel
