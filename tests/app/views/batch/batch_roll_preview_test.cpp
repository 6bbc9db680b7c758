/*
 * Checks how the batch roll preview fits a roll layout into a widget. previewGeometry is tested on
 * its own for the scale, the roll rectangle and each artwork's trim frame, image rectangle,
 * quarter turns and number position. BatchRollPreview is then drawn in a real shell, and its grab
 * is sampled at those same rectangles. Previews go into the model through the test access class,
 * and one artwork is left without a preview to check the white fallback with its dashed frame and
 * number. The accessible label is checked under a German locale, so the decimal comma shows that
 * numbers follow the locale in both languages.
 */
#include "roll_model_fixture.h"
#include "shell_fixture.h"
#include "view_harness.h"

#include "app/views/batch/batch_roll_preview.h"
#include "app/views/roll/display_image_cache.h"
#include "app/views/widgets/vaskel_theme.h"

#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "vaskel_model_test_access.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::makeArtwork;
using testing::Shell;

// A square artwork (3000 × 3000 pixels) printed `width` inches wide, its trim frame at (x, y).
RollArtwork square(double width, double x, double y)
{
    // The 3000 × 3000 pixel size makes the artwork square, so its printed height equals the width
    // passed in.
    return makeArtwork("square", width, x, y, 3000, 3000);
}

// Only the items are set; every other layout field keeps its default.
RollLayout rollOf(std::vector<RollArtwork> items)
{
    RollLayout layout;
    layout.items = std::move(items);
    return layout;
}

struct GeometryCase {
    const char* name;
    RollLayout layout;
    QSizeF area;
    double scale;
    QRectF roll;
};

TEST(BatchPreviewGeometry, ScalesTheRollIntoTheAreaAtTheTopCentredAcross)
{
    // The expected numbers fit a 12-pixel total margin. The scale is the smaller of (area width −
    // 12) / 60 and (area height − 12) / roll length, and the roll is centred across. For "wide",
    // (612 − 12) / 60 = 10 and the roll starts at (612 − 600) / 2 = 6. For "tall", (252 − 12) /
    // 240 = 1 is below 280 / 60, so x = (292 − 60) / 2 = 116. For "tiny", 10 − 12 would go
    // negative, so the scale stays 0 and the roll sits at 10 / 2 = 5.
    const GeometryCase cases[] = {
        // 60 × 240 inches: the length limits.
        {"tall", rollOf({square(55, 0, 180)}), {292, 252}, 1, {116, 0, 60, 240}},
        // 60 × 10 inches: the width limits.
        {"wide", rollOf({square(5, 0, 0)}), {612, 512}, 10, {6, 0, 600, 100}},
        // No length counts as one inch: 5 pixels per inch, not the width's 10.
        {"empty", rollOf({}), {612, 17}, 5, {156, 0, 300, 0}},
        // Smaller than the margin: nothing is drawn, at no negative scale.
        {"tiny", rollOf({square(5, 0, 0)}), {10, 10}, 0, {5, 0, 0, 0}},
    };
    for (const GeometryCase& test : cases) {
        SCOPED_TRACE(test.name);
        const BatchPreviewGeometry geometry = previewGeometry(test.layout, test.area);
        EXPECT_DOUBLE_EQ(geometry.scale, test.scale);
        EXPECT_EQ(geometry.roll, test.roll);
        // Every item gets an entry, even when the scale is zero.
        EXPECT_EQ(geometry.artworks.size(), test.layout.items.size());
    }
}

