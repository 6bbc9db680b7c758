/*
 * Implements the editing operations on a roll layout: move, resize, rotate, nudge, append, removal
 * and changing the roll width. Every changing operation except remove builds its result on a copy,
 * either of one artwork or of the whole layout, and assigns it back only after the last check or
 * the re-packing has passed. A VaskelError or OperationCancelled therefore leaves the layout as it
 * was. Move, resize and rotate find their artwork through indexOf and finish through
 * clampAndValidate.
 */
#include "kit/layout/roll_layout.h"

#include "base/operation_cancelled.h"
#include "kit/layout/roll_interaction.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace vaskel {
namespace {

[[noreturn]] void fail(const QString& message)
{
    throw VaskelError::invalid(message);
}

// Throws only when a message is present, naming the artwork by title before a full-width colon, as
// structureValidationError does.
void failForArtwork(const RollArtwork& artwork, const std::optional<QString>& message)
{
    if (message) {
        fail(artwork.title + QStringLiteral("：") + *message);
    }
}

// Checked explicitly because the clamps in clampAndValidate would otherwise turn NaN into 0
// without complaint, since std::max(0.0, NaN) returns 0.0.
void checkPositionsFinite(double xInches, double yInches)
{
    if (!std::isfinite(xInches) || !std::isfinite(yInches)) {
        fail(localizedText("作品位置必须为有效数字。", "Artwork positions must be valid numbers."));
    }
}

auto withId(const QUuid& id)
{
    return [&id](const RollArtwork& item) { return item.id == id; };
}

// The size swaps with the axes: the new printed width is the printed height before the turn.
void turn(RollArtwork& artwork, std::int64_t quarterTurns)
{
    // Read before either field is written, so it is the height the artwork had before the turn.
    const double width = artwork.heightInches();
    artwork.rotationQuarterTurns = quarterTurns;
    artwork.widthInches = width;
}

} // namespace

std::size_t RollLayout::indexOf(const QUuid& id) const
{
    // The layout-wide version and width checks run first, so every edit that goes through indexOf
    // refuses an unsupported layout even when the id exists.
    throwIfInvalid(versionValidationError());
    throwIfInvalid(widthValidationError());
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].id == id) {
            return index;
        }
    }
    fail(localizedText("未找到此作品。", "This artwork was not found."));
}

void RollLayout::clampAndValidate(RollArtwork& artwork) const
{
    // Works on a copy so that the caller's artwork is untouched if any check below throws.
    RollArtwork checked = artwork;
    // The size is checked first because the clamp below needs a meaningful trim width.
    throwIfInvalid(checked.sizeValidationError(widthInches));
    checkPositionsFinite(checked.xInches, checked.yInches);
    // Example: on a roll 60 wide, a trim width of 20 gives x in [0, 40], so 45 becomes 40 and −3
    // becomes 0. The max with 0 keeps the range non-empty.
    const double rightmost = std::max(widthInches - checked.trimRectInches().width, 0.0);
    checked.xInches = std::min(std::max(0.0, checked.xInches), rightmost);
    checked.yInches = std::max(0.0, checked.yInches);
    throwIfInvalid(checked.validationError(widthInches));
    artwork = std::move(checked);
}

void RollLayout::move(const QUuid& id, double xInches, double yInches)
{
    const std::size_t index = indexOf(id);
    checkPositionsFinite(xInches, yInches);
    RollArtwork moved = items[index];
    moved.xInches = xInches;
    moved.yInches = yInches;
    clampAndValidate(moved);
    items[index] = std::move(moved);
}

void RollLayout::resize(const QUuid& id, double widthInches)
{
    const std::size_t index = indexOf(id);
    RollArtwork resized = items[index];
    // An invalid width is refused by the size check inside clampAndValidate. A valid but wider
    // frame that crosses the right edge only has its x pulled back.
    resized.widthInches = widthInches;
    clampAndValidate(resized);
    items[index] = std::move(resized);
}

void RollLayout::rotate(const QUuid& id)
{
    const std::size_t index = indexOf(id);
    RollArtwork rotated = items[index];
    // An artwork that is already invalid throws here instead of being turned.
    throwIfInvalid(rotated.validationError(widthInches));
    // Example: 3 quarter turns become (3 + 1) % 4 = 0.
    turn(rotated, (rotated.rotationQuarterTurns + 1) % 4);
    clampAndValidate(rotated);
    items[index] = std::move(rotated);
}

