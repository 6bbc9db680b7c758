// Artworks whose previews wait to be read or reduced, taken in the order a PreviewReach ranks them
// (the one chosen to come first, if any, before all). Each artwork waits at most once. Adding and
// taking one cost a logarithm of the queue's length; after the reach's ranks
// changed (the view moved), the next take orders the queue afresh, once.
#pragma once

#include "app/model/preview_reach.h"
#include "kit/layout/roll_layout.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace vaskel {

class PreviewQueue {
public:
    explicit PreviewQueue(std::optional<QUuid> first = std::nullopt) : first_(first) {}

    // Lets `artwork` wait unless an artwork of its identity waits already.
    void push(const RollArtwork& artwork, const PreviewReach& reach);
    bool empty() const { return waiting_.empty(); }
    // Takes out the waiting artwork that comes first in the order of `reach`; the queue must not
    // be empty.
    RollArtwork take(const PreviewReach& reach);
    void clear();

private:
    using Key = std::tuple<bool, PreviewReach::Rank, QUuid>;

    Key keyOf(const RollArtwork& artwork, const PreviewReach& reach) const;

    std::optional<QUuid> first_;
    std::map<QUuid, RollArtwork> waiting_;
    std::set<Key> order_;
    std::uint64_t generation_ = 0;
};

} // namespace vaskel
