// The pointer on the roll canvas turned into the model's gesture operations: a click selects an
// artwork, a drag on its frame moves it, a drag on the selected artwork's handle resizes it. Only
// the pointer arithmetic is done here: a drag's translation in pixels, measured in global
// coordinates from the press, is divided by the scale the canvas had when the drag began and
// added to where the artwork was then, so neither zooming during a drag nor the model's snapping
// accumulates. Snapping, limits, undo and autosave are the model's.
//
// A press becomes a drag once the pointer is 2 pixels from where it went down; released before
// that it is a click. A press while the model is busy is ignored to its release, and so is the
// rest of a press whose canvas disappeared (which ends the model's gesture). Each selection, and
// the end of each drag, asks the keyboard view to take the focus.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/roll/canvas_geometry.h"

#include <QPointF>

#include <optional>
#include <variant>

namespace vaskel {

class CanvasGestures {
public:
    explicit CanvasGestures(VaskelModel& model) : model_(model) {}

    static constexpr double dragThreshold = 2;

    // A press of the pointer at `global` on `hit` (nothing there: none). A press while a drag
    // still runs (its release went elsewhere) ends that drag first.
    void press(const std::optional<CanvasGeometry::Hit>& hit, QPointF global);
    // The pointer at `global` while pressed; the canvas is drawn at `scale` pixels per inch.
    void move(QPointF global, double scale);
    void release();
    // The canvas left the screen: the model's gesture ends and the rest of the press is ignored.
    void disappear();

    // Whether a move or resize drag runs.
    bool dragging() const;

private:
    struct MoveOrigin {
        double x;
        double y;
        double scale;
    };
    struct ResizeOrigin {
        double width;
        double height;
        double x;
        double scale;
    };
    // A press on an artwork; its origin is taken at the drag's first change.
    struct Press {
        CanvasGeometry::Hit hit;
        QPointF start;
        std::variant<std::monostate, MoveOrigin, ResizeOrigin> origin;
    };

    void select(const QUuid& id);
    void requestKeyboardFocus();
    // The first change of a drag: the origin, for a move the selection, then the model's begin.
    // False when the artwork is gone.
    bool beginDrag(Press& press, double scale);
    void endDrag();

    VaskelModel& model_;
    std::optional<Press> press_;
};

} // namespace vaskel
