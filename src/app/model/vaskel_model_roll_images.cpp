#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"
#include "kit/image/image_format.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace vaskel {
namespace {

// Both letter cases, as the file dialog matches patterns literally; the reader itself goes by the
// file's content, not its name.
FileType imageFileType()
{
    QStringList extensions;
    for (const char* extension : {"jpg", "jpeg", "png", "tif", "tiff", "heic"}) {
        const QString lower = QString::fromLatin1(extension);
        extensions << lower << lower.toUpper();
    }
    return {.name = localizedText("JPEG、PNG、TIFF 或 HEIC 图像", "JPEG, PNG, TIFF or HEIC images"),
            .extensions = extensions};
}

// Reads a file a dialog returned, on a pool thread.
ImageMetadata loadChosenImage(const std::filesystem::path& file, std::stop_token stop)
{
    const auto url = FileURL::fromPath(file);
    if (!url) {
        throw cannotReadImageError();
    }
    return ImageMetadata::load(*url, std::move(stop));
}

// Separates a title or file name from the reason in warnings and failure lists, in both languages.
const QString fullWidthColon = QStringLiteral("：");

} // namespace

struct VaskelModel::ArtworkImport {
    BusyHold hold;
    QStringList files;
    qsizetype next = 0;
    QStringList failures{};
};

struct VaskelModel::PreviewRestoration {
    BusyHold hold;
    // The layout's artworks when the current pass began.
    std::vector<RollArtwork> artworks{};
    std::size_t next = 0;
    // A restoration was requested while this one ran.
    bool again = false;
    std::vector<Completion> done{};
};

void VaskelModel::cachePreview(QUuid id, ImageMetadata reading)
{
    auto descriptions = sizingDescriptions_;
    descriptions.insert_or_assign(QString::fromStdString(uuidText(id)), reading.physicalSizeSource);
    auto previews = artworkPreviews_;
    previews.insert_or_assign(id, std::move(reading));
    setArtworkPreviews(std::move(previews));
    setSizingDescriptions(std::move(descriptions));
}

void VaskelModel::importRollArtworks()
{
    if (busy_) {
        return;
    }
    endKeyboardNudge();
    QStringList files = services_.fileDialogs->openFiles(
        localizedText("加入更多作品到同一卷布", "Add More Artworks to This Roll"), {imageFileType()});
    // The dialog's event loop may have let a restoration or a queued operation raise busy.
    if (files.isEmpty() || busy_) {
        return;
    }
    // One step for the whole import, before anything is read.
    recordRollUndo();
    importNextArtwork(std::make_shared<ArtworkImport>(ArtworkImport{.hold = holdBusy(), .files = std::move(files)}));
}

void VaskelModel::importNextArtwork(std::shared_ptr<ArtworkImport> import)
{
    if (import->next == import->files.size()) {
        finishArtworkImport(*import);
        return;
    }
    const QString file = import->files[import->next++];
    const QString name = QFileInfo(file).fileName();
    setMessage(localizedText("正在加入作品 %1/%2：%3", "Adding artwork %1/%2: %3")
                   .arg(QString::number(import->next), QString::number(import->files.size()), name));
    runInBackground(
        BackgroundPriority::userInitiated,
        [path = localPath(file)](std::stop_token stop) { return loadChosenImage(path, std::move(stop)); },
        [this, import, name](Outcome<ImageMetadata> outcome) mutable {
            if (outcome.cancelled()) {
                return;
            }
            try {
                if (!outcome.succeeded()) {
                    std::rethrow_exception(outcome.error());
                }
                placeImportedArtwork(std::move(outcome.value()));
            } catch (...) {
                import->failures << name + fullWidthColon + ErrorText::describe(std::current_exception());
            }
            importNextArtwork(std::move(import));
        });
}

void VaskelModel::placeImportedArtwork(ImageMetadata reading)
{
    // The roll width and the gap as they are now: the operator may have changed the gap meanwhile.
    const double rollWidth = rollLayout_.widthInches;
    RollArtwork artwork = RollArtwork::make(QUuid::createUuid(), reading.url, std::nullopt, reading.pixelWidth,
                                            reading.pixelHeight, reading.originalWidthInches,
                                            reading.originalHeightInches,
                                            std::min(reading.originalWidthInches, rollWidth - 5), 0, 0, 0);
    artwork.widthInches = QuarterInchArtworkSizing::size(artwork, artwork.widthInches,
                                                         QuarterInchArtworkSizing::Dimension::width, rollWidth,
                                                         QuarterInchArtworkSizing::Strategy::bothDimensions)
                              .widthInches;
    RollLayout layout = rollLayout_;
    layout.append(artwork, arrangementGap_);
    setRollLayout(std::move(layout));
    cachePreview(artwork.id, std::move(reading));
    setSelectedArtworkID(artwork.id);
    syncSelectedArtwork();
    persistRollLayout();
}

void VaskelModel::finishArtworkImport(ArtworkImport& import)
{
    clearColorCorrectionConfirmation();
    setMessage(localizedText("卷布中有 %1 幅作品，可拖动、旋转及等比缩放。裁剪虚线会写入 PDF。",
                             "The roll contains %1 artworks. You can move, rotate, and scale them proportionally. Trim "
                             "dashes will be included in the PDF.")
                   .arg(QString::number(rollLayout_.items.size())));
    if (!import.failures.isEmpty()) {
        setErrorMessage(import.failures.join(QLatin1Char('\n')));
    }
    import.hold.release();
    persistRollLayout();
}

