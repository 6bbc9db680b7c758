#include "app/model/vaskel_model.h"

#include "base/freed_memory.h"
#include "base/uuid_text.h"
#include "kit/image/image_format.h"
#include "kit/image/raster_builder.h"
#include "kit/image/raster_display.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <thread>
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

// A file a dialog returned, as the reader takes it.
FileURL chosenURL(const std::filesystem::path& file)
{
    const auto url = FileURL::fromPath(file);
    if (!url) {
        throw cannotReadImageError();
    }
    return *url;
}

// Separates a title or file name from the reason in warnings and failure lists, in both languages.
const QString fullWidthColon = QStringLiteral("：");

// Readings under way at once for one operation: results that arrive in turn rather than all at
// the end, and twice the processors, so that the pool still has readings queued while the GUI
// thread applies what arrived (with only one per processor, every processor whose reading ended
// waited for the GUI thread to start the next).
std::size_t concurrentReadings()
{
    return 2 * std::max(2U, std::thread::hardware_concurrency());
}

// Previews are read this much finer than the view draws them: a zoom step in finds them fine
// enough still, and a step out does not make them too fine.
constexpr double previewHeadroom = 1.25;

// How much smaller the previews must have become before the memory they freed goes back to the
// system.
constexpr std::size_t givenBackAtLeast = std::size_t(32) << 20;

// The longer side, in pixels, of a preview drawn `pixelsPerInch` for an artwork printed
// `widthInches` × `heightInches`, at least `leastSide`; the decoded preview's own bound without a
// density.
std::uint32_t displaySide(double pixelsPerInch, std::uint32_t leastSide, double widthInches, double heightInches)
{
    const double side = std::max(std::ceil(pixelsPerInch * std::max(widthInches, heightInches)), double(leastSide));
    if (!(pixelsPerInch > 0) || !(side < ImageMetadata::previewMaximum)) {
        return ImageMetadata::previewMaximum;
    }
    return std::max(std::uint32_t(side), 1U);
}

// The longer side a preview is read at for one drawn `pixelsPerInch` and at least `leastSide`.
std::uint32_t readSide(double pixelsPerInch, std::uint32_t leastSide, double widthInches, double heightInches)
{
    return displaySide(pixelsPerInch * previewHeadroom, leastSide, widthInches, heightInches);
}

// The printed height of `reading` at `widthInches`.
double printedHeight(const ImageMetadata& reading, double widthInches)
{
    return widthInches * double(reading.pixelHeight) / double(std::max<std::int64_t>(reading.pixelWidth, 1));
}

} // namespace

struct VaskelModel::OriginalReading {
    // Taken before the file was read; none when the file system could not report on it.
    std::optional<FileStamp> stamp;
    // None when the file still had the stamp of the current cached reading.
    std::optional<ImageMetadata> metadata;

    // Reads `url` on a pool thread, unless its stamp equals `cached`, keeping the preview for the
    // screen at the longer side `side` gives for the reading.
    static OriginalReading read(const FileURL& url, const std::optional<FileStamp>& cached,
                                const ImageMetadata::PreviewSide& side, std::stop_token stop)
    {
        std::optional<FileStamp> stamp;
        try {
            stamp = FileStamp::read(url);
        } catch (const std::exception&) {
            // The reading below says what is wrong with the file, in the words a fresh start uses.
        }
        if (stamp && stamp == cached) {
            return {stamp, std::nullopt};
        }
        ImageMetadata reading = ImageMetadata::load(url, std::move(stop), nullptr, side);
        try {
            reading.preview = RasterDisplay::toDisplayImage(reading.preview);
        } catch (const VaskelError&) {
            // A preview whose colour cannot be shown is drawn as none; the artwork itself is fine.
            reading.preview = {};
        }
        return {stamp, std::move(reading)};
    }
};

struct VaskelModel::ArtworkImport {
    BusyHold hold;
    QStringList files;
    PreviewView view;
    // The readings that arrived and wait for the files before them, by file.
    std::vector<std::optional<Outcome<OriginalReading>>> readings{};
    qsizetype started = 0;
    // The next file to place.
    qsizetype next = 0;
    bool ended = false;
    QStringList failures{};
};

