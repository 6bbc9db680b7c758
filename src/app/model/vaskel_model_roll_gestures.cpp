/*
 * Turns pointer drags, resizes and keyboard nudges of artworks into layout edits and undo steps. A
 * drag or resize runs between `beginArrangeGesture` and `endArrangeGesture`. Begin snapshots the
 * layout into `rollGestureInitialLayout_`, each move replaces `rollLayout_`, and end records one
 * undo step from the snapshot if anything changed, then persists. Keyboard nudges form a series
 * the same way through `rollKeyboardInitialLayout_`, which the first effective nudge sets and
 * `endKeyboardNudge` closes. Each snapshot also fixes the roll length that limits vertical moves
 * for as long as its gesture or series lasts.
 */
#include "app/model/vaskel_model.h"

#include "kit/layout/roll_interaction.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vaskel {
namespace {

// Halves go away from zero (−⅛ becomes −¼), which qRound would not do for negative ties.
double snappedToQuarter(double inches)
{
    // For example, 1.37 × 4 = 5.48 rounds to 5, giving 1.25.
    return std::round(inches * 4) * 0.25;
}

} // namespace

void VaskelModel::beginArrangeGesture()
{
    // A second begin during a gesture is ignored, so the first snapshot is kept.
    if (busy_ || arrangingGesture_) {
        return;
    }
    // An open nudge series is committed as its own undo step before the gesture's snapshot is
    // taken.
    endKeyboardNudge();
    rollGestureInitialLayout_ = rollLayout_;
    setRollGestureFrameLength(rollLayout_.lengthInches());
    setArrangingGesture(true);
}

void VaskelModel::dragArtwork(QUuid id, double xInches, double yInches)
{
    if (busy_) {
        return;
    }
    if (rollSnapToQuarter_) {
        xInches = snappedToQuarter(xInches);
        yInches = snappedToQuarter(yInches);
    }
    const RollArtwork* artwork = findArtwork(rollLayout_, id);
    if (artwork == nullptr) {
        return;
    }
    // The roll never grows under a drag: the limit is the length the gesture began with.
    const double canvasLength = (rollGestureInitialLayout_ ? *rollGestureInitialLayout_ : rollLayout_).lengthInches();
    // The height is taken as an absolute value, so the limit uses the artwork's extent whatever
    // the sign of the rect's height.
    const double y = RollInteraction::constrainedMoveY(yInches, std::abs(artwork->trimRectInches().height), canvasLength);
    // Edits a copy, so a throwing move leaves `rollLayout_` untouched and only sets the message
    // line.
    RollLayout moved = rollLayout_;
    try {
        moved.move(id, xInches, y);
    } catch (...) {
        setRollSaveMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setRollLayout(std::move(moved));
    setSelectedArtworkID(id);
    syncSelectedArtwork();
}

void VaskelModel::resizeArtworkGesture(QUuid id, double widthInches)
{
    if (busy_) {
        return;
    }
    const RollArtwork* artwork = findArtwork(rollLayout_, id);
    if (artwork == nullptr) {
        return;
    }
    RollLayout resized = rollLayout_;
    try {
        // Only the roll right of the artwork's left trim edge is offered, so the frame cannot
        // grow past the roll's right edge.
        const auto sized = QuarterInchArtworkSizing::size(*artwork, widthInches, QuarterInchArtworkSizing::Dimension::width,
                                                          rollLayout_.widthInches - artwork->xInches,
                                                          QuarterInchArtworkSizing::Strategy::bothDimensions);
        resized.resize(id, sized.widthInches);
    } catch (...) {
        setRollSaveMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setRollLayout(std::move(resized));
    // The frame length only grows during a gesture: it takes the larger of the value so far (0 if
    // none) and the new layout length. With a frame of 40 and a resized layout of 42, it becomes
    // 42.
    setRollGestureFrameLength(std::max(rollGestureFrameLength_.value_or(0), rollLayout_.lengthInches()));
    syncSelectedArtwork();
}

void VaskelModel::endArrangeGesture()
{
    if (!arrangingGesture_) {
        return;
    }
    // The exchange clears the snapshot whether or not it is used; an unchanged layout records no
    // undo step.
    if (auto initial = std::exchange(rollGestureInitialLayout_, std::nullopt); initial && *initial != rollLayout_) {
        recordRollUndo(std::move(*initial));
    }
    setRollGestureFrameLength(std::nullopt);
    setArrangingGesture(false);
    // Persists even when the gesture changed nothing.
    persistRollLayout();
}

void VaskelModel::nudgeSelectedArtwork(RollNudgeDirection direction, bool accelerated)
{
    // Nudges are ignored during a gesture, while batch sizing is shown, off tab 0, or without a
    // selection.
    if (busy_ || batchSizingPresented_ || arrangingGesture_ || tab_ != 0 || !selectedArtworkID_) {
        return;
    }
    // Every step of a series is limited by the roll length when the series began.
    const double canvasLength = (rollKeyboardInitialLayout_ ? *rollKeyboardInitialLayout_ : rollLayout_).lengthInches();
    RollLayout nudged = rollLayout_;
    try {
        // A false return means nothing moved: no series starts and no message is shown.
        if (!nudged.nudge(*selectedArtworkID_, direction, accelerated, canvasLength)) {
            return;
        }
    } catch (...) {
        setRollSaveMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    // The snapshot is the pre-nudge layout, taken only on the first effective nudge of a series.
    if (!rollKeyboardInitialLayout_) {
        rollKeyboardInitialLayout_ = rollLayout_;
    }
    setRollLayout(std::move(nudged));
    syncSelectedArtwork();
    if (const auto artwork = selectedArtwork()) {
        nudgePositionMessage_ = localizedText("键盘微调：距卷左侧 %1 英寸，距卷首 %2 英寸。",
                                              "Keyboard adjustment: %1 in from the roll left, %2 in from the roll start.")
                                    .arg(formatInchesForMessage(artwork->xInches), formatInchesForMessage(artwork->yInches));
        // Kept in `nudgePositionMessage_` so that `dropNudgePositionMessage` can tell whether the
        // status line still shows it.
        setMessage(*nudgePositionMessage_);
    }
}

void VaskelModel::dropNudgePositionMessage()
{
    // Clears the status line only while it still shows this nudge message; a message set since is
    // left alone.
    if (const auto line = std::exchange(nudgePositionMessage_, std::nullopt); line && message_ == *line) {
        setMessage(QString());
    }
}

void VaskelModel::endKeyboardNudge()
{
    const auto initial = std::exchange(rollKeyboardInitialLayout_, std::nullopt);
    // A series that ended where it began records no undo step and writes nothing.
    if (initial && *initial != rollLayout_) {
        recordRollUndo(*initial);
        persistRollLayout();
    }
}

} // namespace vaskel
