// Plane geometry in points or inches, with y growing downwards along the roll.
#pragma once

namespace vaskel {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle by its origin and size. Sizes are taken as given: a negative size is not
// normalised, so min and max are meaningful only for non-negative sizes.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return y + height * 0.5; }

    // The rectangle shrunk by dx on the left and right and by dy at the top and bottom.
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace vaskel