TEST(BatchPreviewGeometry, PlacesEachArtworkItsFrameItsTurnedBoxAndItsNumber)
{
    // 3000 × 2000 pixels: 12 × 8 inches laid flat, 8 × 12 across and along the roll when turned.
    RollArtwork flat = makeArtwork("flat", 12, 0, 0);
    // After the title come the width, x, y and pixel size, then the number of quarter turns; five
    // reduces to one.
    RollArtwork turned = makeArtwork("turned", 8, 20, 4, 3000, 2000, 5);
    const BatchPreviewGeometry geometry = previewGeometry(rollOf({flat, turned}), {612, 512});
    ASSERT_DOUBLE_EQ(geometry.scale, 10);
    ASSERT_EQ(geometry.artworks.size(), 2u);

    const BatchPreviewGeometry::Artwork& first = geometry.artworks[0];
    // At scale 10, a 2.5-inch border on each side makes the trim 17 × 13 inches, which is 170 ×
    // 130 pixels, starting at the roll's left edge x = 6. The artwork sits 25 pixels in at (31,
    // 25). The number is centred in the 25-pixel corner square at 6 + 12.5 and 0 + 12.5.
    EXPECT_EQ(first.trim, QRectF(6, 0, 170, 130));
    EXPECT_EQ(first.artwork, QRectF(31, 25, 120, 80));
    EXPECT_EQ(first.imageBox, QSizeF(120, 80));
    EXPECT_EQ(first.quarterTurns, 0);
    EXPECT_EQ(first.numberCentre, QPointF(18.5, 12.5));

    const BatchPreviewGeometry::Artwork& second = geometry.artworks[1];
    // The frame at (20, 4) inches lands at 6 + 200 = 206 and 40 pixels. Turned, the trim becomes
    // 13 × 17 inches, and the number again sits 12.5 pixels in from the trim's corner.
    EXPECT_EQ(second.trim, QRectF(206, 40, 130, 170));
    EXPECT_EQ(second.artwork, QRectF(231, 65, 80, 120));
    EXPECT_EQ(second.imageBox, QSizeF(120, 80)) << "the image's own orientation";
    EXPECT_EQ(second.quarterTurns, 1) << "five turns are one";
    EXPECT_EQ(second.numberCentre, QPointF(218.5, 52.5));
}

// 40 × 20 pixels, red on the left half and blue on the right.
Raster redBlue()
{
    // Pixels are packed three bytes each (red, green, blue), row after row with no padding. The
    // left 20 columns are pure red and the right 20 pure blue.
    constexpr std::uint32_t width = 40, height = 20;
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            pixels.insert(pixels.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255)});
        }
    }
    Raster raster;
    raster.width = width;
    raster.height = height;
    raster.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    return raster;
}

bool isRed(const QColor& colour)
{
    // The loose thresholds let scaled and smoothed pixels still count as red; samples are taken
    // away from the red–blue boundary.
    return colour.red() > 200 && colour.green() < 40 && colour.blue() < 40;
}

bool isBlue(const QColor& colour)
{
    return colour.blue() > 200 && colour.red() < 40 && colour.green() < 40;
}

