// What the roll canvas and keyboard tests share: the roll workspace in an active window, with the
// canvas sized to a chosen scale, and a pointer that presses, moves and releases on a widget.
#pragma once

#include "shell_fixture.h"

#include "app/views/roll/canvas_geometry.h"

#include <QPointF>

class QWidget;

namespace vaskel {

class RollBoardView;
class RollCanvasWidget;
class RollKeyboardInput;
class RollWorkspaceView;

namespace testing {

class CanvasScreen {
public:
    // The window shown and active, optionally over a screenshot fixture's folder.
    explicit CanvasScreen(const ScreenshotFixture* fixture = nullptr);

    RollWorkspaceView& view() const;
    RollBoardView& board() const;
    RollCanvasWidget& canvas() const;
    RollKeyboardInput& keys() const;

    // Resizes the window until the canvas draws its roll at `scale` pixels per inch at zoom 1.
    void fitScale(double scale);
    // The artwork `id` as the canvas draws it now.
    const CanvasGeometry::Artwork& drawn(const QUuid& id) const;
    // Autosave writes since the last call.
    int takeWrites();

    mutable Shell shell;

private:
    int writes_ = 0;
};

// The left mouse button on `widget`: pressed at a point in its coordinates, then moved on the
// screen from where it went down, also where the widget has moved or scrolled meanwhile, and
// released. The widget gets every event, as it does during a drag that began on it.
class Pointer {
public:
    explicit Pointer(QWidget& widget) : widget_(widget) {}

    void press(QPointF at);
    // To `offset` from the press, in screen pixels.
    void moveBy(QPointF offset);
    void release();
    // Press at `from`, one move by `offset`, release.
    void drag(QPointF from, QPointF offset);

private:
    void send(int type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons);

    QWidget& widget_;
    QPointF pressed_;
    QPointF last_;
};

} // namespace testing
} // namespace vaskel
