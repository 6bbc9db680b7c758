/*
 * Searches for a short roll layout in which artworks may be given a quarter turn, using a beam
 * search over several placement orders. optimizeArrangement first takes the plain autoArrange
 * result. It then runs rotatingArrangements for each order from optimizedPackingOrders and each of
 * two rankings. Each step of that search places one artwork at a vacancy in its kept or turned
 * shape and keeps only the best few partial states. prefersOptimized weighs every finished
 * arrangement against the best so far. The winner replaces the items only after it passes
 * validation and the spacing check.
 */
#include "kit/layout/roll_layout.h"

#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace vaskel {
namespace {

// Used both for the squareness test and in prefersOptimized, where lengths closer than this margin
// count as equal.
constexpr double tolerance = rollInchTolerance;

// One way an artwork may enter the beam: as it stands or turned. The artwork copy is scratch space
// for validating it at a found position.
struct PackingCandidate {
    RollArtwork artwork;
    // The trim frame size that vacancy searches with and that the occupied boxes record. It is
    // taken once from trimRectInches so every step can reuse it.
    double trimWidth = 0;
    double trimHeight = 0;
};

struct BeamPlacement {
    double x = 0;
    double y = 0;
    bool turned = false;
};

// A partial arrangement of the beam search. Every state of one step has placed the same artworks
// and differs from the others only in where they went and which were turned, so that is all it
// holds; the artworks are rebuilt from it once the search ends.
struct RotatingPackingState {
    // Indexed like the layout's items; meaningful for the artworks placed so far.
    std::vector<BeamPlacement> placements;
    // Trim boxes of the artworks placed so far. vacancy searches them and insert adds each new
    // one.
    std::vector<RollLayout::PackingBox> occupied;
    // Bottom edge of the arrangement: the largest y plus trim height seen so far.
    double length = 0;
    // Sums of the placed positions, used only as ranking keys.
    double sumY = 0;
    double sumX = 0;
    std::size_t turns = 0;
};

// A state of the next step, described by its parent and the one placement it adds, so the states
// that fall out of the beam are never built.
struct StateExtension {
    std::size_t parent = 0;
    BeamPlacement placement;
    double length = 0;
    double sumY = 0;
    double sumX = 0;
    std::size_t turns = 0;
};

// -1, 0 or 1, exactly.
template <typename T>
int compareExactly(const T& a, const T& b)
{
    // Plain less-than with no tolerance, so the ranking stays a strict weak order that stable_sort
    // can rely on.
    return a < b ? -1 : b < a ? 1 : 0;
}

// Orders extensions best first. It compares the three keys, then fewer turns, then the parents'
// earlier placements in packing order, then the new placement by y, x and final quarter turns.
// Ties are therefore settled by position wherever positions differ.
class StateRanking {
public:
    StateRanking(const std::vector<RotatingPackingState>& beam, const RollLayout::PackingOrder& order, std::size_t step,
                 const std::vector<RollArtwork>& items, bool preferLowPlacement)
        : beam_(beam), order_(order), step_(step), items_(items), preferLowPlacement_(preferLowPlacement)
    {
    }

    bool operator()(const StateExtension& a, const StateExtension& b) const
    {
        if (const int order = compareExactly(keys(a), keys(b))) {
            return order < 0;
        }
        if (a.turns != b.turns) {
            return a.turns < b.turns;
        }
        // Artworks placed before this step sit alike in two extensions of the same parent.
        if (a.parent != b.parent) {
            const std::vector<BeamPlacement>& placementsA = beam_[a.parent].placements;
            const std::vector<BeamPlacement>& placementsB = beam_[b.parent].placements;
            // Only artworks placed before this step have meaningful entries, so the loop stops at
            // step.
            for (std::size_t s = 0; s < step_; ++s) {
                const std::size_t index = order_[s];
                if (const int order = compare(index, placementsA[index], placementsB[index])) {
                    return order < 0;
                }
            }
        }
        return compare(order_[step_], a.placement, b.placement) < 0;
    }

private:
    std::tuple<double, double, double> keys(const StateExtension& state) const
    {
        // With preferLowPlacement, the total of y positions leads and roll length breaks ties;
        // otherwise length leads. Both end with the sum of x.
        return preferLowPlacement_ ? std::tuple(state.sumY, state.length, state.sumX)
                                   : std::tuple(state.length, state.sumY, state.sumX);
    }

