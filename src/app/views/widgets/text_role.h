// The text styles of the views: a pixel size, a weight and a theme colour. Sizes are logical
// pixels, which the views use for the points of the design; fonts are set by pixel size because
// point sizes grow with the screen's dots per inch.
#pragma once

#include "app/views/widgets/vaskel_theme.h"

#include <QFont>

class QWidget;

namespace vaskel {

struct TextRole {
    int pixelSize;
    QFont::Weight weight;
    ThemeColour colour;

    friend constexpr bool operator==(const TextRole&, const TextRole&) = default;
};

namespace TextRoles {

inline constexpr TextRole body{VaskelTheme::basePixelSize, QFont::Normal, VaskelTheme::text};
inline constexpr TextRole windowTitle{25, QFont::DemiBold, VaskelTheme::text};
inline constexpr TextRole subtitle{13, QFont::Normal, VaskelTheme::muted};
// The title of a tab's page.
inline constexpr TextRole pageTitle{23, QFont::DemiBold, VaskelTheme::text};
// A side panel's section title.
inline constexpr TextRole sectionTitle{19, QFont::Medium, VaskelTheme::text};
inline constexpr TextRole bannerTitle{19, QFont::Medium, VaskelTheme::danger};
inline constexpr TextRole bannerBody{14, QFont::Normal, VaskelTheme::text};
// A side panel's running text and the labels of its number fields.
inline constexpr TextRole panelBody{14, QFont::Normal, VaskelTheme::text};
// The roll workspace's toolbar and the titles of its artwork list.
inline constexpr TextRole compact{13, QFont::Normal, VaskelTheme::text};
// Explanations, hints and the footer: 12 pixels, muted.
inline constexpr TextRole note{12, QFont::Normal, VaskelTheme::muted};
inline constexpr TextRole warning{12, QFont::Normal, VaskelTheme::danger};
// The text of a button that deletes or removes something.
inline constexpr TextRole destructive{VaskelTheme::basePixelSize, QFont::Normal, VaskelTheme::danger};

} // namespace TextRoles

// Gives `widget` the role's font and makes the role's colour its foreground (WindowText, Text and
// ButtonText of the Active and Inactive groups); the Disabled group keeps the dimmed theme colour.
void applyTextRole(QWidget& widget, const TextRole& role);

} // namespace vaskel
