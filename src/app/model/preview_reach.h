// Which artworks the canvas is about to draw finely, so that only their previews are read at the
// canvas's density while every other artwork keeps the density the whole roll is drawn at. The
// canvas shows a part of the roll; an artwork is within reach when its trim frame meets that part
// grown by the part's own width and height on every side, what the next scrolls bring on screen.
// Finer previews of artworks the view has moved away from are kept, so that scrolling back finds
// them sharp, while together they stay under a bound of memory; beyond it, those shown least
// recently are given back first. Widget-free: the model keeps one and tells it what the canvas
// shows and which finer previews it holds.
#pragma once

#include "kit/layout/rect.h"
#include "kit/layout/roll_layout.h"

#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace vaskel {

class PreviewReach {
public:
    // The memory the finer previews beyond reach may take together.
    static constexpr std::size_t keptBytesBound = std::size_t(32) << 20;

    explicit PreviewReach(std::size_t keptBytes = keptBytesBound) : keptBound_(keptBytes) {}

    // The artworks that came within reach and those that left it, the farthest from the part now
    // shown first.
    struct Change {
        std::vector<RollArtwork> entered;
        std::vector<RollArtwork> left;
    };
    // Takes `shown`, the part of the roll the canvas shows in inches from the roll's top-left
    // corner (none while no canvas shows the roll: then nothing is within reach), and finds the
    // artworks of `layout` within reach of it. A part of the same size at another place sets the
    // direction of scrolling; a part of another size (a zoom, a resized window) keeps the last.
    // An artwork that came within reach is no longer kept (keeps()).
    Change update(const std::optional<Rect>& shown, const RollLayout& layout);

    // Whether the artwork `id` was within reach at the last update().
    bool contains(const QUuid& id) const { return within_.contains(id); }

    // How soon an artwork whose trim frame is `trim` is to be read, lowest first: those shown,
    // then those within reach ahead of the view in the direction of scrolling, then those within
    // reach behind it, then the rest; within each, by the distance from the part shown (the gaps
    // across and along the roll added), then from the roll's start, then from its left edge.
    // Without a part shown, only the place on the roll counts.
    using Rank = std::tuple<bool, bool, bool, double, double, double>;
    Rank rank(const Rect& trim) const;
    // Changes whenever rank() may give other answers than before.
    std::uint64_t generation() const { return generation_; }

    // Keeps the finer preview of `bytes` of the artwork `id`, beyond reach, as the one shown most
    // recently (replacing what was kept for it). Returns the artworks whose finer previews no
    // longer fit under the bound, least recently shown first: they are kept no more and are to
    // be given back.
    std::vector<QUuid> keep(const QUuid& id, std::size_t bytes);
    // Stops keeping the finer preview of `id`, which was given back or replaced.
    void forget(const QUuid& id);
    bool keeps(const QUuid& id) const { return kept_.contains(id); }
    // The memory of the finer previews kept.
    std::size_t keptBytes() const { return keptBytes_; }

private:
    struct Kept {
        QUuid id;
        std::size_t bytes = 0;
    };

    std::size_t keptBound_;
    std::optional<Rect> shown_;
    // The direction the view last moved in along each axis: -1, 0 or 1.
    int acrossDirection_ = 0;
    int alongDirection_ = 0;
    std::uint64_t generation_ = 0;
    std::map<QUuid, RollArtwork> within_;
    // Least recently shown first.
    std::list<Kept> recency_;
    std::map<QUuid, std::list<Kept>::iterator> kept_;
    std::size_t keptBytes_ = 0;
};

} // namespace vaskel
