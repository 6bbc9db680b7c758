/*
 * Finds compact placements for the artworks' trim frames on the roll. vacancy computes the lowest,
 * then leftmost, free spot for one frame: it gathers candidate x values from the roll's edges and
 * the existing boxes. ColumnWalks then pushes the frame down each candidate's column, past the
 * boxes in box order, until it fits. compactArrangement places the artworks one by one through
 * vacancy, keeping the occupied boxes sorted with insert. autoArrange keeps whichever of the
 * shelf, current and packed arrangements isMoreCompact ranks best.
 */
#include "kit/layout/roll_layout.h"

#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <set>

namespace vaskel {
namespace {

constexpr double tolerance = rollInchTolerance;

// Box order is y, then x, then index. It is a strict total order for distinct indices, so sorting
// and insertion are deterministic.
bool precedes(const RollLayout::PackingBox& a, const RollLayout::PackingBox& b)
{
    if (a.y != b.y) {
        return a.y < b.y;
    }
    if (a.x != b.x) {
        return a.x < b.x;
    }
    return a.index < b.index;
}

// The column walks of all candidate x values at once. The walk depends on x only through which
// boxes are in the column, and a box is in the column of a contiguous range of the ascending
// candidates (x < right and left < x + w are both monotone in x). So neighbouring candidates whose
// walks are in the same state share one run, each box updates the runs of its range, and every
// candidate still ends exactly where its own walk would.
class ColumnWalks {
public:
    ColumnWalks(const std::vector<double>& candidates, double width, double height, double gap)
        : candidates_(candidates), width_(width), height_(height), gap_(gap)
    {
        // At first a single run covers every candidate, because all walks start at y = 0.
        runs_.reserve(candidates.size());
        runs_.push_back(Run{});
    }

    // One step of every walk whose column holds `box`; the boxes come in box order.
    void pass(const RollLayout::PackingBox& box)
    {
        // The column is widened by the gap on each side and narrowed by the tolerance, so a frame
        // near the box counts only when it comes closer than the gap.
        const double columnRight = ((box.x + box.width) + gap_) - tolerance;
        const double columnLeft = (box.x - gap_) + tolerance;
        // Both predicates are monotone over the sorted candidates. Example: candidates 0, 10, 20,
        // 40, frame width 10, gap 0 and a box from 15 to 25: candidates 10 and 20 are in the
        // column, 0 and 40 are not.
        const auto begin = std::partition_point(candidates_.begin(), candidates_.end(),
                                                [&](double x) { return !(columnLeft < x + width_); });
        const auto end = std::partition_point(begin, candidates_.end(), [&](double x) { return x < columnRight; });
        if (begin == end) {
            return;
        }
        const std::size_t first = split(std::size_t(begin - candidates_.begin()));
        const std::size_t last = split(std::size_t(end - candidates_.begin()));

        const double fitBefore = box.y + tolerance;
        const double top = (box.y + box.height) + gap_;
        for (std::size_t r = first; r < last; ++r) {
            Run& run = runs_[r];
            if (run.walk != Walk::walking) {
                continue;
            }
            // Boxes arrive in y order, so once the frame plus its gap ends before this box starts,
            // no later box can push it and the walk is final.
            if ((run.y + height_) + gap_ <= fitBefore) {
                run.walk = Walk::fitted;
            } else if (!std::isfinite(top)) {
                // A box whose far edge is not finite makes every still-walking run in its column
                // fail.
                run = {run.first, 0, Walk::failed};
            } else if (run.y < top - tolerance && (box.y - gap_) + tolerance < run.y + height_) {
                run.y = top;
            }
        }
        // Only runs from one before first to one after last can have changed, so merging
        // neighbours of equal state is limited to that window. unique keeps the earliest run,
        // whose first candidate is where the merged run starts.
        const auto window = runs_.begin() + std::ptrdiff_t(first > 0 ? first - 1 : 0);
        const auto windowEnd = runs_.begin() + std::ptrdiff_t(std::min(last + 1, runs_.size()));
        runs_.erase(std::unique(window, windowEnd, sameState), windowEnd);
    }

