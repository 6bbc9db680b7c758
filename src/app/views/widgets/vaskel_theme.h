// The fixed palette of every view: seven opaque sRGB colours, the dark application palette built
// from them and the window-wide look (VaskelStyle, 16-pixel base font). Views take their colours
// from here and never use style sheets, which would cut the palette's inheritance.
#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

namespace vaskel {

// One opaque colour as 8-bit sRGB channels, kept as integers so that views and tests compare
// colours exactly.
struct ThemeColour {
    int red;
    int green;
    int blue;

    QColor color() const { return QColor(red, green, blue); }
    friend constexpr bool operator==(const ThemeColour&, const ThemeColour&) = default;
};

namespace VaskelTheme {

inline constexpr ThemeColour background{46, 44, 46};  // window background
inline constexpr ThemeColour surface{56, 54, 56};     // cards, tiles and the banner
inline constexpr ThemeColour text{245, 245, 247};     // default text and symbols
inline constexpr ThemeColour muted{208, 206, 211};    // secondary text
inline constexpr ThemeColour line{102, 99, 105};      // dividers and field underlines
inline constexpr ThemeColour accent{177, 238, 240};   // the tint; selected rows
inline constexpr ThemeColour danger{255, 210, 220};   // warnings and the safety banner

// The dark palette of the whole application, Qt's own dialogs included: Window and Base are
// `background`, Button and AlternateBase `surface`, the texts `text`, placeholders `muted`,
// Mid and Dark `line`, Highlight `accent` with `background` on it. The Disabled group dims texts
// and symbols towards the background so that disabled buttons read as such.
QPalette palette();

// The colour that disabled texts and symbols take in palette().
QColor disabledText();

// The Fusion-based VaskelStyle, palette() and the 16-pixel system font for every widget of
// `application`.
void apply(QApplication& application);

// The base font size of the window, in pixels.
inline constexpr int basePixelSize = 16;

} // namespace VaskelTheme

} // namespace vaskel