void VaskelModel::relinkSelectedArtwork()
{
    const auto artwork = selectedArtwork();
    if (!artwork || busy_) {
        return;
    }
    const auto chosen = services_.fileDialogs->openFile(localizedText("重新关联 ", "Relink ") + artwork->title,
                                                        {imageFileType()});
    if (!chosen || busy_) {
        return;
    }
    BusyHold hold = holdBusy();
    runInBackground(
        BackgroundPriority::userInitiated,
        [path = localPath(*chosen)](std::stop_token stop) { return loadChosenImage(path, std::move(stop)); },
        [this, kept = *artwork, hold = std::move(hold)](Outcome<ImageMetadata> outcome) mutable {
            finishRelink(outcome, kept);
            hold.release();
        });
}

void VaskelModel::finishRelink(Outcome<ImageMetadata>& outcome, const RollArtwork& kept)
{
    if (outcome.cancelled()) {
        return;
    }
    if (!outcome.succeeded()) {
        setErrorMessage(outcome.errorDescription());
        return;
    }
    ImageMetadata& reading = outcome.value();
    const RollArtwork replacement =
        RollArtwork::make(kept.id, reading.url, std::nullopt, reading.pixelWidth, reading.pixelHeight,
                          reading.originalWidthInches, reading.originalHeightInches, kept.widthInches, kept.xInches,
                          kept.yInches, kept.rotationQuarterTurns);
    if (auto issue = replacement.validationError(rollLayout_.widthInches)) {
        setErrorMessage(std::move(*issue));
        return;
    }
    recordRollUndo();
    RollLayout layout = rollLayout_;
    const auto place = std::ranges::find(layout.items, kept.id, &RollArtwork::id);
    if (place != layout.items.end()) {
        *place = replacement;
    }
    setRollLayout(std::move(layout));
    cachePreview(kept.id, std::move(reading));
    auto warnings = rollLoadWarnings_;
    warnings.erase(kept.id);
    setRollLoadWarnings(std::move(warnings));
    clearColorCorrectionConfirmation();
    syncSelectedArtwork();
    persistRollLayout();
}

void VaskelModel::restoreRollPreviews(bool force, Completion done)
{
    if (rollPreviewsRestored_ && !force) {
        if (done) {
            done();
        }
        return;
    }
    if (const auto running = previewRestoration_.lock()) {
        running->again = true;
        running->done.push_back(std::move(done));
        return;
    }
    rollPreviewsRestored_ = true;
    if (rollLayout_.items.empty()) {
        if (done) {
            done();
        }
        return;
    }
    auto restoration = std::make_shared<PreviewRestoration>(PreviewRestoration{.hold = holdBusy()});
    restoration->artworks = rollLayout_.items;
    restoration->done.push_back(std::move(done));
    previewRestoration_ = restoration;
    setRollLoadWarnings({});
    restoreNextPreview(std::move(restoration));
}

void VaskelModel::restoreNextPreview(std::shared_ptr<PreviewRestoration> restoration)
{
    auto& artworks = restoration->artworks;
    while (restoration->next < artworks.size() && metadata(artworks[restoration->next]) != nullptr) {
        ++restoration->next;
    }
    if (restoration->next < artworks.size()) {
        const RollArtwork artwork = artworks[restoration->next++];
        runInBackground(
            BackgroundPriority::userInitiated,
            [url = artwork.sourceURL](std::stop_token stop) { return ImageMetadata::load(url, std::move(stop)); },
            [this, restoration, artwork](Outcome<ImageMetadata> outcome) mutable {
                if (outcome.cancelled()) {
                    return;
                }
                applyRestoredPreview(outcome, artwork);
                restoreNextPreview(std::move(restoration));
            });
        return;
    }
    // A request that arrived meanwhile: one more pass over the layout as it is now.
    if (std::exchange(restoration->again, false)) {
        rollPreviewsRestored_ = true;
        if (!rollLayout_.items.empty()) {
            artworks = rollLayout_.items;
            restoration->next = 0;
            setRollLoadWarnings({});
            restoreNextPreview(std::move(restoration));
            return;
        }
    }
    syncSelectedArtwork();
    previewRestoration_.reset();
    restoration->hold.release();
    for (const Completion& done : std::exchange(restoration->done, {})) {
        if (done) {
            done();
        }
    }
}

void VaskelModel::applyRestoredPreview(Outcome<ImageMetadata>& outcome, const RollArtwork& artwork)
{
    std::optional<QString> failure;
    if (!outcome.succeeded()) {
        failure = outcome.errorDescription();
    } else if (outcome.value().pixelWidth != artwork.pixelWidth || outcome.value().pixelHeight != artwork.pixelHeight) {
        failure = localizedText("原图尺寸已改变，请重新关联：", "The original image dimensions have changed. Relink: ")
            + artwork.title + localizedText("。", ".");
    }
    if (!failure) {
        cachePreview(artwork.id, std::move(outcome.value()));
        return;
    }
    auto previews = artworkPreviews_;
    previews.erase(artwork.id);
    setArtworkPreviews(std::move(previews));
    auto warnings = rollLoadWarnings_;
    warnings.insert_or_assign(artwork.id, artwork.title + fullWidthColon + *failure);
    setRollLoadWarnings(std::move(warnings));
}

} // namespace vaskel