    int compare(std::size_t index, const BeamPlacement& a, const BeamPlacement& b) const
    {
        if (const int order = compareExactly(a.y, b.y)) {
            return order;
        }
        if (const int order = compareExactly(a.x, b.x)) {
            return order;
        }
        return compareExactly(quarterTurns(index, a), quarterTurns(index, b));
    }

    std::int64_t quarterTurns(std::size_t index, const BeamPlacement& placement) const
    {
        const std::int64_t turns = items_[index].rotationQuarterTurns;
        // XOR with 1 flips the low bit, matching turnedCopy: 0 becomes 1 and 3 becomes 2.
        return placement.turned ? turns ^ 1 : turns;
    }

    const std::vector<RotatingPackingState>& beam_;
    const RollLayout::PackingOrder& order_;
    std::size_t step_;
    const std::vector<RollArtwork>& items_;
    bool preferLowPlacement_;
};

// The turned copy: the printed size stays, the axes swap (0 ↔ 1, 2 ↔ 3).
RollArtwork turnedCopy(const RollArtwork& artwork)
{
    RollArtwork turned = artwork;
    turned.widthInches = artwork.heightInches();
    turned.rotationQuarterTurns = artwork.rotationQuarterTurns ^ 1;
    return turned;
}

PackingCandidate packingCandidate(const RollArtwork& artwork)
{
    const Rect frame = artwork.trimRectInches();
    return {artwork, frame.width, frame.height};
}

std::size_t beamWidthFor(std::size_t artworkCount)
{
    // Narrower beams for longer lists bound the work. For example, 30 artworks keep 6 states per
    // step, 75 keep 2 and 120 keep 1.
    return artworkCount <= 50 ? 6 : artworkCount <= 100 ? 2 : 1;
}

} // namespace

std::vector<RollLayout::PackingOrder> RollLayout::optimizedPackingOrders() const
{
    std::vector<PackingOrder> orders = packingOrders();
    // Builds an order sorted by the given side, largest first. It is appended unless packingOrders
    // already produced the same sequence.
    const auto add = [&](const auto& side) {
        PackingOrder order(items.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::vector<double> keys;
        keys.reserve(items.size());
        for (const RollArtwork& artwork : items) {
            const Rect frame = artwork.trimRectInches();
            keys.push_back(side(frame.width, frame.height));
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // Equal keys fall back to the item index, so two artworks of equal side at indices 4
            // and 2 go 2 then 4.
            return keys[a] != keys[b] ? keys[b] < keys[a] : a < b;
        });
        if (std::find(orders.begin(), orders.end(), order) == orders.end()) {
            orders.push_back(std::move(order));
        }
    };
    // Longest side first, then shortest side first, giving up to two extra orders.
    add([](double width, double height) { return std::max(width, height); });
    add([](double width, double height) { return std::min(width, height); });
    return orders;
}