struct VaskelModel::PreviewRestoration {
    BusyHold hold;
    // The artworks of the current pass still to read, the selected one (the inspector's) first,
    // and how many are being read.
    PreviewQueue artworks{};
    std::size_t reading = 0;
    bool ended = false;
    // A restoration was requested while this one ran.
    bool again = false;
    std::vector<Completion> done{};
};

void VaskelModel::setArtworkPreviews(std::map<QUuid, ImageMetadata> value)
{
    std::vector<QUuid> changedPreviews;
    auto before = artworkPreviews_.begin();
    auto after = value.begin();
    while (before != artworkPreviews_.end() || after != value.end()) {
        if (after == value.end() || (before != artworkPreviews_.end() && before->first < after->first)) {
            changedPreviews.push_back((before++)->first);
        } else if (before == artworkPreviews_.end() || after->first < before->first) {
            changedPreviews.push_back((after++)->first);
        } else {
            if (before->second.preview.pixels != after->second.preview.pixels) {
                changedPreviews.push_back(after->first);
            }
            ++before;
            ++after;
        }
    }
    readingsBefore_ = 0;
    assign(artworkPreviews_, std::move(value), Facet::roll);
    for (const QUuid& id : changedPreviews) {
        emit artworkPreviewChanged(id);
    }
}

void VaskelModel::cachePreview(QUuid id, ImageMetadata reading, std::optional<FileStamp> stamp)
{
    previewReach_.forget(id);
    const auto held = artworkPreviews_.find(id);
    const auto heldStamp = previewStamps_.find(id);
    // Read again for the view from a file that has not changed since: all but the pixels stay.
    if (stamp && heldStamp != previewStamps_.end() && heldStamp->second == *stamp && held != artworkPreviews_.end()
        && held->second.url == reading.url && held->second.pixelWidth == reading.pixelWidth
        && held->second.pixelHeight == reading.pixelHeight) {
        amend(artworkPreviews_, [&](auto&) { held->second.preview = std::move(reading.preview); }, Facet::previews);
        emit artworkPreviewChanged(id);
        return;
    }
    if (held != artworkPreviews_.end()) {
        readingsBefore_ = 0;
    }
    QString description = reading.physicalSizeSource;
    if (stamp) {
        previewStamps_.insert_or_assign(id, *stamp);
    } else {
        previewStamps_.erase(id);
    }
    amend(artworkPreviews_, [&](auto& previews) { previews.insert_or_assign(id, std::move(reading)); }, Facet::roll);
    amend(sizingDescriptions_,
          [&](auto& descriptions) { descriptions.insert_or_assign(QString::fromStdString(uuidText(id)), std::move(description)); },
          Facet::roll);
    emit artworkPreviewChanged(id);
}

double VaskelModel::previewDensity(const RollArtwork& artwork) const
{
    const double roll = previewView_.pixelsPerInch;
    return roll > 0 && previewReach_.contains(artwork.id) ? std::max(roll, previewView_.visiblePixelsPerInch) : roll;
}

std::uint32_t VaskelModel::previewSide(const RollArtwork& artwork) const
{
    return readSide(previewDensity(artwork), previewView_.leastSide, artwork.widthInches, artwork.heightInches());
}

VaskelModel::PreviewFit VaskelModel::previewFit(const RollArtwork& artwork, const ImageMetadata& held) const
{
    if (!held.preview.pixels) {
        return PreviewFit::fits;
    }
    const double width = artwork.widthInches;
    const double height = artwork.heightInches();
    const auto side = std::int64_t(std::max(held.preview.width, held.preview.height));
    const auto decoded = std::min<std::int64_t>(ImageMetadata::previewMaximum, std::max(artwork.pixelWidth, artwork.pixelHeight));
    const double density = previewDensity(artwork);
    if (side < std::min<std::int64_t>(decoded, displaySide(density, previewView_.leastSide, width, height))) {
        return PreviewFit::coarse;
    }
    // Within a zoom step of what the view reads: reducing it would save little.
    const auto fine = [&](double pixelsPerInch) {
        return double(side) > previewHeadroom * readSide(pixelsPerInch, previewView_.leastSide, width, height);
    };
    if (!fine(density)) {
        return PreviewFit::fits;
    }
    const double canvas = std::max(previewView_.pixelsPerInch, previewView_.visiblePixelsPerInch);
    return previewReach_.keeps(artwork.id) && !fine(canvas) ? PreviewFit::fits : PreviewFit::fine;
}

