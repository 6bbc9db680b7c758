/*
 * Applies user edits to the roll layout: width changes, auto-arrange, gap, resizing, moving,
 * rotating, removing and duplicating. Packing work goes through `packRollInBackground`, which
 * copies the layout as `start` and holds the busy state until its `finish` callback has run.
 * `adoptPackedLayout` accepts the packed result only if the live layout still equals `start`, then
 * records undo and replaces it. Direct edits go through `commitRollEdit` or `editedRollLayout`.
 * Each path re-syncs the selected artwork's page settings and persists the layout.
 */
#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/layout/roll_interaction.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vaskel {
namespace {

using QuarterInchArtworkSizing::Dimension;

// The roll width less the two 2.5-inch borders.
double usableWidth(const RollLayout& layout)
{
    return layout.widthInches - 5;
}

} // namespace

void VaskelModel::changeRollWidth(double widthInches)
{
    // Ignored while other work or a gesture is in progress, and when the width is unchanged.
    if (busy_ || batchSizingPresented_ || arrangingGesture_ || widthInches == rollLayout_.widthInches) {
        return;
    }
    endKeyboardNudge();
    // Valid widths lie in (5, `RollLayout::rollWidthInches`]. NaN and infinity fail the `isfinite`
    // test, and 5 itself would leave no usable width.
    if (!(std::isfinite(widthInches) && widthInches > 5 && widthInches <= RollLayout::rollWidthInches)) {
        setErrorMessage(localizedText("画布宽度必须大于 5 英寸且不超过 iPF9400 的 60 英寸幅宽。",
                                      "Canvas width must be greater than 5 inches and no wider than the iPF9400’s "
                                      "60-inch capacity."));
        return;
    }
    setMessage(localizedText("正在按新的画布宽度重新排版，保留各作品实际尺寸…",
                             "Rearranging for the new canvas width while keeping each artwork’s physical size…"));
    packRollInBackground(
        [widthInches](RollLayout& layout, std::stop_token stop) { layout.changeRollWidth(widthInches, true, std::move(stop)); },
        [this](Outcome<RollLayout>& outcome, const RollLayout& start) { finishRollWidthChange(outcome, start); });
}

void VaskelModel::packRollInBackground(std::function<void(RollLayout&, std::stop_token)> pack,
                                       std::function<void(Outcome<RollLayout>&, const RollLayout&)> finish)
{
    // Taken before the work starts and moved into the completion, so the model stays busy until
    // `finish` has run.
    BusyHold hold = holdBusy();
    runInBackground(
        BackgroundPriority::userInitiated,
        [start = rollLayout_, pack = std::move(pack)](std::stop_token stop) {
            RollLayout result = start;
            pack(result, std::move(stop));
            return result;
        },
        [start = rollLayout_, finish = std::move(finish), hold = std::move(hold)](Outcome<RollLayout> outcome) mutable {
            finish(outcome, start);
            hold.release();
        });
}

VaskelModel::Packed VaskelModel::adoptPackedLayout(Outcome<RollLayout>& outcome, const RollLayout& start,
                                                   const QString& changedText, const std::optional<QString>& unfinishedText)
{
    // Cancellation is silent. A failure, or a layout edited since the start, reports `changedText`
    // or the error. Either way the result is not adopted.
    if (outcome.cancelled()) {
        return Packed::refused;
    }
    if (!outcome.succeeded() || rollLayout_ != start) {
        setErrorMessage(outcome.succeeded() ? changedText : outcome.errorDescription());
        if (unfinishedText) {
            setMessage(*unfinishedText);
        }
        return Packed::refused;
    }
    // A packing that moved nothing records no undo step.
    if (outcome.value() == rollLayout_) {
        return Packed::unchanged;
    }
    // The undo step is recorded before replacement, so a single undo restores the layout as it was
    // before the packing.
    recordRollUndo();
    setRollLayout(std::move(outcome.value()));
    return Packed::replaced;
}

void VaskelModel::finishRollWidthChange(Outcome<RollLayout>& outcome, const RollLayout& start)
{
    if (adoptPackedLayout(outcome, start,
                          localizedText("排版已发生改变，请重新输入画布宽度。", "The layout has changed. Enter the canvas width again."),
                          localizedText("画布宽度与原排版保持原样；请先调整放不下的作品尺寸。",
                                        "The canvas width and original layout are unchanged. Resize artworks that do not "
                                        "fit before trying again."))
        == Packed::refused) {
        return;
    }
    syncSelectedArtwork();
    persistRollLayout();
    setMessage(localizedText("已按 %1 英寸画布自动重新排版：长 %2 英寸，作品大小与四边 2.5 英寸白边保留。可一次撤销。",
                             "Rearranged for a %1-inch canvas, %2 inches long. Artwork sizes and 2.5-inch borders on "
                             "every side are preserved. Undo in one step.")
                   .arg(rollWidthLabel(), rollLengthLabel()));
}

