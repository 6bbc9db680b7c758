// The small symbols of the views, painted from vector paths, so they look the same on every
// machine and offscreen, without an icon theme or an image plugin. Each is drawn on a 24-unit
// grid and scaled to the requested size.
#pragma once

#include "app/views/widgets/vaskel_theme.h"

#include <QIcon>
#include <QPixmap>

namespace vaskel {

enum class Symbol {
    photoBadgePlus,    // a picture with a plus badge: adding artworks
    rectangle3Group,   // one tall and two stacked rectangles: a packed layout
    squareAndArrowUp,  // a tray with an arrow out of it: exporting
    printer,
    lockShieldFill,    // a filled shield with a lock cut out: the safety banner
    infoCircle,        // an "i" in a ring: the status footer
    arrowClockwise,    // an open ring with an arrowhead: refreshing
    pauseCircle,       // two bars in a ring: a queue that is not ready
    waveformPathECG,   // a heartbeat trace: hardware status
    rotateRight,       // a square under a clockwise arrow: a quarter turn
    arrowUturnBackward, // a U-turn to the left: undo
    arrowUturnForward, // a U-turn to the right: redo
    minusMagnifyingGlass, // zooming out
    plusMagnifyingGlass, // zooming in
    photoBadgeExclamationmark, // a picture with a warning badge: no preview to show
    xmark,             // a cross: removing
    trayAndArrowDown,  // an arrow down into a tray: adding to the print queue
    arrowUpLeftAndArrowDownRight, // a diagonal double arrow: the canvas's resize handle
    rectangleOnRectangleAngled, // a sheet over a tilted one: the empty roll canvas
    tray,              // an empty tray: no staged jobs
    docRichtext,       // a page with a folded corner, lines and a picture: a prepared PDF
};

// `symbol` in `colour` on a transparent square of `pixelSize` logical pixels at the given
// device pixel ratio.
QPixmap symbolPixmap(Symbol symbol, int pixelSize, const QColor& colour, qreal devicePixelRatio = 1);

// An icon for buttons: `colour` when enabled, the theme's dimmed text colour when disabled, at
// device pixel ratios 1 and 2.
QIcon symbolIcon(Symbol symbol, int pixelSize, ThemeColour colour = VaskelTheme::text);

} // namespace vaskel
