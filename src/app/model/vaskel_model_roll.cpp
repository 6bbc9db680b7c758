/*
 * Answers questions about the roll layout: finding artworks and their previews, size labels, and
 * whether export can proceed. It also keeps the selected artwork's page settings and the preview
 * caches in step with the layout. The export check is memoized per language, and its order is
 * fixed: layout validation first, then the first artwork whose original has no current reading,
 * then colour preflight. `firstArtworkWithoutReading` keeps a forward-only cursor,
 * `readingsBefore_`, which `pruneRollPreviews` resets when it drops previews. Pruning keeps data
 * for any artwork still reachable through undo or redo.
 */
#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace vaskel {
namespace {

// 18000 mm, the longest single page the driver is known to take.
constexpr double driverSinglePageInches = 708.6614173228347;

} // namespace

// Linear scan by id. The pointer refers into `layout.items` and is invalid once that vector
// changes.
const RollArtwork* VaskelModel::findArtwork(const RollLayout& layout, QUuid id)
{
    const auto found = std::find_if(layout.items.begin(), layout.items.end(),
                                    [&](const RollArtwork& artwork) { return artwork.id == id; });
    return found == layout.items.end() ? nullptr : &*found;
}

std::optional<RollArtwork> VaskelModel::selectedArtwork() const
{
    // Returns a copy, so callers may keep it across edits to the layout.
    const RollArtwork* artwork = selectedArtworkID_ ? findArtwork(rollLayout_, *selectedArtworkID_) : nullptr;
    return artwork == nullptr ? std::nullopt : std::optional(*artwork);
}

const ImageMetadata* VaskelModel::metadata(const RollArtwork& artwork) const
{
    const auto found = artworkPreviews_.find(artwork.id);
    if (found == artworkPreviews_.end()) {
        return nullptr;
    }
    const ImageMetadata& preview = found->second;
    // A preview counts only while it matches the artwork's current source and pixel size; after a
    // relink or resample it reads as absent.
    const bool current = preview.url == artwork.sourceURL && preview.pixelWidth == artwork.pixelWidth
        && preview.pixelHeight == artwork.pixelHeight;
    return current ? &preview : nullptr;
}

QString VaskelModel::rollWidthLabel() const
{
    return formatInchesForMessage(rollLayout_.widthInches);
}

QString VaskelModel::rollLengthLabel() const
{
    return formatInchesForMessage(rollLayout_.lengthInches());
}

std::optional<QString> VaskelModel::rollExportIssue() const
{
    return exportIssueMemo().issue;
}

bool VaskelModel::rollExportWaitsForReading() const
{
    return exportIssueMemo().waitsForReading;
}

const VaskelModel::ExportIssueMemo& VaskelModel::exportIssueMemo() const
{
    const VaskelLanguage language = VaskelLanguage::current();
    // A memo built for the current language is reused as is; a language switch rebuilds both
    // memos, since their texts are localized.
    if (exportIssueMemo_ && exportIssueMemo_->language == language) {
        return *exportIssueMemo_;
    }
    ExportIssueMemo& memo = exportIssueMemo_.emplace(ExportIssueMemo{.language = language});
    if (!layoutIssueMemo_ || layoutIssueMemo_->language != language) {
        layoutIssueMemo_ = LayoutIssueMemo{.language = language, .issue = rollLayout_.exportValidationError()};
    }
    // A layout error decides the answer on its own; later checks run only when it is empty.
    if ((memo.issue = layoutIssueMemo_->issue)) {
        return memo;
    }
    if (const RollArtwork* artwork = firstArtworkWithoutReading()) {
        // Tells the user whether to wait or to relink, depending on whether that original is still
        // being read.
        memo.waitsForReading = readingOriginal(*artwork);
        memo.issue = memo.waitsForReading
            ? localizedText("正在读取原图：", "Reading the original: ") + artwork->title
                + localizedText("。读取完成后即可导出。", ". Export is possible once it has been read.")
            : localizedText("无法读取原图：", "Cannot read the original: ") + artwork->title
                + localizedText("。请重新关联文件。", ". Relink the file.");
        return memo;
    }
    memo.issue = colorPreflight();
    return memo;
}

const RollArtwork* VaskelModel::firstArtworkWithoutReading() const
{
    const std::vector<RollArtwork>& items = rollLayout_.items;
    // The cursor only moves forward, so items before it are taken to have readings. Example: items
    // A, B and C, with A and B read, leave the cursor at 2 and return C.
    while (readingsBefore_ < items.size() && metadata(items[readingsBefore_]) != nullptr) {
        ++readingsBefore_;
    }
    return readingsBefore_ < items.size() ? &items[readingsBefore_] : nullptr;
}

