/*
 * Provides the roll layout's whole-layout checks, its length and its JSON form. The checks return
 * an optional message instead of throwing, and the editing and packing code passes such messages
 * to throwIfInvalid. structureValidationError chains the version, width, identity and per-artwork
 * checks. exportValidationError adds the emptiness and length checks and the overlap scan done by
 * firstOverlap.
 */
#include "kit/layout/roll_layout.h"

#include "base/coding_error.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

// The tests are strict and shrunk by the tolerance, so frames that touch, or overlap by no more
// than the tolerance, do not count.
bool overlap(const Rect& a, const Rect& b)
{
    constexpr double e = rollInchTolerance;
    return a.minX() < b.maxX() - e && b.minX() + e < a.maxX() && a.minY() < b.maxY() - e && b.minY() + e < a.maxY();
}

// The first pair (i, j), i < j in layout order, whose finite trim frames overlap(frames[i],
// frames[j]). Frames are met from the roll's start down; a frame that ends above the one met is
// dropped, as it can overlap no later one. A packed roll thus costs n log n, not n².
std::optional<std::pair<std::size_t, std::size_t>> firstOverlap(const std::vector<Rect>& frames)
{
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so frames that start at the same y keep layout order.
    std::ranges::stable_sort(order, {}, [&frames](std::size_t index) { return frames[index].minY(); });
    std::optional<std::pair<std::size_t, std::size_t>> first;
    std::vector<std::size_t> open;
    for (const std::size_t next : order) {
        // A frame that ends exactly where the next one starts stays open, because the comparison
        // is strict.
        std::erase_if(open, [&](std::size_t index) { return frames[index].maxY() < frames[next].minY(); });
        for (const std::size_t other : open) {
            const std::pair<std::size_t, std::size_t> pair = std::minmax(other, next);
            // The smallest pair is kept, rather than the first one found, so the answer is the
            // lowest pair in layout order whatever the scan order.
            if ((!first || pair < *first) && overlap(frames[pair.first], frames[pair.second])) {
                first = pair;
            }
        }
        open.push_back(next);
    }
    return first;
}

} // namespace

double RollLayout::lengthInches() const
{
    return lengthInches(items);
}

double RollLayout::lengthInches(const std::vector<RollArtwork>& artworks)
{
    double length = 0;
    for (const RollArtwork& item : artworks) {
        const double bottom = item.trimRectInches().maxY();
        // One non-finite edge makes the whole length NaN, which nudge and exportValidationError
        // test with isfinite.
        if (!std::isfinite(bottom)) {
            return NAN;
        }
        length = std::max(length, bottom);
    }
    return length;
}

std::optional<QString> RollLayout::widthValidationError() const
{
    return rollWidthValidationError(widthInches);
}

std::optional<QString> RollLayout::versionValidationError() const
{
    if (schemaVersion != currentSchemaVersion) {
        return localizedText("卷纸画板版本不受支持。", "This roll layout version is unsupported.");
    }
    return std::nullopt;
}

QString RollLayout::duplicateIdsMessage()
{
    return localizedText("作品标识重复。", "Duplicate artwork IDs.");
}

bool RollLayout::hasDuplicateIds() const
{
    // Hashed: ordering identities is slow, and every check of the roll before an export asks this.
    QSet<QUuid> ids;
    ids.reserve(qsizetype(items.size()));
    // The set grows by one for each new id, so an unchanged size means the id was already present;
    // any_of stops at the first repeat.
    return std::ranges::any_of(items, [&ids](const RollArtwork& item) {
        const qsizetype before = ids.size();
        ids.insert(item.id);
        return ids.size() == before;
    });
}

std::optional<QString> RollLayout::structureValidationError() const
{
    if (auto message = versionValidationError()) {
        return message;
    }
    if (auto message = widthValidationError()) {
        return message;
    }
    if (hasDuplicateIds()) {
        return duplicateIdsMessage();
    }
    // Only the first invalid artwork is reported.
    for (const RollArtwork& item : items) {
        if (const auto message = item.validationError(widthInches)) {
            return item.title + QStringLiteral("：") + *message;
        }
    }
    return std::nullopt;
}

std::optional<QString> RollLayout::exportValidationError() const
{
    if (auto message = structureValidationError()) {
        return message;
    }
    // Tested before the length because an empty layout has length 0 and would otherwise fail with
    // the less specific length message.
    if (items.empty()) {
        return localizedText("请先向卷纸画板添加作品。", "Add artwork to the roll canvas first.");
    }
    if (const double length = lengthInches(); !(std::isfinite(length) && length > 0)) {
        return localizedText("卷纸长度无效。", "Invalid roll length.");
    }
    // Frames are collected in item order so that the pair's indices name items directly.
    std::vector<Rect> frames;
    frames.reserve(items.size());
    for (const RollArtwork& item : items) {
        frames.push_back(item.trimRectInches());
    }
    if (const auto pair = firstOverlap(frames)) {
        return localizedText("手裁框重叠：%1 与 %2。请移动作品或自动排版。",
                             "Manual-trim frames overlap: %1 and %2. Move the artwork or arrange automatically.")
            .arg(items[pair->first].title, items[pair->second].title);
    }
    return std::nullopt;
}

void RollLayout::validateGap(double gapInches)
{
    if (!(std::isfinite(gapInches) && gapInches >= 0)) {
        throw VaskelError::invalid(localizedText("作品间距必须为非负的有效英寸数值。",
                                                 "Artwork spacing must be a valid nonnegative value in inches."));
    }
}

RollLayout RollLayout::fromJson(const JsonObject& object)
{
    RollLayout layout;
    // The version is stored as read and is not checked here.
    layout.schemaVersion = object.integer("schemaVersion");
    const nlohmann::json& items = object.array("items");
    layout.items.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        layout.items.push_back(RollArtwork::fromJson(JsonObject(items[i], object.elementPath("items", i))));
    }
    layout.widthInches = object.contains("widthInches") ? object.number("widthInches") : rollWidthInches;
    // Only the width is validated on load; the version, identities and items are not checked here.
    if (const auto message = layout.widthValidationError()) {
        throw CodingError(message->toStdString());
    }
    return layout;
}

nlohmann::json RollLayout::toJson() const
{
    if (const auto message = widthValidationError()) {
        throw CodingError(message->toStdString());
    }
    nlohmann::json itemsJson = nlohmann::json::array();
    for (const RollArtwork& item : items) {
        itemsJson.push_back(item.toJson());
    }
    return {{"schemaVersion", schemaVersion}, {"items", std::move(itemsJson)}, {"widthInches", widthInches}};
}

} // namespace vaskel