void VaskelModel::setPreviewView(PreviewView view)
{
    const bool redrawn = view.pixelsPerInch != previewView_.pixelsPerInch || view.leastSide != previewView_.leastSide
        || view.visiblePixelsPerInch != previewView_.visiblePixelsPerInch;
    previewView_ = std::move(view);
    if (redrawn) {
        ++previewViews_;
        fitRollPreviews();
        return;
    }
    followReach();
    startPreviewFits();
}

void VaskelModel::followReach()
{
    const PreviewReach::Change change = previewReach_.update(previewView_.visibleInches, rollLayout_);
    if (change.entered.empty() && change.left.empty()) {
        return;
    }
    // Work under way for these ends in another view: what it leaves is fitted again.
    ++previewViews_;
    for (const RollArtwork& artwork : change.left) {
        keepFinerPreview(artwork);
    }
    for (const RollArtwork& artwork : change.entered) {
        queuePreviewFit(artwork);
    }
}

void VaskelModel::keepFinerPreview(const RollArtwork& artwork)
{
    const ImageMetadata* held = metadata(artwork);
    if (held == nullptr || previewReach_.contains(artwork.id) || previewReach_.keeps(artwork.id)
        || previewFit(artwork, *held) != PreviewFit::fine) {
        return;
    }
    for (const QUuid& id : previewReach_.keep(artwork.id, held->preview.pixels->size())) {
        if (const RollArtwork* givenBack = findArtwork(rollLayout_, id)) {
            queuePreviewFit(*givenBack);
        }
    }
}

bool VaskelModel::rollPreviewsFitting() const
{
    return !previewsToFit_.empty() || previewFitsRunning_ > 0 || !rechecking_.empty();
}

bool VaskelModel::readingOriginal(const RollArtwork& artwork) const
{
    return rollPreviewsReading_.contains(artwork.id) && metadata(artwork) == nullptr;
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
    auto import = std::make_shared<ArtworkImport>(
        ArtworkImport{.hold = holdBusy(), .files = std::move(files), .view = previewView_});
    import->readings.resize(std::size_t(import->files.size()));
    setMessage(localizedText("正在加入作品 %1/%2：%3", "Adding artwork %1/%2: %3")
                   .arg(QStringLiteral("1"), QString::number(import->files.size()), QFileInfo(import->files[0]).fileName()));
    readImportedFiles(import);
}

void VaskelModel::readImportedFiles(const std::shared_ptr<ArtworkImport>& import)
{
    while (import->started < import->files.size() && std::size_t(import->started - import->next) < concurrentReadings()) {
        const qsizetype index = import->started++;
        // Sized as placing will size it, against the roll width when the import began.
        auto side = [view = import->view, rollWidth = rollLayout_.widthInches](const ImageMetadata& reading) {
            const double width = std::min(reading.originalWidthInches, rollWidth - 5);
            return readSide(view.pixelsPerInch, view.leastSide, width, printedHeight(reading, width));
        };
        runInBackground(
            BackgroundPriority::userInitiated,
            [path = localPath(import->files[index]), side](std::stop_token stop) {
                return OriginalReading::read(chosenURL(path), std::nullopt, side, std::move(stop));
            },
            [this, import, index](Outcome<OriginalReading> outcome) {
                import->readings[std::size_t(index)].emplace(std::move(outcome));
                placeReadImports(import);
            });
    }
}

