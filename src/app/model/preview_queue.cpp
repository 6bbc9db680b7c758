/*
 * Keeps waiting artworks in a map by id and their rank keys in an ordered set. The set is rebuilt
 * from the map whenever the reach's generation has moved on since the order was built.
 */
#include "app/model/preview_queue.h"

#include <utility>

namespace vaskel {

PreviewQueue::Key PreviewQueue::keyOf(const RollArtwork& artwork, const PreviewReach& reach) const
{
    // false sorts before true, so the artwork chosen to come first precedes all others whatever
    // its rank; the id breaks ties.
    return {first_ != artwork.id, reach.rank(artwork.trimRectInches()), artwork.id};
}

void PreviewQueue::push(const RollArtwork& artwork, const PreviewReach& reach)
{
    // An empty queue has no order to keep current, so it takes on the reach's present generation.
    if (waiting_.empty()) {
        generation_ = reach.generation();
    }
    if (!waiting_.emplace(artwork.id, artwork).second) {
        return;
    }
    // Ranked now only while the order is current: a stale order is rebuilt whole at the next take.
    if (generation_ == reach.generation()) {
        order_.insert(keyOf(artwork, reach));
    }
}

RollArtwork PreviewQueue::take(const PreviewReach& reach)
{
    // A stale order is discarded and every waiting artwork is ranked afresh before the first key
    // is taken.
    if (generation_ != reach.generation()) {
        order_.clear();
        for (const auto& [id, artwork] : waiting_) {
            order_.insert(keyOf(artwork, reach));
        }
        generation_ = reach.generation();
    }
    const QUuid id = std::get<QUuid>(*order_.begin());
    order_.erase(order_.begin());
    auto found = waiting_.find(id);
    RollArtwork taken = std::move(found->second);
    waiting_.erase(found);
    return taken;
}

void PreviewQueue::clear()
{
    waiting_.clear();
    order_.clear();
}

} // namespace vaskel