std::vector<RollLayout::Arrangement> RollLayout::rotatingArrangements(const PackingOrder& order, double gap,
                                                                      std::size_t beamWidth, bool preferLowPlacement,
                                                                      std::stop_token stop) const
{
    // An artwork not yet placed is the same in every state, so its two candidates are too.
    std::vector<PackingCandidate> kept;
    std::vector<std::optional<PackingCandidate>> turned;
    kept.reserve(items.size());
    turned.reserve(items.size());
    for (const RollArtwork& artwork : items) {
        kept.push_back(packingCandidate(artwork));
        std::optional<PackingCandidate>& candidate = turned.emplace_back();
        // A square artwork turned would only repeat its kept shape, so it gets no turned
        // candidate. Neither does one whose turned size fails at this roll width.
        if (std::abs(artwork.widthInches - artwork.heightInches()) > tolerance) {
            const RollArtwork copy = turnedCopy(artwork);
            if (!copy.sizeValidationError(widthInches)) {
                candidate = packingCandidate(copy);
            }
        }
    }

    // The search starts from one empty state. Its placements are sized for every item so that
    // indexing by item works from the start.
    std::vector<RotatingPackingState> beam(1);
    beam.front().placements.resize(items.size());
    for (std::size_t step = 0; step < order.size(); ++step) {
        throwIfCancelled(stop);
        const std::size_t index = order[step];
        // Slot 0 is the kept shape and slot 1 the turned one or null. Pointers let the scratch
        // artwork be written in place.
        PackingCandidate* const candidates[] = {&kept.at(index), turned.at(index) ? &*turned[index] : nullptr};
        std::vector<StateExtension> extensions;
        for (std::size_t parent = 0; parent < beam.size(); ++parent) {
            const RotatingPackingState& state = beam[parent];
            for (PackingCandidate* candidate : candidates) {
                if (!candidate) {
                    continue;
                }
                // Each parent has its own occupied boxes, so the same candidate may land at a
                // different spot for each parent.
                const auto position = vacancy(candidate->trimWidth, candidate->trimHeight, state.occupied, gap, widthInches);
                if (!position) {
                    continue;
                }
                // The shared scratch copy is overwritten for every parent. Only the numbers copied
                // into the extension survive.
                candidate->artwork.xInches = position->x;
                candidate->artwork.yInches = position->y;
                if (candidate->artwork.validationError(widthInches)) {
                    continue;
                }
                // Decided by address, since the turned slot holds the only other pointer.
                const bool isTurned = candidate != candidates[0];
                extensions.push_back({
                    .parent = parent,
                    .placement = {position->x, position->y, isTurned},
                    .length = std::max(state.length, position->y + candidate->trimHeight),
                    .sumY = state.sumY + position->y,
                    .sumX = state.sumX + position->x,
                    .turns = state.turns + (isTurned ? 1 : 0),
                });
            }
        }
        std::stable_sort(extensions.begin(), extensions.end(),
                         StateRanking(beam, order, step, items, preferLowPlacement));
        // Extensions beyond the beam width are dropped here, before any state is built from them.
        extensions.resize(std::min(extensions.size(), beamWidth));

        // Counting children lets the last extension of each parent take that parent's state by
        // move while the others copy it. Nothing reads the moved-from parent afterwards, because
        // the old beam is replaced below.
        std::vector<std::size_t> children(beam.size());
        for (const StateExtension& extension : extensions) {
            ++children[extension.parent];
        }
        std::vector<RotatingPackingState> next;
        next.reserve(extensions.size());
        for (const StateExtension& extension : extensions) {
            RotatingPackingState& parent = beam[extension.parent];
            RotatingPackingState& state = --children[extension.parent] == 0 ? next.emplace_back(std::move(parent))
                                                                            : next.emplace_back(parent);
            state.placements[index] = extension.placement;
            // turned[index] is engaged whenever placement.turned is set, since turned extensions
            // come only from that candidate.
            const PackingCandidate& candidate = extension.placement.turned ? *turned[index] : kept[index];
            insert({index, extension.placement.x, extension.placement.y, candidate.trimWidth, candidate.trimHeight},
                   state.occupied);
            state.length = extension.length;
            state.sumY = extension.sumY;
            state.sumX = extension.sumX;
            state.turns = extension.turns;
        }
        // The beam is empty when no parent had room for this artwork in either shape. The order
        // then yields no arrangement at all.
        beam = std::move(next);
        if (beam.empty()) {
            return {};
        }
    }

    std::vector<Arrangement> arrangements;
    for (const RotatingPackingState& state : beam) {
        // Each surviving state is rebuilt from the original items, turning the marked ones and
        // setting every position.
        Arrangement arranged = items;
        for (const std::size_t index : order) {
            const BeamPlacement& placement = state.placements[index];
            RollArtwork& artwork = arranged[index];
            if (placement.turned) {
                artwork = turnedCopy(artwork);
            }
            artwork.xInches = placement.x;
            artwork.yInches = placement.y;
        }
        // Arrangements that fail the spacing check at this gap are left out.
        if (hasSpacing(arranged, gap)) {
            arrangements.push_back(std::move(arranged));
        }
    }
    return arrangements;
}

