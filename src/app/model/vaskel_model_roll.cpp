#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vaskel {
namespace {

// 18000 mm, the longest single page the driver is known to take.
constexpr double driverSinglePageInches = 708.6614173228347;

} // namespace

const RollArtwork* VaskelModel::findArtwork(const RollLayout& layout, QUuid id)
{
    const auto found = std::find_if(layout.items.begin(), layout.items.end(),
                                    [&](const RollArtwork& artwork) { return artwork.id == id; });
    return found == layout.items.end() ? nullptr : &*found;
}

std::optional<RollArtwork> VaskelModel::selectedArtwork() const
{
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
    if (exportIssueMemo_ && exportIssueMemo_->language == language) {
        return *exportIssueMemo_;
    }
    ExportIssueMemo& memo = exportIssueMemo_.emplace(ExportIssueMemo{.language = language});
    if ((memo.issue = rollLayout_.exportValidationError())) {
        return memo;
    }
    if (const RollArtwork* artwork = firstArtworkWithoutReading()) {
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
    const auto found = std::ranges::find_if(rollLayout_.items, [this](const RollArtwork& artwork) { return metadata(artwork) == nullptr; });
    return found == rollLayout_.items.end() ? nullptr : &*found;
}

std::optional<QString> VaskelModel::rollAdvisory() const
{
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
    auto [pixelWidth, pixelHeight] = std::pair(artwork->pixelWidth, artwork->pixelHeight);
    if (artwork->rotationQuarterTurns % 2 != 0) {
        std::swap(pixelWidth, pixelHeight);
    }
    setSettings(BorderedArtworkLayout::draftForPageWidth(artwork->widthInches + 5.0, pixelWidth, pixelHeight, settings_));
}

void VaskelModel::selectArtwork(std::optional<QUuid> id)
{
    endKeyboardNudge();
    setSelectedArtworkID(id);
    syncSelectedArtwork();
    persistRollLayout();
}

void VaskelModel::pruneRollPreviews()
{
    std::set<QUuid> current;
    for (const RollArtwork& artwork : rollLayout_.items) {
        current.insert(artwork.id);
    }
    std::set<QUuid> reachable = current;
    for (const auto* history : {&rollHistory_.undoSteps(), &rollHistory_.redoSteps()}) {
        for (const RollLayout& layout : *history) {
            for (const RollArtwork& artwork : layout.items) {
                reachable.insert(artwork.id);
            }
        }
    }

    std::map<QUuid, ImageMetadata> previews = artworkPreviews_;
    std::erase_if(previews, [&](const auto& entry) { return !reachable.contains(entry.first); });
    std::map<QString, QString> descriptions = sizingDescriptions_;
    std::erase_if(descriptions, [&](const auto& entry) {
        const auto id = parseUuidText(entry.first.toStdString());
        return !id || !reachable.contains(*id);
    });
    std::map<QUuid, QString> warnings = rollLoadWarnings_;
    std::erase_if(warnings, [&](const auto& entry) { return !current.contains(entry.first); });
    std::erase_if(previewStamps_, [&](const auto& entry) { return !reachable.contains(entry.first); });

    setArtworkPreviews(std::move(previews));
    setSizingDescriptions(std::move(descriptions));
    setRollLoadWarnings(std::move(warnings));
}

} // namespace vaskel