void VaskelModel::placeReadImports(const std::shared_ptr<ArtworkImport>& import)
{
    while (!import->ended && import->next < import->files.size() && import->readings[std::size_t(import->next)]) {
        Outcome<OriginalReading> outcome = std::move(*import->readings[std::size_t(import->next)]);
        import->readings[std::size_t(import->next)].reset();
        if (outcome.cancelled()) {
            return;
        }
        const QString name = QFileInfo(import->files[import->next]).fileName();
        try {
            if (!outcome.succeeded()) {
                std::rethrow_exception(outcome.error());
            }
            placeImportedArtwork(std::move(outcome.value()));
        } catch (...) {
            import->failures << name + fullWidthColon + ErrorText::describe(std::current_exception());
        }
        if (++import->next == import->files.size()) {
            import->ended = true;
            finishArtworkImport(*import);
            return;
        }
        setMessage(localizedText("正在加入作品 %1/%2：%3", "Adding artwork %1/%2: %3")
                       .arg(QString::number(import->next + 1), QString::number(import->files.size()),
                            QFileInfo(import->files[import->next]).fileName()));
        readImportedFiles(import);
    }
}

void VaskelModel::placeImportedArtwork(OriginalReading reading)
{
    ImageMetadata& metadata = *reading.metadata;
    // The roll width and the gap as they are now: the operator may have changed the gap meanwhile.
    const double rollWidth = rollLayout_.widthInches;
    RollArtwork artwork = RollArtwork::make(QUuid::createUuid(), metadata.url, std::nullopt, metadata.pixelWidth,
                                            metadata.pixelHeight, metadata.originalWidthInches,
                                            metadata.originalHeightInches,
                                            std::min(metadata.originalWidthInches, rollWidth - 5), 0, 0, 0);
    artwork.widthInches = QuarterInchArtworkSizing::size(artwork, artwork.widthInches,
                                                         QuarterInchArtworkSizing::Dimension::width, rollWidth,
                                                         QuarterInchArtworkSizing::Strategy::bothDimensions)
                              .widthInches;
    RollLayout layout = rollLayout_;
    layout.append(artwork, arrangementGap_);
    setRollLayout(std::move(layout));
    cachePreview(artwork.id, std::move(metadata), reading.stamp);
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
    // The printed width stays; the height follows the new file.
    auto side = [density = previewDensity(*artwork), least = previewView_.leastSide,
                 width = artwork->widthInches](const ImageMetadata& reading) {
        return readSide(density, least, width, printedHeight(reading, width));
    };
    runInBackground(
        BackgroundPriority::userInitiated,
        [path = localPath(*chosen), side](std::stop_token stop) {
            return OriginalReading::read(chosenURL(path), std::nullopt, side, std::move(stop));
        },
        [this, kept = *artwork, hold = std::move(hold)](Outcome<OriginalReading> outcome) mutable {
            finishRelink(outcome, kept);
            hold.release();
        });
}

void VaskelModel::finishRelink(Outcome<OriginalReading>& outcome, const RollArtwork& kept)
{
    if (outcome.cancelled()) {
        return;
    }
    if (!outcome.succeeded()) {
        setErrorMessage(outcome.errorDescription());
        return;
    }
    ImageMetadata& reading = *outcome.value().metadata;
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
    cachePreview(kept.id, std::move(reading), outcome.value().stamp);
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
    restoration->done.push_back(std::move(done));
    previewRestoration_ = restoration;
    beginRestorationPass(*restoration);
    readRestoredPreviews(restoration);
}

void VaskelModel::beginRestorationPass(PreviewRestoration& restoration)
{
    rollPreviewsRestored_ = true;
    setRollLoadWarnings({});
    followReach();
    restoration.artworks = PreviewQueue(selectedArtworkID_);
    std::set<QUuid> reading;
    // Cached readings are checked beside the restoration, which waits only for the missing ones.
    for (const RollArtwork& artwork : rollLayout_.items) {
        if (const ImageMetadata* held = metadata(artwork)) {
            recheckPreview(artwork, *held, true);
        } else {
            restoration.artworks.push(artwork, previewReach_);
            reading.insert(artwork.id);
        }
    }
    setRollPreviewsReading(std::move(reading));
}