bool RollLayout::nudge(const QUuid& id, RollNudgeDirection direction, bool accelerated, double canvasLength)
{
    throwIfInvalid(versionValidationError());
    throwIfInvalid(widthValidationError());
    if (!(std::isfinite(canvasLength) && canvasLength >= 0)) {
        fail(localizedText("键盘微调的画布长度必须是非负的有效英寸数值。",
                           "The canvas length for keyboard nudging must be a valid nonnegative value in inches."));
    }
    if (hasDuplicateIds()) {
        fail(duplicateIdsMessage());
    }
    // Every artwork must be valid, not only the nudged one, before anything moves.
    for (const RollArtwork& item : items) {
        failForArtwork(item, item.validationError(widthInches));
    }
    // The canvas length is captured when nudging begins so that a run of nudges never grows the roll.
    if (const double length = lengthInches(); !(std::isfinite(length) && length <= canvasLength + rollInchTolerance)) {
        fail(localizedText("当前作品超出本次键盘微调的原有画布范围。",
                           "The artwork lies outside the canvas bounds captured for this keyboard nudge."));
    }
    const std::size_t index = indexOf(id);
    const RollArtwork& artwork = items[index];
    const double step = accelerated ? 0.1 : 0.01;
    double x = artwork.xInches;
    double y = artwork.yInches;
    switch (direction) {
    case RollNudgeDirection::left:
        x -= step;
        break;
    case RollNudgeDirection::right:
        x += step;
        break;
    case RollNudgeDirection::up:
        y -= step;
        break;
    case RollNudgeDirection::down:
        y += step;
        break;
    }
    // Only y is bounded by the captured canvas; x is clamped to the roll width by move. Example:
    // canvas 30, trim height 10, y 19.995 nudged down by 0.1 gives 20.095, which is kept at 30 −
    // 10 = 20.
    y = RollInteraction::constrainedMoveY(y, artwork.trimRectInches().height, canvasLength);
    // Moving a copy and comparing it lets a nudge against an edge, such as left at x = 0, report
    // false with nothing changed.
    RollLayout nudged = *this;
    nudged.move(id, x, y);
    if (nudged == *this) {
        return false;
    }
    *this = std::move(nudged);
    return true;
}

QUuid RollLayout::append(const RollArtwork& artwork, double gapInches)
{
    validateGap(gapInches);
    throwIfInvalid(structureValidationError());
    if (std::ranges::any_of(items, withId(artwork.id))) {
        fail(duplicateIdsMessage());
    }
    throwIfInvalid(artwork.validationError(widthInches));
    const Rect frame = artwork.trimRectInches();
    // The lowest, then leftmost, free place among the current frames, found by the same search
    // that packing uses; the existing artworks keep their positions.
    const auto position = vacancy(frame.width, frame.height, sortedBoxes(items), gapInches, widthInches);
    if (!position) {
        fail(localizedText("无法用有效的有限坐标放置此作品；未更改画板。",
                           "Cannot place this artwork at valid finite coordinates. The canvas was not changed."));
    }
    RollArtwork placed = artwork;
    placed.xInches = position->x;
    placed.yInches = position->y;
    throwIfInvalid(placed.validationError(widthInches));
    items.push_back(std::move(placed));
    return artwork.id;
}

void RollLayout::changeRollWidth(double newWidth, bool allowQuarterTurns, std::stop_token stop)
{
    throwIfCancelled(stop);
    throwIfInvalid(rollWidthValidationError(newWidth));
    throwIfInvalid(versionValidationError());
    throwIfInvalid(widthValidationError());
    if (hasDuplicateIds()) {
        fail(duplicateIdsMessage());
    }
    RollLayout candidate = *this;
    QStringList misfits;
    for (RollArtwork& item : candidate.items) {
        // This check does not take the roll width, which is about to change; each frame is
        // measured against the new width below.
        failForArtwork(item, item.coreValidationError());
        const Rect frame = item.trimRectInches();
        if (frame.width <= newWidth + rollInchTolerance) {
            continue;
        }
        if (allowQuarterTurns && frame.height <= newWidth + rollInchTolerance) {
            // XOR 1 flips only the lowest bit, so 0 and 1 swap, as do 2 and 3. Example: new width
            // 40 and a frame 50 wide and 30 high with turning allowed: the artwork is turned.
            turn(item, item.rotationQuarterTurns ^ 1);
        } else {
            misfits.append(item.title);
        }
    }
    // All misfits are gathered before failing, so the message names each of them at once.
    if (!misfits.isEmpty()) {
        fail(localizedText("以下作品在保留四边各 2.5 英寸白边和当前打印尺寸后，无法放入 %1 英寸卷布：%2。"
                           "请先主动修改作品尺寸；本次未更改卷布宽度或排版。",
                           "These artworks cannot fit a %1-inch roll at their current print sizes with 2.5-inch borders "
                           "on every side: %2. Change their sizes first. The roll width and layout were not changed.")
                 .arg(formatInchesForMessage(newWidth), misfits.join(localizedText("、", ", "))));
    }
    // The width and the re-packing with gap 0 apply only to the candidate, so a failure or
    // cancellation leaves this layout unchanged.
    candidate.widthInches = newWidth;
    candidate.optimizeArrangement(allowQuarterTurns, 0, stop);
    *this = std::move(candidate);
}

bool RollLayout::removeAndOptimize(const QUuid& id, bool allowQuarterTurns, double gapInches, std::stop_token stop)
{
    // An unknown id returns false before the cancellation and duplicate checks.
    if (std::ranges::none_of(items, withId(id))) {
        return false;
    }
    throwIfCancelled(stop);
    // Refused because remove would erase every artwork carrying this id.
    if (hasDuplicateIds()) {
        fail(localizedText("作品标识重复；本次未移除作品或更改排版。",
                           "Duplicate artwork IDs. No artwork was removed and the layout was not changed."));
    }
    RollLayout candidate = *this;
    candidate.remove(id);
    candidate.optimizeArrangement(allowQuarterTurns, gapInches, stop);
    *this = std::move(candidate);
    return true;
}

void RollLayout::remove(const QUuid& id)
{
    std::erase_if(items, withId(id));
}

} // namespace vaskel
