/*
 * Implements the shared roll-test helpers and the RollModelTest fixture. Artworks are records
 * only, each with a fresh UUID and a file URL under /art built from its title. Layouts come from
 * appending such artworks, and previews copy an artwork's URL, pixel size and original size.
 * start() copies the fake services' pointers out before handing the services bundle to a new
 * VaskelModel, so model_ is null until start() runs, and place(), workspace() and artworkAt()
 * depend on it. Each autosave signal bumps writes_, which takeWrites() reads and resets.
 */
#include "roll_model_fixture.h"

#include "vaskel_model_test_access.h"

#include "base/file_bytes.h"

#include <QString>

namespace vaskel::testing {

RollArtwork makeArtwork(const char* title, double widthInches, double x, double y, std::int64_t pixelWidth,
                        std::int64_t pixelHeight, std::int64_t quarterTurns)
{
    // The path comes from the title alone, so two artworks with one title share a source URL while
    // their UUIDs differ.
    const auto url = FileURL::fromPath(std::string("/art/") + title + ".jpg");
    return RollArtwork::make(QUuid::createUuid(), *url, QString::fromUtf8(title), pixelWidth, pixelHeight, std::nullopt,
                             std::nullopt, widthInches, x, y, quarterTurns);
}

RollLayout appendedLayout(const std::vector<double>& widths, double rollWidth)
{
    RollLayout layout;
    layout.widthInches = rollWidth;
    // A one-character title that is bumped after each append: widths {20, 15, 10} give A, B and C.
    char title[] = "A";
    for (const double width : widths) {
        layout.append(makeArtwork(title, width), 0);
        ++title[0];
    }
    return layout;
}

ImageMetadata previewOf(const RollArtwork& artwork)
{
    // Only the URL, the pixel size and the original inches come from the artwork; the profile
    // fields and the image stay empty, and the size source is a fixed text.
    ImageMetadata preview{.url = artwork.sourceURL,
                          .pixelWidth = artwork.pixelWidth,
                          .pixelHeight = artwork.pixelHeight,
                          .profileName = {},
                          .sourceColorProfile = {},
                          .originalWidthInches = artwork.originalWidthInches,
                          .originalHeightInches = artwork.originalHeightInches,
                          .physicalSizeSource = QStringLiteral("文件标注 300 ppi"),
                          .preview = {}};
    return preview;
}

::testing::AssertionResult keepsPlace(const RollArtwork& after, const RollArtwork& before)
{
    // Doubles are compared with ==, so a place moved by any rounding fails. The failure message
    // shows both sides and adds a note when the identity changed.
    if (after.id == before.id && after.widthInches == before.widthInches && after.xInches == before.xInches
        && after.yInches == before.yInches && after.rotationQuarterTurns == before.rotationQuarterTurns) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "width " << after.widthInches << " at (" << after.xInches << ", "
                                         << after.yInches << "), " << after.rotationQuarterTurns << " turns; was "
                                         << before.widthInches << " at (" << before.xInches << ", " << before.yInches
                                         << "), " << before.rotationQuarterTurns << " turns"
                                         << (after.id == before.id ? "" : ", another identity");
}

ColorWorkflow appManagedWorkflow(bool confirmed)
{
    return {.mode = ColorManagementMode::appManaged,
            .intent = ColorRenderingIntent::relativeColorimetric,
            .driverColorCorrectionDisabledConfirmed = confirmed};
}

// folder_ is declared before qa_, so the temporary folder already exists when qa_ is built from
// its path.
RollModelTest::RollModelTest() : qa_(std::filesystem::path(folder_.path().toStdString()) / "qa")
{
    std::filesystem::create_directory(qa_);
}

void RollModelTest::start(bool exclusive)
{
    // The raw pointer is taken before the runner moves into the services, so the test can still
    // drive it once the model owns it.
    auto runner = std::make_unique<ManualRunner>();
    runner_ = runner.get();
    TestServices services(qa_, std::move(runner));
    services.bundle.dataFolderExclusive = exclusive;
    dialogs_ = services.fileDialogs;
    urlOpener_ = services.urlOpener;
    clock_ = services.clock;
    printingSystem_ = services.printingSystem;
    nativePrinting_ = services.nativePrinting;
    printDialogs_ = services.printDialogs;
    textEditingEnded_ = services.textEditingEnded;
    // The fake pointers are copied out above because the bundle is moved into the model here.
    model_ = std::make_unique<VaskelModel>(std::move(services.bundle));
    // Each autosave signal adds one to writes_.
    QObject::connect(model_.get(), &VaskelModel::rollLayoutAutosaved, [this] { ++writes_; });
}

void RollModelTest::startWithThreeArtworks()
{
    start();
    const RollLayout layout = appendedLayout({20, 15, 10});
    place(layout, layout.items[0].id);
}

void RollModelTest::place(const RollLayout& layout, std::optional<QUuid> selection)
{
    std::map<QUuid, ImageMetadata> previews;
    for (const RollArtwork& artwork : layout.items) {
        previews.emplace(artwork.id, previewOf(artwork));
    }
    VaskelModelTestAccess::setRollLayout(*model_, layout);
    VaskelModelTestAccess::setArtworkPreviews(*model_, std::move(previews));
    VaskelModelTestAccess::setSelectedArtworkID(*model_, selection);
    // Called after the layout, previews and selection are all set, so it sees the three together.
    model_->syncSelectedArtwork();
}

void RollModelTest::useWorkflow(const ColorWorkflow& workflow)
{
    // The first call carries the mode with the confirmation cleared; the second adds the
    // confirmation that `workflow` holds.
    ColorWorkflow unconfirmed = workflow;
    unconfirmed.driverColorCorrectionDisabledConfirmed = false;
    model_->setColorWorkflow(unconfirmed);
    model_->setColorWorkflow(workflow);
}

int RollModelTest::takeWrites()
{
    // Returns the count and resets it to 0, so each call sees only the writes since the previous
    // call.
    return std::exchange(writes_, 0);
}

QByteArray RollModelTest::fileBytes(const std::filesystem::path& file)
{
    return readFileBytes(file);
}

RollWorkspaceFile RollModelTest::workspace() const
{
    return {.layout = model_->rollLayout(),
            .selection = model_->selectedArtworkID(),
            .sizingDescriptions = model_->sizingDescriptions(),
            .gapInches = model_->arrangementGap()};
}

} // namespace vaskel::testing
