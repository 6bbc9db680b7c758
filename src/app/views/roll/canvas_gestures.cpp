/*
 * Keeps the current press in press_. press stores the hit and the start point, move turns it into
 * a drag past the threshold and then sends the model positions computed from the origin, and
 * release either ends the drag or selects. The origin variant stays monostate until beginDrag
 * fills it and endDrag clears it, which is all dragging() reads.
 */
#include "app/views/roll/canvas_gestures.h"

#include "kit/layout/roll_interaction.h"

#include <QLineF>

#include <algorithm>

namespace vaskel {

void CanvasGestures::press(const std::optional<CanvasGeometry::Hit>& hit, QPointF global)
{
    if (dragging()) {
        endDrag();
    }
    press_.reset();
    // Without a hit, or while the model is busy, press_ stays empty and move and release ignore
    // the press.
    if (hit && !model_.busy()) {
        press_ = Press{*hit, global, {}};
    }
}

void CanvasGestures::move(QPointF global, double scale)
{
    if (!press_) {
        return;
    }
    if (std::holds_alternative<std::monostate>(press_->origin)) {
        if (QLineF(press_->start, global).length() < dragThreshold) {
            return;
        }
        // If the artwork is gone, the press is dropped, so later moves do nothing.
        if (!beginDrag(*press_, scale)) {
            press_.reset();
            return;
        }
    }
    const QPointF translation = global - press_->start;
    const QUuid& id = press_->hit.id;
    if (const auto* origin = std::get_if<MoveOrigin>(&press_->origin)) {
        // An artwork at x 3 dragged 40 pixels right at scale 20 asks for x 5, always measured from
        // the origin.
        model_.dragArtwork(id, origin->x + translation.x() / origin->scale, origin->y + translation.y() / origin->scale);
    } else if (const auto* origin = std::get_if<ResizeOrigin>(&press_->origin)) {
        model_.resizeArtworkGesture(
            id, RollInteraction::resizedWidth(origin->width, origin->height, translation.x() / origin->scale,
                                              translation.y() / origin->scale, origin->x,
                                              model_.rollLayout().widthInches));
    }
}

void CanvasGestures::release()
{
    if (!press_) {
        return;
    }
    if (dragging()) {
        endDrag();
    } else {
        // Released before any drag began, the press was a click, which selects.
        select(press_->hit.id);
    }
    press_.reset();
}

void CanvasGestures::disappear()
{
    press_.reset();
    model_.endArrangeGesture();
}

bool CanvasGestures::dragging() const
{
    return press_ && !std::holds_alternative<std::monostate>(press_->origin);
}

void CanvasGestures::select(const QUuid& id)
{
    model_.selectArtwork(id);
    requestKeyboardFocus();
}

void CanvasGestures::requestKeyboardFocus()
{
    model_.setRollKeyboardFocusRequest(model_.rollKeyboardFocusRequest() + 1);
}

bool CanvasGestures::beginDrag(Press& press, double scale)
{
    const auto& items = model_.rollLayout().items;
    const auto artwork = std::ranges::find(items, press.hit.id, &RollArtwork::id);
    if (artwork == items.end()) {
        return false;
    }
    if (press.hit.part == CanvasGeometry::Part::handle) {
        // The handle is only on the selected artwork, so there is nothing to select.
        press.origin = ResizeOrigin{artwork->widthInches, artwork->heightInches(), artwork->xInches, scale};
    } else {
        press.origin = MoveOrigin{artwork->xInches, artwork->yInches, scale};
        select(press.hit.id);
    }
    model_.beginArrangeGesture();
    return true;
}

void CanvasGestures::endDrag()
{
    // The press stays, but it no longer counts as a drag.
    press_->origin = std::monostate{};
    model_.endArrangeGesture();
    requestKeyboardFocus();
}

} // namespace vaskel
