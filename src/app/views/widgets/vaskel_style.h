// The window's widget style: Qt's Fusion, drawn with the theme's palette, except for the box of a
// check box. Fusion outlines that box in a shade darker than the window, which on the dark theme
// leaves an unchecked box nearly invisible; here it is outlined in the muted text colour, which
// stands out from the background and the cards by well over the 3:1 that controls need.
#pragma once

#include <QProxyStyle>

namespace vaskel {

class VaskelStyle : public QProxyStyle {
public:
    VaskelStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace vaskel
