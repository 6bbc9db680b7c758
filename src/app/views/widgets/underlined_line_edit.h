// The text field of the side panels: no frame, transparent over whatever lies behind it, the text
// padded above and below, and a 1-pixel rule in the theme's line colour along the bottom edge.
#pragma once

#include <QLineEdit>

namespace vaskel {

class UnderlinedLineEdit : public QLineEdit {
public:
    // `verticalPadding` pixels above and below the text: 10 in the side panels, 8 in inch fields.
    explicit UnderlinedLineEdit(int verticalPadding = 10, QWidget* parent = nullptr);

    // The width at which the field shows `text` whole.
    int widthFor(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vaskel