void VaskelModel::readRestoredPreviews(const std::shared_ptr<PreviewRestoration>& restoration)
{
    while (!restoration->artworks.empty() && restoration->reading < concurrentReadings()) {
        const RollArtwork artwork = restoration->artworks.take(previewReach_);
        ++restoration->reading;
        const std::uint32_t side = previewSide(artwork);
        runInBackground(
            BackgroundPriority::userInitiated,
            [url = artwork.sourceURL, side](std::stop_token stop) {
                return OriginalReading::read(url, std::nullopt, [side](const ImageMetadata&) { return side; }, std::move(stop));
            },
            [this, restoration, artwork, view = previewViews_](Outcome<OriginalReading> outcome) {
                if (outcome.cancelled()) {
                    return;
                }
                --restoration->reading;
                applyRestoredPreview(outcome, artwork);
                refitPreview(artwork.id, view);
                readRestoredPreviews(restoration);
            });
    }
    if (!restoration->ended && restoration->artworks.empty() && restoration->reading == 0) {
        endRestorationPass(restoration);
    }
}

void VaskelModel::endRestorationPass(const std::shared_ptr<PreviewRestoration>& restoration)
{
    // A request that arrived meanwhile: one more pass over the layout as it is now.
    if (std::exchange(restoration->again, false)) {
        rollPreviewsRestored_ = true;
        if (!rollLayout_.items.empty()) {
            beginRestorationPass(*restoration);
            readRestoredPreviews(restoration);
            return;
        }
    }
    restoration->ended = true;
    setRollPreviewsReading({});
    syncSelectedArtwork();
    previewRestoration_.reset();
    restoration->hold.release();
    for (const Completion& done : std::exchange(restoration->done, {})) {
        if (done) {
            done();
        }
    }
}

void VaskelModel::applyRestoredPreview(Outcome<OriginalReading>& outcome, const RollArtwork& artwork)
{
    if (rollPreviewsReading_.contains(artwork.id)) {
        amend(rollPreviewsReading_, [&](auto& reading) { reading.erase(artwork.id); }, Facet::roll);
    }
    if (outcome.succeeded() && !outcome.value().metadata) {
        return;
    }
    std::optional<QString> failure;
    if (!outcome.succeeded()) {
        failure = outcome.errorDescription();
    } else if (outcome.value().metadata->pixelWidth != artwork.pixelWidth
               || outcome.value().metadata->pixelHeight != artwork.pixelHeight) {
        failure = localizedText("原图尺寸已改变，请重新关联：", "The original image dimensions have changed. Relink: ")
            + artwork.title + localizedText("。", ".");
    }
    if (!failure) {
        cachePreview(artwork.id, std::move(*outcome.value().metadata), outcome.value().stamp);
        return;
    }
    previewStamps_.erase(artwork.id);
    previewReach_.forget(artwork.id);
    readingsBefore_ = 0;
    amend(artworkPreviews_, [&](auto& previews) { previews.erase(artwork.id); }, Facet::roll);
    emit artworkPreviewChanged(artwork.id);
    amend(rollLoadWarnings_, [&](auto& warnings) { warnings.insert_or_assign(artwork.id, artwork.title + fullWidthColon + *failure); },
          Facet::roll);
}

void VaskelModel::recheckPreview(const RollArtwork& artwork, const ImageMetadata& held, bool reportFailure, Completion done)
{
    if (!rechecking_.insert(artwork.id).second) {
        return;
    }
    std::optional<FileStamp> cached;
    if (const auto stamp = previewStamps_.find(artwork.id);
        stamp != previewStamps_.end() && previewFit(artwork, held) != PreviewFit::coarse) {
        cached = stamp->second;
    }
    const std::uint32_t side = previewSide(artwork);
    runInBackground(
        BackgroundPriority::userInitiated,
        [url = artwork.sourceURL, cached, side](std::stop_token stop) {
            return OriginalReading::read(url, cached, [side](const ImageMetadata&) { return side; }, std::move(stop));
        },
        [this, artwork, checked = held.preview.pixels, reportFailure, done, view = previewViews_](Outcome<OriginalReading> outcome) {
            if (outcome.cancelled()) {
                return;
            }
            rechecking_.erase(artwork.id);
            const bool usable = outcome.succeeded()
                && (!outcome.value().metadata
                    || (outcome.value().metadata->pixelWidth == artwork.pixelWidth
                        && outcome.value().metadata->pixelHeight == artwork.pixelHeight));
            // A reading cached meanwhile (a relink, an undo to another file) is newer than this check.
            const ImageMetadata* held = metadata(artwork);
            if ((usable || reportFailure) && held != nullptr && held->preview.pixels == checked
                && findArtwork(rollLayout_, artwork.id) != nullptr) {
                applyRestoredPreview(outcome, artwork);
            }
            if (done) {
                done();
            }
            refitPreview(artwork.id, view);
        });
}