    bool walking() const
    {
        // vacancy stops passing boxes once no walk is still moving.
        return std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return run.walk == Walk::walking; });
    }

    // The first candidate with a position, replaced only by one lower by more than the tolerance.
    std::optional<Point> lowestLeftmost() const
    {
        // Runs come in ascending x, so among positions that are equal within the tolerance the
        // leftmost one is kept.
        std::optional<Point> kept;
        for (const Run& run : runs_) {
            if (run.walk == Walk::failed || !std::isfinite(run.y) || !std::isfinite(run.y + height_)) {
                continue;
            }
            if (!kept || run.y < kept->y - tolerance) {
                kept = Point{candidates_[run.first], run.y};
            }
        }
        return kept;
    }

private:
    enum class Walk : unsigned char { walking, fitted, failed };
    // The walks of the candidates from `first` up to the next run's first.
    struct Run {
        std::size_t first = 0;
        double y = 0;
        Walk walk = Walk::walking;
    };

    static bool sameState(const Run& a, const Run& b)
    {
        // Failed runs merge whatever their y; all other runs also need an equal y.
        return a.walk == b.walk && (a.walk == Walk::failed || a.y == b.y);
    }

    // The run that begins at candidate `position`, cutting the run around it in two if needed.
    std::size_t split(std::size_t position)
    {
        // The end of the candidates maps to one past the last run, the exclusive end of a range.
        if (position == candidates_.size()) {
            return runs_.size();
        }
        // runs_ always starts with a run at candidate 0, so the run before the upper bound exists
        // and contains position.
        const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                            [](std::size_t value, const Run& run) { return value < run.first; });
        const auto run = std::prev(after);
        if (run->first == position) {
            return std::size_t(run - runs_.begin());
        }
        // The new run copies the state of the run it was cut from, so splitting changes no walk.
        const Run tail{position, run->y, run->walk};
        const auto inserted = runs_.insert(after, tail);
        return std::size_t(inserted - runs_.begin());
    }

    const std::vector<double>& candidates_;
    double width_;
    double height_;
    double gap_;
    std::vector<Run> runs_;
};

// −1 when a is smaller than b by more than the tolerance, 1 when larger, else 0.
int compareWithinTolerance(double a, double b)
{
    if (a < b - tolerance) {
        return -1;
    }
    if (b + tolerance < a) {
        return 1;
    }
    return 0;
}

} // namespace

std::optional<Point> RollLayout::vacancy(double width, double height, const std::vector<PackingBox>& occupied,
                                         double gap, double rollWidth)
{
    // A frame with a non-finite or non-positive side, or one wider than the roll by more than the
    // tolerance, has no place.
    if (!(std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0 && width <= rollWidth + tolerance)) {
        return std::nullopt;
    }
    // The rightmost x a frame can take; it is 0 when the frame is wider than the roll within the
    // tolerance.
    const double maxX = std::max(rollWidth - width, 0.0);

    std::vector<double> candidates{0.0, maxX};
    candidates.reserve(2 * occupied.size() + 2);
    const auto offer = [&](double x) {
        if (std::isfinite(x) && x >= -tolerance && x <= maxX + tolerance) {
            // Clamped so that no position is ever −0 or a hair outside the roll.
            candidates.push_back(x <= 0 ? 0.0 : std::min(x, maxX));
        }
    };
    // These are the only x values tried. Example: roll 60, frame width 20 (maxX 40), gap 1 and a
    // box at x 0 with width 15: 16 is offered, while −21 lies outside and is dropped.
    for (const PackingBox& box : occupied) {
        offer((box.x + box.width) + gap);
        offer((box.x - width) - gap);
    }
    // Sorted and deduplicated, as ColumnWalks needs for its partition points and runs.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    ColumnWalks walks(candidates, width, height, gap);
    for (const PackingBox& box : occupied) {
        if (!walks.walking()) {
            break;
        }
        walks.pass(box);
    }
    return walks.lowestLeftmost();
}

