/*
 * Builds test previews and puts rolls straight into a model. pixelPreviewOf scales the artwork's
 * longer side to 60 pixels and fills every pixel with one RGB colour. placeRoll writes the layout,
 * previews and selection through the test access, and only then asks the model to sync its
 * selected artwork to that selection.
 */
#include "roll_view_fixture.h"

#include "vaskel_model_test_access.h"

#include <algorithm>
#include <cmath>

namespace vaskel::testing {

ImageMetadata pixelPreviewOf(const RollArtwork& artwork, QRgb colour)
{
    constexpr double longSide = 60;
    ImageMetadata preview = previewOf(artwork);
    // Worked example: a 400×200 px artwork gives scale 60/400 = 0.15, so the raster is 60×30.
    const double scale = longSide / double(std::max(artwork.pixelWidth, artwork.pixelHeight));
    Raster& raster = preview.preview;
    // The max with 1 keeps a very thin side from rounding to zero: for 1000×5 px, lround(5 × 0.06)
    // = 0 becomes 1.
    raster.width = std::max<std::uint32_t>(1, std::uint32_t(std::lround(double(artwork.pixelWidth) * scale)));
    raster.height = std::max<std::uint32_t>(1, std::uint32_t(std::lround(double(artwork.pixelHeight) * scale)));
    std::vector<std::uint8_t> pixels;
    for (std::size_t pixel = 0; pixel < std::size_t(raster.width) * raster.height; ++pixel) {
        // Three bytes per pixel in red, green, blue order, with no alpha, so the buffer holds
        // width × height × 3 bytes.
        pixels.insert(pixels.end(), {std::uint8_t(qRed(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qBlue(colour))});
    }
    raster.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    return preview;
}

void placeRoll(VaskelModel& model, const RollLayout& layout, std::map<QUuid, ImageMetadata> previews,
               std::optional<QUuid> selection)
{
    VaskelModelTestAccess::setRollLayout(model, layout);
    VaskelModelTestAccess::setArtworkPreviews(model, std::move(previews));
    VaskelModelTestAccess::setSelectedArtworkID(model, selection);
    model.syncSelectedArtwork();
}

} // namespace vaskel::testing
