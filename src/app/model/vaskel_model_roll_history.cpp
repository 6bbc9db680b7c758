/*
 * Wraps layout edits in undo history. `editedRollLayout` edits a copy, `adoptRollEdit` swaps it in
 * after recording the old layout, and `commitRollEdit` chains the two and persists. Undo and redo
 * share `stepRollHistory`, which trades the current layout for one from `RollHistory`.
 */
#include "app/model/vaskel_model.h"

#include "printcore/error_text.h"

namespace vaskel {

std::optional<RollLayout> VaskelModel::editedRollLayout(const std::function<void(RollLayout&)>& edit)
{
    if (busy_) {
        return std::nullopt;
    }
    // Closes a nudge series first, so it becomes its own undo step before this edit.
    endKeyboardNudge();
    RollLayout copy = rollLayout_;
    try {
        edit(copy);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return std::nullopt;
    }
    return copy;
}

bool VaskelModel::adoptRollEdit(RollLayout layout)
{
    // An edit that changes nothing records no undo step.
    if (layout == rollLayout_) {
        return false;
    }
    recordRollUndo();
    setRollLayout(std::move(layout));
    syncSelectedArtwork();
    return true;
}

bool VaskelModel::commitRollEdit(const std::function<void(RollLayout&)>& edit)
{
    auto edited = editedRollLayout(edit);
    if (!edited) {
        return false;
    }
    if (adoptRollEdit(std::move(*edited))) {
        persistRollLayout();
    }
    // Returns true even for an edit that changed nothing; false means busy or a thrown edit.
    return true;
}

void VaskelModel::recordRollUndo(std::optional<RollLayout> snapshot)
{
    // Without a snapshot, the current layout is recorded.
    rollHistory_.record(snapshot ? std::move(*snapshot) : rollLayout_);
    announce(Facet::roll);
}

void VaskelModel::undoRollEdit()
{
    stepRollHistory(&RollHistory::undo);
}

void VaskelModel::redoRollEdit()
{
    stepRollHistory(&RollHistory::redo);
}

void VaskelModel::stepRollHistory(std::optional<RollLayout> (RollHistory::*step)(const RollLayout&))
{
    // Undo during a series first commits the series, then undoes exactly that step.
    endKeyboardNudge();
    // The series is closed before the busy check, so even a refused undo commits it.
    if (busy_) {
        return;
    }
    auto restored = (rollHistory_.*step)(rollLayout_);
    if (!restored) {
        return;
    }
    setRollLayout(std::move(*restored));
    // The previous selection is kept only if the restored layout still holds it.
    setSelectedArtworkID(selectionAfterSwap(rollLayout_, selectedArtworkID_));
    clearColorCorrectionConfirmation();
    syncSelectedArtwork();
    announce(Facet::roll);
    persistRollLayout();
    // Started here, so that its busy flag is up before a second undo could queue another one.
    restoreRollPreviews(true);
}

} // namespace vaskel