void VaskelModel::reducePreview(const RollArtwork& artwork, const ImageMetadata& held, Completion done)
{
    reducing_.insert(artwork.id);
    const std::uint32_t side = previewSide(artwork);
    runInBackground(
        BackgroundPriority::userInitiated, [preview = held.preview, side](std::stop_token) { return reducedRaster(preview, side); },
        [this, artwork, checked = held.preview.pixels, done, view = previewViews_](Outcome<Raster> outcome) {
            if (outcome.cancelled()) {
                return;
            }
            reducing_.erase(artwork.id);
            // A check that started meanwhile compares what it finds with the preview it began from.
            const ImageMetadata* held = metadata(artwork);
            if (outcome.succeeded() && held != nullptr && held->preview.pixels == checked && !rechecking_.contains(artwork.id)) {
                amend(artworkPreviews_, [&](auto& previews) { previews.at(artwork.id).preview = std::move(outcome.value()); },
                      Facet::previews);
                emit artworkPreviewChanged(artwork.id);
                previewReach_.forget(artwork.id);
                previewsReduced_ = true;
            }
            done();
            refitPreview(artwork.id, view);
        });
}

void VaskelModel::fitRollPreviews()
{
    followReach();
    previewsToFit_.clear();
    for (const RollArtwork& artwork : rollLayout_.items) {
        queuePreviewFit(artwork);
    }
    startPreviewFits();
}

void VaskelModel::queuePreviewFit(const RollArtwork& artwork)
{
    const ImageMetadata* held = metadata(artwork);
    if (held != nullptr && previewFit(artwork, *held) != PreviewFit::fits) {
        previewsToFit_.push(artwork, previewReach_);
    }
}

void VaskelModel::refitPreview(QUuid id, std::uint64_t view)
{
    if (const RollArtwork* artwork = findArtwork(rollLayout_, id)) {
        // Read for the reach it has left since.
        keepFinerPreview(*artwork);
        // Within the same view the work did what the file allows; trying again would only repeat it.
        if (view != previewViews_) {
            queuePreviewFit(*artwork);
        }
    }
    startPreviewFits();
}

void VaskelModel::startPreviewFits()
{
    while (!previewsToFit_.empty() && previewFitsRunning_ < concurrentReadings()) {
        const RollArtwork artwork = previewsToFit_.take(previewReach_);
        const ImageMetadata* held = metadata(artwork);
        // Whatever is under way for it is fitted when it ends.
        if (held == nullptr || rechecking_.contains(artwork.id) || reducing_.contains(artwork.id)) {
            continue;
        }
        const PreviewFit fit = previewFit(artwork, *held);
        if (fit == PreviewFit::fits) {
            continue;
        }
        ++previewFitsRunning_;
        auto finished = [this] { --previewFitsRunning_; };
        if (fit == PreviewFit::coarse) {
            recheckPreview(artwork, *held, false, std::move(finished));
        } else {
            reducePreview(artwork, *held, std::move(finished));
        }
    }
    if (rollPreviewsFitting()) {
        return;
    }
    std::size_t held = 0;
    for (const auto& [id, reading] : artworkPreviews_) {
        held += reading.preview.pixels ? reading.preview.pixels->size() : 0;
    }
    previewBytesMark_ = std::max(previewBytesMark_, held);
    // While the view scrolls on, the readings of what comes within reach take the memory that the
    // reductions of what it left freed: giving that back would only make them fault it in again.
    if (previewsReduced_ && previewBytesMark_ - held >= givenBackAtLeast) {
        previewsReduced_ = false;
        previewBytesMark_ = held;
        ++previewFitsRunning_;
        runInBackground(
            BackgroundPriority::utility,
            [](std::stop_token) {
                returnFreedMemory();
                return true;
            },
            [this](Outcome<bool>) { --previewFitsRunning_; });
    }
}

} // namespace vaskel