void VaskelModel::arrangeRoll(bool tight)
{
    if (busy_) {
        return;
    }
    // Tight packing uses a zero gap for this run only; the stored gap changes only after the
    // result is accepted.
    const double gap = tight ? 0 : arrangementGap_;
    packRollInBackground([gap](RollLayout& layout, std::stop_token stop) { layout.autoArrange(gap, std::move(stop)); },
                         [this, tight](Outcome<RollLayout>& outcome, const RollLayout& start) {
                             finishArrangement(outcome, start, tight);
                         });
}

void VaskelModel::finishArrangement(Outcome<RollLayout>& outcome, const RollLayout& start, bool tight)
{
    // A failed packing leaves the outcome line as it was.
    const Packed packed = adoptPackedLayout(
        outcome, start, localizedText("排版已发生改变，请重新排列。", "The layout has changed. Arrange it again."), std::nullopt);
    if (packed == Packed::refused) {
        return;
    }
    const bool changed = packed == Packed::replaced;
    if (changed) {
        syncSelectedArtwork();
    }
    // The tight gap goes into the same autosave as the packed layout.
    if (tight) {
        setArrangementGap(0);
    }
    if (changed || tight) {
        persistRollLayout();
    }
    // The message also appears when the packing moved nothing.
    setMessage(localizedText("已按现有尺寸紧凑排列，优先填补空位；每幅仍保留四边 2.5 英寸白边，底部不增加额外空白。",
                             "Packed at the current sizes, prioritizing empty spaces. Each artwork keeps a 2.5-inch "
                             "border on every side, with no extra blank canvas at the bottom."));
}

void VaskelModel::setRollGap(double gapInches)
{
    // Rejects NaN, infinities and negatives. Adding zero keeps -0 from being stored.
    if (!(std::isfinite(gapInches) && gapInches >= 0)) {
        setErrorMessage(localizedText("排版间距必须为非负的有效英寸数值。",
                                      "The layout gap must be a valid value of zero or greater, in inches."));
        return;
    }
    // Adding zero turns −0 into 0.
    setArrangementGap(gapInches + 0.0);
    persistRollLayout();
}

void VaskelModel::resizeArtworkWidth(QUuid id, double widthInches)
{
    resizeArtwork(id, widthInches, Dimension::width);
}

void VaskelModel::resizeArtworkHeight(QUuid id, double heightInches)
{
    resizeArtwork(id, heightInches, Dimension::height);
}

void VaskelModel::resizeArtwork(QUuid id, double target, Dimension dimension)
{
    const RollArtwork* found = findArtwork(rollLayout_, id);
    if (found == nullptr) {
        return;
    }
    // Copied because `found` points into `rollLayout_`, which the edit may replace.
    const RollArtwork artwork = *found;
    commitRollEdit([&](RollLayout& layout) {
        // The size is worked out from the layout the edit receives, so it respects that layout's
        // width.
        const auto sized = QuarterInchArtworkSizing::size(artwork, target, dimension, layout.widthInches,
                                                          QuarterInchArtworkSizing::Strategy::bothDimensions);
        layout.resize(id, sized.widthInches);
    });
}

void VaskelModel::scaleArtwork(QUuid id, double percent)
{
    if (const RollArtwork* artwork = findArtwork(rollLayout_, id)) {
        // The percentage is of the artwork's natural width. Example: 50 on a 20-inch natural width
        // gives 10 inches.
        resizeArtworkWidth(id, percent * artwork->naturalWidthInches() / 100);
    }
}

void VaskelModel::fitSelectedArtwork()
{
    if (selectedArtworkID_) {
        // Example: a 60-inch roll gives a 55-inch artwork width.
        resizeArtworkWidth(*selectedArtworkID_, usableWidth(rollLayout_));
    }
}

void VaskelModel::restoreSelectedNaturalSize()
{
    if (const auto artwork = selectedArtwork()) {
        // Natural size, capped at the usable width so the artwork still fits across the roll.
        resizeArtworkWidth(artwork->id, std::min(artwork->naturalWidthInches(), usableWidth(rollLayout_)));
    }
}

