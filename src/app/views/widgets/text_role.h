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
// What a page or panel says while it has nothing else to show.
inline constexpr TextRole mutedBody{VaskelTheme::basePixelSize, QFont::Normal, VaskelTheme::muted};
inline constexpr TextRole windowTitle{25, QFont::DemiBold, VaskelTheme::text};
// A secondary line under a title, and the names in a summary of settings.
inline constexpr TextRole subtitle{13, QFont::Normal, VaskelTheme::muted};
// The title of a tab's page or of a sheet.
inline constexpr TextRole pageTitle{23, QFont::DemiBold, VaskelTheme::text};
// A side panel's section title, and the value a status tile shows.
inline constexpr TextRole sectionTitle{19, QFont::Medium, VaskelTheme::text};
inline constexpr TextRole bannerTitle{19, QFont::Medium, VaskelTheme::danger};
inline constexpr TextRole bannerBody{14, QFont::Normal, VaskelTheme::text};
// A side panel's running text, the labels of its number fields and the controls of a sheet.
inline constexpr TextRole panelBody{14, QFont::Normal, VaskelTheme::text};
// A panel's explanations and prompts, and the names beside the values of a dialog's rows.
inline constexpr TextRole panelNote{14, QFont::Normal, VaskelTheme::muted};
// Dense text: the roll workspace's toolbar, the titles of its artwork list, a sheet's rows, lines
// of a report or a queue.
inline constexpr TextRole compact{13, QFont::Normal, VaskelTheme::text};
// Explanations, hints and the footer: 12 pixels, muted.
inline constexpr TextRole note{12, QFont::Normal, VaskelTheme::muted};
// Small print that is read rather than skimmed: dates, summaries, a printer's state, notes to follow.
inline constexpr TextRole detail{12, QFont::Normal, VaskelTheme::text};
inline constexpr TextRole warning{12, QFont::Normal, VaskelTheme::danger};
// The text of a button that deletes or removes something, and a statement of what is at risk.
inline constexpr TextRole destructive{VaskelTheme::basePixelSize, QFont::Normal, VaskelTheme::danger};

} // namespace TextRoles

// Gives `widget` the role's font and makes the role's colour its foreground (WindowText, Text and
// ButtonText of the Active and Inactive groups); the Disabled group keeps the dimmed theme colour.
void applyTextRole(QWidget& widget, const TextRole& role);

} // namespace vaskel