void RollLayout::insert(const PackingBox& box, std::vector<PackingBox>& boxes)
{
    // lower_bound on the same order keeps the vector sorted, so vacancy's precondition holds after
    // each placement.
    boxes.insert(std::lower_bound(boxes.begin(), boxes.end(), box, precedes), box);
}

std::vector<RollLayout::PackingBox> RollLayout::sortedBoxes(const std::vector<RollArtwork>& artworks)
{
    std::vector<PackingBox> boxes;
    boxes.reserve(artworks.size());
    for (std::size_t i = 0; i < artworks.size(); ++i) {
        const Rect frame = artworks[i].trimRectInches();
        boxes.push_back({i, frame.x, frame.y, frame.width, frame.height});
    }
    std::stable_sort(boxes.begin(), boxes.end(), precedes);
    return boxes;
}

bool RollLayout::hasSpacing(const std::vector<RollArtwork>& artworks, double gap)
{
    std::vector<Rect> frames;
    frames.reserve(artworks.size());
    for (const RollArtwork& artwork : artworks) {
        frames.push_back(artwork.trimRectInches());
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Rect& a = frames[i];
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            const Rect& b = frames[j];
            // Each frame is inflated by the gap and compared pairwise, so with gap 0 this is the
            // tolerance-shrunk overlap test; the cost grows quadratically with the number of
            // artworks.
            if (a.minX() < (b.maxX() + gap) - tolerance && (b.minX() - gap) + tolerance < a.maxX()
                && a.minY() < (b.maxY() + gap) - tolerance && (b.minY() - gap) + tolerance < a.maxY()) {
                return false;
            }
        }
    }
    return true;
}

std::optional<RollLayout::Arrangement> RollLayout::shelfArrangement(double gap) const
{
    Arrangement arranged = items;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (RollArtwork& artwork : arranged) {
        const Rect frame = artwork.trimRectInches();
        // The x > 0 test keeps at least one artwork per row, so a frame too wide for the roll is
        // placed and then rejected by validation instead of opening empty rows.
        if (x > 0 && widthInches + tolerance < x + frame.width) {
            // Example: roll 60, frame widths 30, 25 and 10, gap 1: x runs 0, 31, 57, and since 57
            // + 10 > 60, a new row starts at the tallest height so far plus 1.
            y = (gap + rowHeight) + y;
            x = 0;
            rowHeight = 0;
        }
        artwork.xInches = x;
        artwork.yInches = y;
        if (artwork.validationError(widthInches)) {
            return std::nullopt;
        }
        x = (gap + frame.width) + x;
        rowHeight = std::max(rowHeight, frame.height);
    }
    if (!hasSpacing(arranged, gap)) {
        return std::nullopt;
    }
    return arranged;
}

std::vector<RollLayout::PackingOrder> RollLayout::packingOrders() const
{
    struct Keys {
        double width;
        double height;
        double logArea;
    };
    std::vector<Keys> keys;
    keys.reserve(items.size());
    for (const RollArtwork& artwork : items) {
        const Rect frame = artwork.trimRectInches();
        // The sum of logs orders artworks as their area does, as a sum instead of a product.
        keys.push_back({frame.width, frame.height, std::log(frame.width) + std::log(frame.height)});
    }
    PackingOrder identity(items.size());
    std::iota(identity.begin(), identity.end(), std::size_t(0));

    std::vector<PackingOrder> orders{identity};
    const auto add = [&](double Keys::*primary, bool descending, double Keys::*secondary) {
        PackingOrder order = identity;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const Keys& ka = keys[a];
            const Keys& kb = keys[b];
            // The primary key sorts in either direction, the secondary key always descending, and
            // the original index settles ties.
            if (ka.*primary != kb.*primary) {
                return descending ? kb.*primary < ka.*primary : ka.*primary < kb.*primary;
            }
            if (ka.*secondary != kb.*secondary) {
                return kb.*secondary < ka.*secondary;
            }
            return a < b;
        });
        // An order equal to one already listed is dropped, so at most six remain.
        if (std::find(orders.begin(), orders.end(), order) == orders.end()) {
            orders.push_back(std::move(order));
        }
    };
    add(&Keys::height, true, &Keys::width);
    add(&Keys::width, true, &Keys::height);
    add(&Keys::logArea, true, &Keys::height);
    add(&Keys::height, false, &Keys::width);
    add(&Keys::logArea, false, &Keys::width);
    return orders;
}

