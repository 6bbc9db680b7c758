/*
 * Sets up a rendered-roll test's working folder with art and out subfolders, builds artworks from
 * freshly written solid-colour PNGs, and queues answers for the fake file dialogs. twoArtworkRoll
 * places one artwork at the roll's top left and the other 10 inches before the given length.
 * useAppManagedColour picks a CMYK printer profile through a dialog answer and tags every loaded
 * preview as sRGB. It then switches to the app-managed workflow and requires that no export issue
 * remains.
 */
#include "rendered_roll_fixture.h"

#include "icc_fixtures.h"
#include "image_writers.h"
#include "test_files.h"
#include "vaskel_model_test_access.h"

namespace vaskel::testing {

namespace fs = std::filesystem;

// base_ reads folder_'s path, so folder_ has to be constructed first, which depends on the order
// in which the two members are declared.
RenderedRollTest::RenderedRollTest() : base_(folder_.path().toStdString())
{
    fs::create_directory(base_ / "art");
    fs::create_directory(base_ / "out");
}

RollLayout RenderedRollTest::twoArtworkRoll(double length, double width)
{
    RollLayout layout;
    layout.widthInches = width;
    // The second artwork starts 10 inches before the roll's end: for a length of 60 it sits at y
    // 50, 20 inches across.
    layout.items = {artworkFrom("Harbour.png", 40, 30, 10, 0, 0), artworkFrom("Field.png", 20, 20, 5, 20, length - 10)};
    return layout;
}

RollArtwork RenderedRollTest::artworkFrom(const char* name, std::uint32_t width, std::uint32_t height, double widthInches,
                                          double x, double y)
{
    // Files go under art by name, so reusing a name overwrites the earlier image.
    const fs::path file = base_ / "art" / name;
    writeFile(file, writePng({.width = width, .height = height, .samples = solid({200, 120, 40})}));
    // Loading the written file supplies the pixel size and the original size in inches that the
    // artwork is made from.
    const ImageMetadata image = ImageMetadata::load(*FileURL::fromPath(file));
    return RollArtwork::make(QUuid::createUuid(), image.url, std::nullopt, image.pixelWidth, image.pixelHeight,
                             image.originalWidthInches, image.originalHeightInches, widthInches, x, y, 0);
}

void RenderedRollTest::answer(const fs::path& file)
{
    // Each call queues one more answer for the fake file dialogs.
    dialogs_->answers.push_back({QString::fromStdString(file.string())});
}

void RenderedRollTest::useAppManagedColour()
{
    const fs::path profile = base_ / "Canvas.icc";
    writeFile(profile, icc::cmykPrinter());
    answer(profile);
    // The profile's answer is queued before inspectICC is called.
    model_->inspectICC();
    // The previews are copied, changed and written back through the test access, since only that
    // route replaces them.
    std::map<QUuid, ImageMetadata> previews = model_->artworkPreviews();
    for (auto& [id, preview] : previews) {
        preview.sourceColorProfile = {.embeddedICCData = icc::srgbDisplay(), .name = "sRGB"};
    }
    VaskelModelTestAccess::setArtworkPreviews(*model_, std::move(previews));
    useWorkflow(appManagedWorkflow(true));
    // A failed ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_EQ(model_->rollExportIssue(), std::nullopt);
}

} // namespace vaskel::testing