bool RollLayout::prefersOptimized(const Arrangement& candidate, const Arrangement& current, const Arrangement& original)
{
    const double candidateLength = RollLayout::lengthInches(candidate);
    const double currentLength = RollLayout::lengthInches(current);
    // A longer candidate never wins, even when the difference lies within the tolerance.
    if (candidateLength > currentLength) {
        return false;
    }
    // For example, against a current length of 40, a candidate of 39 wins outright if 1 exceeds
    // the tolerance. A candidate of exactly 40 falls through to the tie-breaks.
    if (candidateLength < currentLength - tolerance) {
        return true;
    }
    // Counts the items whose quarter turns differ from the original layout. Among near-equal
    // lengths, the arrangement that turns fewer artworks is kept.
    const auto changedTurns = [&](const Arrangement& arrangement) {
        std::size_t changed = 0;
        for (std::size_t i = 0; i < arrangement.size(); ++i) {
            changed += arrangement[i].rotationQuarterTurns != original.at(i).rotationQuarterTurns ? 1 : 0;
        }
        return changed;
    };
    const std::size_t candidateChanges = changedTurns(candidate);
    const std::size_t currentChanges = changedTurns(current);
    if (candidateChanges != currentChanges) {
        return candidateChanges < currentChanges;
    }
    return isMoreCompact(candidate, current);
}

void RollLayout::optimizeArrangement(bool allowQuarterTurns, double gapInches, std::stop_token stop)
{
    // Working on a copy leaves this layout untouched if autoArrange throws.
    RollLayout arranged = *this;
    arranged.autoArrange(gapInches, stop);
    if (!allowQuarterTurns || items.empty()) {
        *this = std::move(arranged);
        return;
    }

    // The rotation-free result is the baseline that every rotating arrangement must beat.
    Arrangement best = std::move(arranged.items);
    const std::size_t beamWidth = beamWidthFor(items.size());
    for (const PackingOrder& order : optimizedPackingOrders()) {
        // Each order is searched under both rankings, since the two can keep different states in
        // the beam.
        for (const bool preferLowPlacement : {false, true}) {
            for (Arrangement& candidate : rotatingArrangements(order, gapInches, beamWidth, preferLowPlacement, stop)) {
                // items still holds the layout as it was, and serves as the reference for counting
                // changed turns.
                if (prefersOptimized(candidate, best, items)) {
                    best = std::move(candidate);
                }
            }
        }
    }

    // The winner is checked again here. items is replaced only when every artwork validates and
    // spacing holds; otherwise the thrown error leaves the canvas as it was.
    const bool valid = std::none_of(best.begin(), best.end(), [&](const RollArtwork& artwork) {
        return artwork.validationError(widthInches).has_value();
    });
    if (!valid || !hasSpacing(best, gapInches)) {
        throw VaskelError::invalid(localizedText("无法用有效的有限坐标完成紧密排版；未更改画板。",
                                                 "Cannot pack the layout at valid finite coordinates. The canvas was not changed."));
    }
    items = std::move(best);
}

} // namespace vaskel
