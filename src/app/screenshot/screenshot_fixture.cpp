#include "screenshot_fixture.h"

#include "app/model/canvas_preference.h"
#include "app/model/roll_staging.h"
#include "app/model/roll_workspace_file.h"
#include "base/uuid_text.h"
#include "kit/color/color_workflow.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/image/image_metadata.h"
#include "kit/layout/art_print_layout.h"
#include "kit/layout/bordered_artwork_layout.h"
#include "kit/layout/print_units.h"
#include "kit/pdf/roll_pdf_renderer.h"
#include "kit/store/canvas_media.h"
#include "kit/store/local_queue_store.h"
#include "kit/store/preset_store.h"
#include "kit/store/print_journal_store.h"
#include "localization/vaskel_language.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vaskel {

namespace {

void writeNothing(const std::filesystem::path&) {}

// A diagonal gradient of `width` × `height` pixels saved as a PNG that states `ppi`, measured the
// way an import measures it.
ImageMetadata writeImage(const std::filesystem::path& file, int width, int height, const QColor& from, const QColor& to,
                         double ppi)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    const int dotsPerMetre = qRound(ppi / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return ImageMetadata::load(*FileURL::fromPath(file));
}

RollArtwork artworkOf(const ImageMetadata& image, double widthInches, std::int64_t quarterTurns)
{
    return RollArtwork::make(QUuid::createUuid(), image.url, std::nullopt, image.pixelWidth, image.pixelHeight,
                             image.originalWidthInches, image.originalHeightInches, widthInches, 0, 0, quarterTurns);
}

// An artwork to place: its image, printed width and quarter turns.
struct Placed {
    ImageMetadata image;
    double widthInches;
    std::int64_t quarterTurns = 0;
};

// `artworks` appended to a roll `rollWidth` wide one after the other, each at the first free place,
// with the sizing notes an import records.
RollWorkspaceFile placedRoll(double rollWidth, const std::vector<Placed>& artworks)
{
    RollWorkspaceFile record;
    record.layout.widthInches = rollWidth;
    for (const Placed& placed : artworks) {
        const RollArtwork artwork = artworkOf(placed.image, placed.widthInches, placed.quarterTurns);
        record.layout.append(artwork, 0);
        record.sizingDescriptions[QString::fromStdString(uuidText(artwork.id))] = placed.image.physicalSizeSource;
    }
    return record;
}

// Writes the workspace of placedRoll with the first artwork selected.
void writeRoll(const std::filesystem::path& workspace, double rollWidth, const std::vector<Placed>& artworks)
{
    RollWorkspaceFile record = placedRoll(rollWidth, artworks);
    if (!record.layout.items.empty()) {
        record.selection = record.layout.items.front().id;
    }
    record.write(workspace / RollWorkspaceFile::autosaveFileName);
}

// A landscape, a portrait and a wide field in the workspace's "artworks" folder.
std::array<ImageMetadata, 3> writeThreeImages(const std::filesystem::path& workspace)
{
    const std::filesystem::path images = workspace / "artworks";
    std::filesystem::create_directories(images);
    return {writeImage(images / "Harbour at dusk.png", 900, 600, QColor(0x1d, 0x3b, 0x5a), QColor(0xe0, 0x8a, 0x4c), 30),
            writeImage(images / "Portrait study.png", 480, 600, QColor(0x5a, 0x2d, 0x4e), QColor(0xd8, 0xc3, 0x9c), 24),
            writeImage(images / "Long field.png", 800, 400, QColor(0x2f, 0x5d, 0x2a), QColor(0xe6, 0xd4, 0x5a), 20)};
}

// Three generated artworks packed on a 60-inch roll, the last one turned a quarter, the first
// selected.
void writeThreeArtworks(const std::filesystem::path& workspace)
{
    const auto [harbour, portrait, field] = writeThreeImages(workspace);
    writeRoll(workspace, RollLayout::rollWidthInches, {{harbour, 24}, {portrait, 16}, {field, 10, 1}});
}

// The selected artwork of writeThreeArtworks.
std::filesystem::path selectedOfThreeArtworks(const std::filesystem::path& workspace)
{
    return workspace / "artworks" / "Harbour at dusk.png";
}

// Three artworks whose selected one's original was deleted after the layout was written.
void writeMissingOriginal(const std::filesystem::path& workspace)
{
    writeThreeArtworks(workspace);
    std::filesystem::remove(selectedOfThreeArtworks(workspace));
}

// The three artworks with the selected one's original, under a long file name, deleted: an export
// note of two lines under the canvas at the default window size.
void writeMissingOriginalLongTitle(const std::filesystem::path& workspace)
{
    // The first is read again under its long name.
    const std::array<ImageMetadata, 3> images = writeThreeImages(workspace);
    const std::filesystem::path original = workspace / "artworks"
        / "Harbour at dusk, second proof after the colour corrections of the spring exhibition, north wall.png";
    std::filesystem::rename(selectedOfThreeArtworks(workspace), original);
    const ImageMetadata longTitled = ImageMetadata::load(*FileURL::fromPath(original));
    writeRoll(workspace, RollLayout::rollWidthInches, {{longTitled, 24}, {images[1], 16}, {images[2], 10, 1}});
    std::filesystem::remove(original);
}

// Three artworks whose selected one's original was replaced by a square image.
void writeChangedOriginal(const std::filesystem::path& workspace)
{
    writeThreeArtworks(workspace);
    writeImage(selectedOfThreeArtworks(workspace), 600, 600, QColor(0x6b, 0x1d, 0x2a), QColor(0xf0, 0xe0, 0xc0), 30);
}

// The same three on a 44.5-inch roll, too narrow for the first two side by side.
void writeRoll44Point5(const std::filesystem::path& workspace)
{
    const auto [harbour, portrait, field] = writeThreeImages(workspace);
    writeRoll(workspace, 44.5, {{harbour, 24}, {portrait, 16}, {field, 10}});
}

// Four banners as wide as the roll allows, then two narrower ones side by side: 1,200 inches of
// roll, beyond the driver's longest page.
void writeLongRoll(const std::filesystem::path& workspace)
{
    const std::filesystem::path images = workspace / "artworks";
    std::filesystem::create_directories(images);
    const ImageMetadata banner = writeImage(images / "Coastline banner.png", 550, 2350, QColor(0x16, 0x4a, 0x6b),
                                            QColor(0xf2, 0xc1, 0x6d), 10);
    const ImageMetadata column = writeImage(images / "Birch column.png", 250, 2350, QColor(0xe8, 0xe4, 0xda),
                                            QColor(0x3c, 0x33, 0x2a), 10);
    std::vector<Placed> artworks(4, {banner, 55});
    artworks.insert(artworks.end(), 2, {column, 25});
    writeRoll(workspace, RollLayout::rollWidthInches, artworks);
}

// An autosave that is not JSON: the program starts with an empty roll, the autosave off and the
// decoder's description in the alert.
void writeUnreadableAutosave(const std::filesystem::path& workspace)
{
    std::ofstream(workspace / RollWorkspaceFile::autosaveFileName, std::ios::binary) << "{\"version\": 1, \"layout\": {\"items\": [";
}

// Two observations of one run, the first recorded while the program spoke Chinese (its colour mode
// is stored in Chinese), the second in English with an ICC.
void writeJournal(const std::filesystem::path& workspace)
{
    const PrintJournalStore journal(workspace);
    const auto observation = [](VaskelLanguage language, ColorManagementMode mode, QTime time, std::int64_t sequence) {
        const VaskelLanguage::ScopedOverride speaking(language);
        PrintObservation record;
        record.createdAt = ReferenceDate::fromDateTime(QDateTime(QDate::currentDate(), time));
        record.sequenceNumber = sequence;
        record.media = QString::fromUtf8(CanvasMedia::name);
        record.colorMode = mode.label();
        return record;
    };
    PrintObservation first = observation(VaskelLanguage::simplifiedChinese, ColorManagementMode::driverManaged, QTime(9, 40), 3);
    first.result = PrintObservationResult::purple;
    first.note = QStringLiteral("右上角偏紫，喷嘴检查图案完整");
    first.artwork = QStringLiteral("未指定作品");
    first.preset = QStringLiteral("自定义");
    journal.append(first);
    PrintObservation second = observation(VaskelLanguage::english, ColorManagementMode::appManaged, QTime(10, 15), 4);
    second.result = PrintObservationResult::normal;
    second.note = QStringLiteral("Same artwork after a nozzle check; colour even across the sheet.");
    second.artwork = QStringLiteral("harbour-dusk.tif");
    second.preset = QStringLiteral("HP Canvas · 60 in · 2.5-inch border");
    second.iccSHA256 = QStringLiteral("3c9e1f0a7b2d4e6f8a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f");
    journal.append(second);
}

// The iPF9400 queue of the screenshot command's private scheduler, which the fixtures' bound
// presets and staged job name.
constexpr const char* schedulerQueue = "Canon_iPF9400";

// A driver-managed preset of the bordered page `widthInches` wide for an 18000 × 12000 image.
PrintPreset borderedPreset(const char* name, double widthInches)
{
    return {.id = QUuid::createUuid(),
            .name = QString::fromUtf8(name),
            .settings = BorderedArtworkLayout::settingsForPageWidth(widthInches, ArtPrintLayout::velkoPixelWidth,
                                                                    ArtPrintLayout::velkoPixelHeight, DocumentSettings{}),
            .mediaName = QString::fromUtf8(CanvasMedia::name)};
}

// Two presets in a folder where the inch migration has run: "Matte roll" (60 inches, bound to the
// scheduler's iPF9400 queue) and, saved later and so listed first, an app-managed 36-inch proof
// preset with a 600 dpi quality record and a managed ICC copy.
void writePresets(const std::filesystem::path& workspace)
{
    const PresetStore store(workspace / "presets");
    const PrintPreset matte = store.save(borderedPreset("Matte roll", 60));

    const std::filesystem::path profile = workspace / "Proof sRGB.icc";
    std::ofstream(profile, std::ios::binary) << systemSRGBProfile().toStdString();
    PrintPreset proof = borderedPreset("Gloss proof · 36 in", 36);
    proof.mediaName = QStringLiteral("Canon Glossy Photo Paper");
    proof.driverQuality = DriverOptionSelection{QStringLiteral("Resolution"), QStringLiteral("600dpi")};
    proof.colorWorkflow = {.mode = ColorManagementMode::appManaged, .intent = ColorRenderingIntent::perceptual};
    proof.iccAsset = store.importICC(profile);
    std::filesystem::remove(profile);
    store.save(proof);

    CanvasPreference{.printerName = QString::fromUtf8(schedulerQueue), .presetID = matte.id}
        .write(workspace / CanvasPreference::fileName);
    InchLayoutMarker::write(workspace / InchLayoutMarker::fileName);
}

// A data folder from before the bordered inch layout: the 60 × 40-inch preset under its old name,
// bound to the scheduler's iPF9400 queue, and no migration marker.
void writeLegacyCanvasPreset(const std::filesystem::path& workspace)
{
    const PresetStore store(workspace / "presets");
    DocumentSettings page;
    page.widthMM = 1524;
    page.heightMM = 1016;
    page.marginMM = 12.7;
    page.driverPageSize = QStringLiteral("Roll60x40");
    const PrintPreset legacy = store.save({.id = QUuid::createUuid(),
                                           .name = QStringLiteral("HP J3E87B · VELKO 60 × 40"),
                                           .settings = page,
                                           .mediaName = QString::fromUtf8(CanvasMedia::name)});
    CanvasPreference{.printerName = QString::fromUtf8(schedulerQueue), .presetID = legacy.id}
        .write(workspace / CanvasPreference::fileName);
}

// The PDF of `layout` staged as `job` in the queue folder `workspace`; returns what the render read.
std::vector<RollSourceAudit> renderStagedPDF(const std::filesystem::path& workspace, const RollLayout& layout,
                                             const StagedJob& job)
{
    const std::filesystem::path pdf = workspace / job.pdfFileName().toStdString();
    return RollPDFRenderer::render(layout, job.title, *FileURL::fromPath(pdf), ColorWorkflow(), std::nullopt);
}

// Two staged jobs with their PDFs. The newest, staged today for the iPF9400 queue, is the three
// artworks on a 60-inch roll with everything the program records now. The other was staged by an
// earlier version on a cut sheet: no printer named, no layout, media, colour or quality recorded,
// and a 0.5-inch margin.
void writeStagedJobs(const std::filesystem::path& workspace)
{
    const auto [harbour, portrait, field] = writeThreeImages(workspace);
    const RollLayout roll = placedRoll(RollLayout::rollWidthInches, {{harbour, 24}, {portrait, 16}, {field, 10, 1}}).layout;
    const RollStagingSnapshot snapshot{.id = QUuid::createUuid(),
                                       .layout = roll,
                                       .colorWorkflow = ColorWorkflow(),
                                       .iccAsset = std::nullopt,
                                       .mediaName = QString::fromUtf8(CanvasMedia::name),
                                       .qualityChoice = QStringLiteral("600dpi"),
                                       .presetName = std::nullopt,
                                       .printerName = QString::fromUtf8(schedulerQueue)};
    const ReferenceDate today = ReferenceDate::fromDateTime(QDateTime(QDate::currentDate(), QTime(9, 30)));
    // The job names its PDF, and what the render read completes the job.
    const StagedJob unrendered = makeStagedJob(snapshot, {}, today);
    const StagedJob current = makeStagedJob(snapshot, renderStagedPDF(workspace, roll, unrendered), today);

    const RollLayout sheet = placedRoll(29, {{harbour, 24}}).layout;
    StagedJob older{.id = QUuid::createUuid(),
                    .title = QStringLiteral("Harbour at dusk · proof sheet"),
                    .createdAt = ReferenceDate::fromDateTime(QDateTime(QDate(2024, 11, 5), QTime(16, 10))),
                    .settings = {.widthMM = PrintUnits::millimetresFromInches(sheet.widthInches),
                                 .heightMM = PrintUnits::millimetresFromInches(sheet.lengthInches()),
                                 .marginMM = 12.7,
                                 .placement = Placement::fit,
                                 .paperSource = QStringLiteral("单张纸"),
                                 .mediaNote = {},
                                 .driverPageSize = {}}};
    older.sourceProfile = renderStagedPDF(workspace, sheet, older).front().sourceProfileName;
    LocalQueueStore(workspace).save({current, older});
}

constexpr std::array fixtures{
    ScreenshotFixture{"empty", "a first start: no layout, no stores, no queues", writeNothing},
    ScreenshotFixture{"three-artworks", "three artworks on a 60-inch roll, one turned a quarter", writeThreeArtworks},
    ScreenshotFixture{"long-roll", "six artworks making a roll of 1,200 inches", writeLongRoll},
    ScreenshotFixture{"roll-44.5-inch", "three artworks on a 44.5-inch roll; try it under LC_ALL=de_DE.UTF-8",
                      writeRoll44Point5},
    ScreenshotFixture{"missing-original", "three artworks; the selected one's original was deleted", writeMissingOriginal},
    ScreenshotFixture{"missing-original-long-title",
                      "three artworks; the selected one's original, with a long file name, was deleted: a two-line "
                      "export note",
                      writeMissingOriginalLongTitle},
    ScreenshotFixture{"changed-original", "three artworks; the selected one's original now has another pixel size",
                      writeChangedOriginal},
    ScreenshotFixture{"unreadable-autosave", "an autosaved layout that is not JSON", writeUnreadableAutosave},
    ScreenshotFixture{"journal", "two physical observations, one recorded in Chinese", writeJournal},
    ScreenshotFixture{"presets", "two presets, one bound to the private scheduler's iPF9400 queue", writePresets},
    ScreenshotFixture{"legacy-canvas-preset", "a bound 60-inch preset with its legacy name, not yet migrated to inches",
                      writeLegacyCanvasPreset},
    ScreenshotFixture{"staged-jobs", "two staged jobs, one from an earlier version on a cut sheet", writeStagedJobs},
};

} // namespace

std::span<const ScreenshotFixture> ScreenshotFixture::all()
{
    return fixtures;
}

const ScreenshotFixture* ScreenshotFixture::named(std::string_view name)
{
    const auto found = std::ranges::find(fixtures, name, &ScreenshotFixture::name);
    return found == fixtures.end() ? nullptr : &*found;
}

} // namespace vaskel