std::optional<QString> VaskelModel::rollAdvisory() const
{
    // Written as a negation, so a NaN length also yields no advisory.
    if (!(rollLayout_.lengthInches() > driverSinglePageInches)) {
        return std::nullopt;
    }
    return localizedText("排版长度超过当前驱动已知的单页约 708.661 英寸。软件画板可继续延伸；实际打印需核对设备和分段方式。",
                         "The layout exceeds the current driver’s known single-page length of about 708.661 inches. "
                         "The canvas can extend further, but actual printing requires checking device limits and "
                         "segmentation.");
}

void VaskelModel::syncSelectedArtwork()
{
    const auto artwork = selectedArtwork();
    if (!artwork) {
        setImage(std::nullopt);
        return;
    }
    const ImageMetadata* preview = metadata(*artwork);
    setImage(preview == nullptr ? std::nullopt : std::optional(*preview));
    // One or three quarter turns swap the pixel sides, so the draft sees the image as laid out.
    auto [pixelWidth, pixelHeight] = std::pair(artwork->pixelWidth, artwork->pixelHeight);
    if (artwork->rotationQuarterTurns % 2 != 0) {
        std::swap(pixelWidth, pixelHeight);
    }
    // The page is the artwork width plus 5 inches, the two 2.5-inch borders.
    setSettings(BorderedArtworkLayout::draftForPageWidth(artwork->widthInches + 5.0, pixelWidth, pixelHeight, settings_));
}

void VaskelModel::selectArtwork(std::optional<QUuid> id)
{
    // A nudge in progress is closed first, so it is not carried over to the newly selected
    // artwork.
    endKeyboardNudge();
    setSelectedArtworkID(id);
    syncSelectedArtwork();
    persistRollLayout();
}

void VaskelModel::pruneRollPreviews()
{
    std::vector<QUuid> current;
    current.reserve(rollLayout_.items.size());
    for (const RollArtwork& artwork : rollLayout_.items) {
        current.push_back(artwork.id);
    }
    std::ranges::sort(current);
    // `current` is sorted, so each membership test is a binary search.
    const auto inCurrent = [&current](const QUuid& id) { return std::ranges::binary_search(current, id); };
    // Only what the current layout lacks, usually nothing, is looked for in the undo and redo
    // history, which holds many layouts of the whole roll.
    std::set<QUuid> unreachable;
    for (const auto& [id, preview] : artworkPreviews_) {
        if (!inCurrent(id)) {
            unreachable.insert(id);
        }
    }
    for (const auto& [id, stamp] : previewStamps_) {
        if (!inCurrent(id)) {
            unreachable.insert(id);
        }
    }
    std::vector<QString> strayDescriptions;
    for (const auto& [key, description] : sizingDescriptions_) {
        // Keys that do not parse as a UUID belong to no artwork and are removed outright.
        if (const auto id = parseUuidText(key.toStdString()); !id) {
            strayDescriptions.push_back(key);
        } else if (!inCurrent(*id)) {
            unreachable.insert(*id);
        }
    }
    for (const auto* history : {&rollHistory_.undoSteps(), &rollHistory_.redoSteps()}) {
        for (const RollLayout& layout : *history) {
            // The scan stops as soon as every candidate has been found in history.
            for (auto artwork = layout.items.begin(); artwork != layout.items.end() && !unreachable.empty(); ++artwork) {
                unreachable.erase(artwork->id);
            }
        }
    }

    std::erase_if(previewStamps_, [&](const auto& entry) { return unreachable.contains(entry.first); });
    std::vector<QUuid> dropped;
    std::ranges::copy_if(unreachable, std::back_inserter(dropped), [this](const QUuid& id) { return artworkPreviews_.contains(id); });
    if (!dropped.empty()) {
        // Removed previews may belong to items the cursor has already passed, so it restarts from
        // the front.
        readingsBefore_ = 0;
        amend(artworkPreviews_, [&](auto& previews) {
            for (const QUuid& id : dropped) {
                previews.erase(id);
            }
        }, Facet::roll);
        // Signals go out after the map is committed, so listeners read the new state.
        for (const QUuid& id : dropped) {
            emit artworkPreviewChanged(id);
        }
    }
    for (const QUuid& id : unreachable) {
        if (QString key = QString::fromStdString(uuidText(id)); sizingDescriptions_.contains(key)) {
            strayDescriptions.push_back(std::move(key));
        }
    }
    if (!strayDescriptions.empty()) {
        amend(sizingDescriptions_, [&](auto& descriptions) {
            for (const QString& key : strayDescriptions) {
                descriptions.erase(key);
            }
        }, Facet::roll);
    }
    // Load warnings are kept only for the current layout, not for history.
    if (std::ranges::any_of(rollLoadWarnings_, [&](const auto& entry) { return !inCurrent(entry.first); })) {
        amend(rollLoadWarnings_, [&](auto& warnings) { std::erase_if(warnings, [&](const auto& entry) { return !inCurrent(entry.first); }); },
              Facet::roll);
    }
}

} // namespace vaskel