void VaskelModel::moveArtwork(QUuid id, std::optional<double> xInches, std::optional<double> yInches)
{
    const RollArtwork* artwork = findArtwork(rollLayout_, id);
    if (artwork == nullptr) {
        return;
    }
    // A missing coordinate keeps the artwork's current one, so one field can be edited alone.
    const double x = xInches.value_or(artwork->xInches);
    double y = yInches.value_or(artwork->yInches);
    // Refused even while busy: the operator typed it and should learn why nothing happened.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        setErrorMessage(localizedText("位置必须是有效的英寸数值。", "Position must be a valid value in inches."));
        return;
    }
    // Clamped against the trim height and the current roll length before the edit is committed.
    y = RollInteraction::constrainedMoveY(y, std::abs(artwork->trimRectInches().height), rollLayout_.lengthInches());
    commitRollEdit([&](RollLayout& layout) { layout.move(id, x, y); });
}

void VaskelModel::rotateSelectedArtwork()
{
    if (const auto id = selectedArtworkID_) {
        commitRollEdit([&](RollLayout& layout) { layout.rotate(*id); });
    }
}

void VaskelModel::removeArtwork(QUuid id)
{
    if (busy_ || batchSizingPresented_ || arrangingGesture_) {
        return;
    }
    const RollArtwork* found = findArtwork(rollLayout_, id);
    if (found == nullptr) {
        return;
    }
    // The artwork's position is kept so the selection can move to its neighbour once it is gone.
    const auto index = std::size_t(found - rollLayout_.items.data());
    const QString title = found->title;
    endKeyboardNudge();
    setMessage(localizedText("正在移除 %1，并为其余作品自动补空位…", "Removing %1 and repacking the remaining artworks…").arg(title));
    packRollInBackground(
        [id](RollLayout& layout, std::stop_token stop) { layout.removeAndOptimize(id, true, 0, std::move(stop)); },
        [this, index, title](Outcome<RollLayout>& outcome, const RollLayout& start) {
            finishArtworkRemoval(outcome, start, index, title);
        });
}

void VaskelModel::finishArtworkRemoval(Outcome<RollLayout>& outcome, const RollLayout& start, std::size_t index,
                                       const QString& title)
{
    if (adoptPackedLayout(outcome, start,
                          localizedText("排版已发生改变，请重新移除作品。", "The layout has changed. Remove the artwork again."),
                          localizedText("本次移除与自动补位未完成，原排版保留。",
                                        "Removal and repacking could not be completed. The original layout is retained."))
        == Packed::refused) {
        return;
    }
    const auto& items = rollLayout_.items;
    if (items.empty()) {
        setSelectedArtworkID(std::nullopt);
    } else if (!selectedArtwork()) {
        // If the selection was removed, the item now at the same position is selected, clamped to
        // the last. Example: removing index 3 of 4 selects index 2.
        setSelectedArtworkID(items[std::min(index, items.size() - 1)].id);
    }
    syncSelectedArtwork();
    persistRollLayout();
    if (items.empty()) {
        setMessage(localizedText("已移除 %1，画板已清空。原图保留，可撤销。",
                                 "Removed %1. The canvas is empty. The original file is retained. You can undo this.")
                       .arg(title));
    } else {
        setMessage(localizedText("已移除 %1，其余 %2 幅作品已自动紧密补位，卷长 %3 英寸。可一次撤销。",
                                 "Removed %1 and repacked the remaining %2 artworks. Roll length: %3 in. Undo in one step.")
                       .arg(title, QString::number(items.size()), rollLengthLabel()));
    }
}

void VaskelModel::duplicateSelectedArtwork()
{
    const auto source = selectedArtwork();
    if (!source) {
        return;
    }
    // A new id and an origin of 0, 0; `append` then places the copy using the current gap.
    RollArtwork copy = *source;
    copy.id = QUuid::createUuid();
    copy.xInches = 0;
    copy.yInches = 0;
    auto appended = editedRollLayout([&](RollLayout& layout) { layout.append(copy, arrangementGap_); });
    // No value means the edit was not made, so nothing below runs.
    if (!appended) {
        return;
    }
    adoptRollEdit(std::move(*appended));
    // The copy shares the source's preview and sizing note under its new id, so it needs no
    // separate reading before export.
    auto previews = artworkPreviews_;
    if (const auto preview = previews.find(source->id); preview != previews.end()) {
        previews.insert_or_assign(copy.id, preview->second);
    }
    setArtworkPreviews(std::move(previews));
    auto descriptions = sizingDescriptions_;
    const auto note = descriptions.find(QString::fromStdString(uuidText(source->id)));
    if (note != descriptions.end()) {
        descriptions.insert_or_assign(QString::fromStdString(uuidText(copy.id)), note->second);
    }
    setSizingDescriptions(std::move(descriptions));
    setSelectedArtworkID(copy.id);
    syncSelectedArtwork();
    persistRollLayout();
}

} // namespace vaskel
