/*
 * Test helpers for the roll canvas. CanvasScreen builds a shell with an InlineRunner, shows its
 * window and counts every rollLayoutAutosaved signal. It reaches the workspace, board, canvas and
 * keyboard input through the window's content, and fitScale resizes the window until the board
 * offers an exact width. Pointer sends synthetic left-button mouse events to one widget in global
 * coordinates and settles after each one.
 */
#include "canvas_screen.h"

#include "view_harness.h"

#include "app/views/roll/roll_board_view.h"
#include "app/views/roll/roll_canvas_widget.h"
#include "app/views/roll/roll_workspace_view.h"
#include "app/views/window/content_view.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace vaskel::testing {

CanvasScreen::CanvasScreen(const ScreenshotFixture* fixture)
    : shell(std::make_unique<InlineRunner>(), fixture)
{
    // Counting starts at construction. takeWrites returns the count and resets it to zero, so each
    // check sees only the writes since the last one.
    QObject::connect(&shell.model, &VaskelModel::rollLayoutAutosaved, [this] { ++writes_; });
    EXPECT_TRUE(showActive(shell.window()));
    settle();
}

RollWorkspaceView& CanvasScreen::view() const
{
    return shell.window().content().rollWorkspace();
}

RollBoardView& CanvasScreen::board() const
{
    return view().board();
}

RollCanvasWidget& CanvasScreen::canvas() const
{
    return board().canvas();
}

RollKeyboardInput& CanvasScreen::keys() const
{
    return view().keyboardInput();
}

void CanvasScreen::fitScale(double scale)
{
    // The board must offer 48 pixels plus the roll width at the wanted scale; a 60-inch roll at
    // scale 5 needs 348. Each of up to four resizes is corrected by the difference that remains,
    // and the final width is then asserted exactly.
    const double wanted = 48 + shell.model.rollLayout().widthInches * scale;
    for (int attempt = 0; attempt < 4 && board().offeredWidth() != wanted; ++attempt) {
        QWidget& window = shell.window();
        window.resize(window.width() + int(std::lround(wanted - board().offeredWidth())), window.height());
        settle();
    }
    settle();
    ASSERT_EQ(board().offeredWidth(), wanted);
    ASSERT_TRUE(canvas().geometry());
    // The canvas scale also includes the model's zoom.
    ASSERT_EQ(canvas().geometry()->scale(), scale * shell.model.rollZoom());
}

const CanvasGeometry::Artwork& CanvasScreen::drawn(const QUuid& id) const
{
    const auto& artworks = canvas().geometry()->artworks();
    // Looks the artwork up by id in the canvas's current geometry.
    const auto found = std::ranges::find(artworks, id, &CanvasGeometry::Artwork::id);
    EXPECT_NE(found, artworks.end());
    return *found;
}

int CanvasScreen::takeWrites()
{
    return std::exchange(writes_, 0);
}

void Pointer::press(QPointF at)
{
    // The press point is kept in global coordinates; moveBy offsets from it, not from the previous
    // move.
    pressed_ = widget_.mapToGlobal(at);
    send(QEvent::MouseButtonPress, pressed_, Qt::LeftButton, Qt::LeftButton);
}

void Pointer::moveBy(QPointF offset)
{
    send(QEvent::MouseMove, pressed_ + offset, Qt::NoButton, Qt::LeftButton);
}

void Pointer::release()
{
    // Releases wherever the last event was sent, so after a move it lands at the moved point.
    send(QEvent::MouseButtonRelease, last_, Qt::LeftButton, Qt::NoButton);
}

void Pointer::drag(QPointF from, QPointF offset)
{
    press(from);
    moveBy(offset);
    release();
}

void Pointer::send(int type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    last_ = global;
    // Converts back to widget-local coordinates for the event's position and delivers the event
    // synchronously. settle then lets the views update before the next event.
    QMouseEvent event(QEvent::Type(type), widget_.mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget_, &event);
    settle();
}

} // namespace vaskel::testing
