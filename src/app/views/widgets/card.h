// A rounded panel on the theme's surface colour (corner radius 8), optionally outlined: the
// background of cards, tiles and the safety banner. Children are laid out on it as on any widget.
#pragma once

#include "app/views/widgets/vaskel_theme.h"

#include <QWidget>

#include <optional>

namespace vaskel {

class Card : public QWidget {
public:
    explicit Card(QWidget* parent = nullptr);

    // A 1-pixel outline in `colour` along the rounded edge; nothing removes the outline.
    void setStroke(std::optional<ThemeColour> colour);
    std::optional<ThemeColour> stroke() const { return stroke_; }

    static constexpr qreal cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ThemeColour> stroke_;
};

} // namespace vaskel
