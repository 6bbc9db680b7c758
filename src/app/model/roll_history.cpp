/*
 * Keeps the undo and redo lists as stacks whose backs are the newest steps, and undo and redo
 * share one step routine with the lists swapped.
 */
#include "app/model/roll_history.h"

#include <utility>

namespace vaskel {

void RollHistory::record(RollLayout before)
{
    // At 80 steps the front, the oldest step, is erased before the push, so the list stays at 80.
    if (undo_.size() >= maximumSteps) {
        undo_.erase(undo_.begin());
    }
    undo_.push_back(std::move(before));
    redo_.clear();
}

std::optional<RollLayout> RollHistory::undo(const RollLayout& current)
{
    return step(undo_, redo_, current);
}

std::optional<RollLayout> RollHistory::redo(const RollLayout& current)
{
    return step(redo_, undo_, current);
}

std::optional<RollLayout> RollHistory::step(std::vector<RollLayout>& from, std::vector<RollLayout>& to,
                                            const RollLayout& current)
{
    if (from.empty()) {
        return std::nullopt;
    }
    RollLayout restored = std::move(from.back());
    from.pop_back();
    to.push_back(current);
    return restored;
}

} // namespace vaskel
