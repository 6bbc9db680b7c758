/*
 * Turns the theme colours into a QPalette and installs it on the application, together with
 * VaskelStyle and a font of basePixelSize pixels. Every role is first set for all colour groups.
 * The Disabled group then gets the blended disabledText for its text roles and the line colour for
 * highlights.
 */
#include "app/views/widgets/vaskel_theme.h"

#include "app/views/widgets/vaskel_style.h"

#include <QApplication>
#include <QFont>

namespace vaskel::VaskelTheme {

QColor disabledText()
{
    const QColor from = text.color();
    const QColor to = background.color();
    // Two fifths of the way from the text colour to the background: legible, clearly inactive.
    const auto blend = [](int a, int b) { return a + (b - a) * 3 / 5; };
    return QColor(blend(from.red(), to.red()), blend(from.green(), to.green()), blend(from.blue(), to.blue()));
}

QPalette palette()
{
    QPalette result;
    const auto setAll = [&result](QPalette::ColorRole role, const QColor& colour) {
        result.setColor(QPalette::All, role, colour);
    };
    setAll(QPalette::Window, background.color());
    setAll(QPalette::Base, background.color());
    setAll(QPalette::Button, surface.color());
    setAll(QPalette::AlternateBase, surface.color());
    setAll(QPalette::ToolTipBase, surface.color());
    setAll(QPalette::WindowText, text.color());
    setAll(QPalette::Text, text.color());
    setAll(QPalette::ButtonText, text.color());
    setAll(QPalette::ToolTipText, text.color());
    setAll(QPalette::BrightText, danger.color());
    setAll(QPalette::PlaceholderText, muted.color());
    setAll(QPalette::Light, line.color().lighter(130));
    setAll(QPalette::Midlight, line.color());
    setAll(QPalette::Mid, line.color());
    setAll(QPalette::Dark, line.color());
    setAll(QPalette::Shadow, background.color().darker(160));
    setAll(QPalette::Highlight, accent.color());
    setAll(QPalette::HighlightedText, background.color());
    setAll(QPalette::Link, accent.color());
    setAll(QPalette::LinkVisited, accent.color());
    // These calls come after the QPalette::All calls, so they overwrite only the Disabled entries.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        result.setColor(QPalette::Disabled, role, disabledText());
    }
    result.setColor(QPalette::Disabled, QPalette::Highlight, line.color());
    return result;
}

void apply(QApplication& application)
{
    // The application takes ownership of the new style.
    application.setStyle(new VaskelStyle);
    // The palette is set after the style, so the style's own standard palette does not take the
    // place of the theme's.
    application.setPalette(palette());
    // Starts from the current application font so its family is kept, and sets a pixel size rather
    // than a point size.
    QFont font = QApplication::font();
    font.setPixelSize(basePixelSize);
    application.setFont(font);
}

} // namespace vaskel::VaskelTheme