std::optional<RollLayout::Arrangement> RollLayout::compactArrangement(const PackingOrder& order, double gap,
                                                                      std::stop_token stop) const
{
    Arrangement arranged = items;
    std::vector<PackingBox> occupied;
    occupied.reserve(order.size());
    for (const std::size_t i : order) {
        throwIfCancelled(stop);
        RollArtwork& artwork = arranged.at(i);
        const Rect frame = artwork.trimRectInches();
        // occupied holds only the artworks already placed in this order; the old positions of the
        // others are ignored.
        const auto position = vacancy(frame.width, frame.height, occupied, gap, widthInches);
        if (!position) {
            return std::nullopt;
        }
        artwork.xInches = position->x;
        artwork.yInches = position->y;
        // An artwork that fails its own check at the found position drops the whole arrangement.
        if (artwork.validationError(widthInches)) {
            return std::nullopt;
        }
        insert({i, position->x, position->y, frame.width, frame.height}, occupied);
    }
    if (!hasSpacing(arranged, gap)) {
        return std::nullopt;
    }
    return arranged;
}

bool RollLayout::isMoreCompact(const Arrangement& a, const Arrangement& than)
{
    const Arrangement& b = than;
    const double lengthA = RollLayout::lengthInches(a);
    const double lengthB = RollLayout::lengthInches(b);
    // Lengths compare exactly; only the sums and the per-artwork coordinates use the tolerance.
    if (lengthA != lengthB) {
        return lengthA < lengthB;
    }
    const auto sum = [](const Arrangement& arrangement, double RollArtwork::*field) {
        double total = 0;
        for (const RollArtwork& artwork : arrangement) {
            total += artwork.*field;
        }
        return total;
    };
    for (const auto field : {&RollArtwork::yInches, &RollArtwork::xInches}) {
        if (const int order = compareWithinTolerance(sum(a, field), sum(b, field))) {
            return order < 0;
        }
    }
    // The per-artwork comparison walks item order, y before x. Example: with equal lengths and
    // sums within the tolerance, a first artwork at y 0 against y 2 makes the first arrangement
    // more compact.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        for (const auto field : {&RollArtwork::yInches, &RollArtwork::xInches}) {
            if (const int order = compareWithinTolerance(a[i].*field, b[i].*field)) {
                return order < 0;
            }
        }
    }
    return false;
}

void RollLayout::autoArrange(double gapInches, std::stop_token stop)
{
    throwIfCancelled(stop);
    validateGap(gapInches);
    throwIfInvalid(versionValidationError());
    throwIfInvalid(widthValidationError());
    if (hasDuplicateIds()) {
        throw VaskelError::invalid(duplicateIdsMessage());
    }
    for (const RollArtwork& artwork : items) {
        // Only sizes are checked here, because the positions are about to be replaced.
        throwIfInvalid(artwork.sizeValidationError(widthInches));
    }
    if (items.empty()) {
        return;
    }

    // Earlier candidates win ties: shelf, then the current arrangement, then the packings.
    std::optional<Arrangement> kept;
    const auto consider = [&](std::optional<Arrangement> candidate) {
        if (candidate && (!kept || isMoreCompact(*candidate, *kept))) {
            kept = std::move(candidate);
        }
    };
    consider(shelfArrangement(gapInches));
    // The current positions compete only when the whole layout validates and already keeps the
    // gap.
    if (!structureValidationError() && hasSpacing(items, gapInches)) {
        consider(items);
    }
    for (const PackingOrder& order : packingOrders()) {
        consider(compactArrangement(order, gapInches, stop));
    }
    // When every candidate has failed, nothing is written and items stay as they were.
    if (!kept) {
        throw VaskelError::invalid(localizedText("无法用有效的有限坐标完成排版；未更改画板。",
                                                 "Cannot arrange the layout at valid finite coordinates. The canvas was not changed."));
    }
    items = std::move(*kept);
}

} // namespace vaskel
