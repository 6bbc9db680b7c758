#include "app/model/vaskel_model.h"

#include "printcore/error_text.h"

namespace vaskel {
namespace {

constexpr std::size_t maximumRollUndoSteps = 80;

} // namespace

std::optional<RollLayout> VaskelModel::editedRollLayout(const std::function<void(RollLayout&)>& edit)
{
    if (busy_) {
        return std::nullopt;
    }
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
    return true;
}

void VaskelModel::recordRollUndo(std::optional<RollLayout> snapshot)
{
    if (rollUndo_.size() >= maximumRollUndoSteps) {
        rollUndo_.erase(rollUndo_.begin());
    }
    rollUndo_.push_back(snapshot ? std::move(*snapshot) : rollLayout_);
    rollRedo_.clear();
    setRollUndoAvailable(true);
    setRollRedoAvailable(false);
}

void VaskelModel::undoRollEdit()
{
    swapRollLayout(rollUndo_, rollRedo_);
}

void VaskelModel::redoRollEdit()
{
    swapRollLayout(rollRedo_, rollUndo_);
}

void VaskelModel::swapRollLayout(std::vector<RollLayout>& from, std::vector<RollLayout>& to)
{
    // Undo during a series first commits the series, then undoes exactly that step.
    endKeyboardNudge();
    if (busy_ || from.empty()) {
        return;
    }
    RollLayout restored = std::move(from.back());
    from.pop_back();
    to.push_back(rollLayout_);
    setRollLayout(std::move(restored));
    setSelectedArtworkID(selectionAfterSwap(rollLayout_, selectedArtworkID_));
    clearColorCorrectionConfirmation();
    syncSelectedArtwork();
    setRollUndoAvailable(!rollUndo_.empty());
    setRollRedoAvailable(!rollRedo_.empty());
    persistRollLayout();
    // Started here, so that its busy flag is up before a second undo could queue another one.
    restoreRollPreviews(true);
}

} // namespace vaskel
