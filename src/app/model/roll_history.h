// The undo and redo history of the roll layout: the layouts an operator can step back to and
// forward to again, and whether either step is available, which follows from the lists alone.
#pragma once

#include "kit/layout/roll_layout.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vaskel {

// Undo and redo steps, oldest first. Together the two lists never hold more than maximumSteps
// layouts: recording drops the oldest undo step beyond it and empties the redo list, and a step
// back or forward only moves one layout from one list to the other.
class RollHistory {
public:
    static constexpr std::size_t maximumSteps = 80;

    const std::vector<RollLayout>& undoSteps() const { return undo_; }
    const std::vector<RollLayout>& redoSteps() const { return redo_; }
    bool undoAvailable() const { return !undo_.empty(); }
    bool redoAvailable() const { return !redo_.empty(); }

    // Records `before`, the layout an edit replaced, as the newest undo step; the redo list is
    // emptied, since its steps no longer follow from the current layout.
    void record(RollLayout before);
    // Takes the newest undo (redo) step and keeps `current` as the newest redo (undo) step in its
    // place. Nothing, and no change, when there is no such step.
    std::optional<RollLayout> undo(const RollLayout& current);
    std::optional<RollLayout> redo(const RollLayout& current);

private:
    static std::optional<RollLayout> step(std::vector<RollLayout>& from, std::vector<RollLayout>& to, const RollLayout& current);

    std::vector<RollLayout> undo_;
    std::vector<RollLayout> redo_;
};

} // namespace vaskel
