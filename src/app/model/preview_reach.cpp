/*
 * Tracks the part of the roll on screen, the artworks within reach of it, and a byte-bounded,
 * recency-ordered set of finer previews kept beyond reach. update() records the view and the
 * scrolling direction, advances the generation that PreviewQueue watches, and reports entries and
 * exits; rank() orders reading; keep() evicts least recently shown first.
 */
#include "app/model/preview_reach.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace vaskel {
namespace {

bool overlap(const Rect& a, const Rect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

int sign(double value)
{
    return (value > 0) - (value < 0);
}

// How far `trim` lies from `shown`: the gaps across and along the roll added.
double distance(const Rect& trim, const Rect& shown)
{
    // For example, a trim spanning x 0–2 against a part shown at x 5–8 gives an across gap of 3;
    // overlapping spans give 0.
    return std::max({0.0, shown.minX() - trim.maxX(), trim.minX() - shown.maxX()})
        + std::max({0.0, shown.minY() - trim.maxY(), trim.minY() - shown.maxY()});
}

// The part shown grown by its own size on every side.
Rect reachOf(const Rect& shown)
{
    // A 4×2 part at (10, 5) reaches from (6, 3) over 12×6.
    return {shown.x - shown.width, shown.y - shown.height, 3 * shown.width, 3 * shown.height};
}

} // namespace

PreviewReach::Change PreviewReach::update(const std::optional<Rect>& shown, const RollLayout& layout)
{
    if (shown != shown_) {
        // Direction changes only when the size is unchanged; a zoom, a resize, or starting or
        // stopping to show keeps the last direction.
        if (shown && shown_ && shown->width == shown_->width && shown->height == shown_->height) {
            acrossDirection_ = sign(shown->x - shown_->x);
            alongDirection_ = sign(shown->y - shown_->y);
        }
        shown_ = shown;
        ++generation_;
    }
    std::map<QUuid, RollArtwork> within;
    if (shown_) {
        const Rect reach = reachOf(*shown_);
        for (const RollArtwork& artwork : layout.items) {
            if (overlap(artwork.trimRectInches(), reach)) {
                within.emplace(artwork.id, artwork);
            }
        }
    }
    Change change;
    for (const auto& [id, artwork] : within) {
        if (!within_.contains(id)) {
            // Coming within reach ends an artwork's kept entry, so the byte bound counts only
            // previews beyond reach.
            forget(id);
            change.entered.push_back(artwork);
        }
    }
    for (auto& [id, artwork] : within_) {
        if (!within.contains(id)) {
            change.left.push_back(std::move(artwork));
        }
    }
    within_ = std::move(within);
    if (shown_) {
        // greater<> on the distance puts the farthest first; the stable sort keeps id order among
        // equal distances.
        std::ranges::stable_sort(change.left, std::greater<>(),
                                 [this](const RollArtwork& artwork) { return distance(artwork.trimRectInches(), *shown_); });
    }
    return change;
}

PreviewReach::Rank PreviewReach::rank(const Rect& trim) const
{
    if (!shown_) {
        // With all flags false, only the position orders: the roll start (y) first, then the left
        // edge (x).
        return {false, false, false, 0, trim.y, trim.x};
    }
    const Rect& shown = *shown_;
    const bool hidden = !overlap(trim, shown);
    const bool beyond = !overlap(trim, reachOf(shown));
    const bool ahead = (acrossDirection_ > 0 && trim.maxX() > shown.maxX()) || (acrossDirection_ < 0 && trim.minX() < shown.minX())
        || (alongDirection_ > 0 && trim.maxY() > shown.maxY()) || (alongDirection_ < 0 && trim.minY() < shown.minY());
    const bool moving = acrossDirection_ != 0 || alongDirection_ != 0;
    // The third flag marks an artwork within reach but hidden behind a moving view, placing it
    // after the artworks ahead.
    return {hidden, beyond, hidden && !beyond && moving && !ahead, distance(trim, shown), trim.y, trim.x};
}

std::vector<QUuid> PreviewReach::keep(const QUuid& id, std::size_t bytes)
{
    forget(id);
    kept_.emplace(id, recency_.insert(recency_.end(), Kept{id, bytes}));
    keptBytes_ += bytes;
    std::vector<QUuid> givenBack;
    // Evicts from the front, which can include the entry just kept when it alone exceeds the
    // bound.
    while (keptBytes_ > keptBound_) {
        givenBack.push_back(recency_.front().id);
        forget(recency_.front().id);
    }
    return givenBack;
}

void PreviewReach::forget(const QUuid& id)
{
    const auto found = kept_.find(id);
    if (found == kept_.end()) {
        return;
    }
    keptBytes_ -= found->second->bytes;
    recency_.erase(found->second);
    kept_.erase(found);
}

} // namespace vaskel