TEST(BatchRollPreview, DrawsPreviewsTurnedClockwiseFramesAndNumbers)
{
    Shell shell;
    // 4000 × 2000 pixels: twice as wide as high. Turned ones are half as wide across the roll.
    const RollArtwork flat = makeArtwork("flat", 20, 0, 0, 4000, 2000, 0);
    const RollArtwork quarter = makeArtwork("quarter", 10, 25, 0, 4000, 2000, 1);
    const RollArtwork upsideDown = makeArtwork("upside down", 20, 0, 25, 4000, 2000, 2);
    // No preview is added for this one: its id is left out of the map below.
    const RollArtwork missing = makeArtwork("missing", 20, 25, 25, 4000, 2000, 0);
    const RollLayout layout = rollOf({flat, quarter, upsideDown, missing});
    std::map<QUuid, ImageMetadata> previews;
    for (const RollArtwork& artwork : {flat, quarter, upsideDown}) {
        ImageMetadata preview = testing::previewOf(artwork);
        preview.preview = redBlue();
        previews.emplace(artwork.id, std::move(preview));
    }
    // The layout and previews are both set in the model before DisplayImageCache and the view are
    // built from it.
    VaskelModelTestAccess::setRollLayout(shell.model, layout);
    VaskelModelTestAccess::setArtworkPreviews(shell.model, std::move(previews));

    DisplayImageCache images(shell.model);
    BatchRollPreview view(shell.model, images);
    view.setRoll(layout);
    view.resize(612, 500);
    const QImage image = view.grab().toImage();
    // The geometry is recomputed from the view's own size and the grab is sampled at its
    // rectangles, so the two must agree. At 612 wide that gives (612 − 12) / 60 = 10.
    const BatchPreviewGeometry geometry = previewGeometry(layout, view.size());
    ASSERT_DOUBLE_EQ(geometry.scale, 10);
    // Maps fractions of an artwork's rectangle to a grab pixel: (0.25, 0.5) is a quarter across
    // and halfway down.
    const auto at = [&](std::size_t artwork, double x, double y) {
        const QRectF& rect = geometry.artworks[artwork].artwork;
        return image.pixelColor(QPointF(rect.x() + x * rect.width(), rect.y() + y * rect.height()).toPoint());
    };

    EXPECT_TRUE(isRed(at(0, 0.25, 0.5)) && isBlue(at(0, 0.75, 0.5))) << "as it is";
    // A quarter turn clockwise moves the image's left (red) half to the top, so red is sampled
    // above blue.
    EXPECT_TRUE(isRed(at(1, 0.5, 0.25)) && isBlue(at(1, 0.5, 0.75))) << "a quarter clockwise: the left edge on top";
    EXPECT_TRUE(isBlue(at(2, 0.25, 0.5)) && isRed(at(2, 0.75, 0.5))) << "upside down";
    EXPECT_TRUE(isRed(at(1, 0.5, 0.02)) && isBlue(at(1, 0.5, 0.98))) << "the turned preview fills its rectangle";

    // Without a preview: white inside, the dashed frame and the number in the border's corner.
    const BatchPreviewGeometry::Artwork& bare = geometry.artworks[3];
    // Sampling starts at 0.02 and steps by 0.06, which keeps it inside the rectangle's edges.
    for (double x = 0.02; x < 1; x += 0.06) {
        for (double y = 0.02; y < 1; y += 0.06) {
            ASSERT_EQ(at(3, x, y), QColor(Qt::white)) << x << ", " << y;
        }
    }
    int frameDots = 0, frameGaps = 0;
    // Walks the trim's top row from two pixels in to the artwork's right edge, counting white
    // pixels as gaps and every other colour as dashes.
    for (int x = int(bare.trim.left()) + 2; x < int(bare.artwork.right()); ++x) {
        const QColor colour = image.pixelColor(x, int(bare.trim.top()));
        colour == QColor(Qt::white) ? ++frameGaps : ++frameDots;
    }
    EXPECT_GT(frameDots, 20);
    EXPECT_GT(frameGaps, 20) << "dashed";
    int numberInk = 0;
    // Searches a 13 × 13 pixel square around the number's centre; pixels with lightness under 100
    // count as the number's ink.
    for (int dx = -6; dx <= 6; ++dx) {
        for (int dy = -6; dy <= 6; ++dy) {
            numberInk += image.pixelColor((bare.numberCentre + QPointF(dx, dy)).toPoint()).lightness() < 100;
        }
    }
    EXPECT_GT(numberInk, 3) << "the number 4";
    // (2, 2) lies left of the roll, which starts at x = 6 at this scale.
    EXPECT_EQ(image.pixelColor(QPoint(2, 2)), VaskelTheme::background.color()) << "beside the roll";
}

TEST(BatchRollPreview, NamesTheRollForAccessibility)
{
    // The German locale gives decimals a comma, and the expected strings keep it under both
    // languages.
    const ScopedDefaultLocale locale("de_DE");
    // With the 2.5-inch borders seen above, the trims are 10 and 5.5 + 5 = 10.5 inches long, and
    // the longer one gives the roll's 10,5 inches.
    const RollLayout layout = rollOf({square(5, 0, 0), square(5.5, 10, 0)});
    {
        const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
        EXPECT_EQ(BatchRollPreview::accessibleLabel(layout),
                  "Optimized preview, 60 inches wide, 10,5 inches long, 2 artworks");
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(BatchRollPreview::accessibleLabel(layout), "省布预览，60 英寸宽，10,5 英寸长，2 幅作品");
}

} // namespace
} // namespace vaskel
