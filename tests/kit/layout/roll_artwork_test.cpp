/*
 * Checks RollArtwork, one artwork on the roll: construction with make, the rectangles of the
 * printed area and of its manual-trim frame, and three levels of validation. coreValidationError
 * judges the artwork alone, sizeValidationError adds a roll width, and validationError adds
 * position, frame placement and coordinate precision. The cases pin which broken rule each level
 * reports first.
 */
#include "kit/layout/roll_artwork.h"
#include "localization/vaskel_language.h"
#include "roll_fixtures.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QLocale>

#include <cmath>
#include <functional>

namespace vaskel {
namespace {

using testing::artwork;

const char* const sourceMessage = "Artwork must reference a local source image file.";
const char* const pixelMessage = "Artwork pixel width and height must be positive.";
const char* const originalMessage = "Original physical dimensions must be valid positive values in inches.";
const char* const rotationMessage = "Rotation must be 0, 90, 180 or 270 degrees.";
const char* const aspectMessage = "The original physical dimensions do not match the pixel aspect ratio. The operation was stopped to avoid distortion.";
const char* const sizeMessage = "Artwork dimensions must be valid positive values in inches.";
const char* const widestMessage = "The artwork width plus two 2.5-inch manual-trim borders must not exceed 60 inches. Reduce its size.";
const char* const rollMessage = "Roll width must be a valid value greater than 5 and no more than 60 inches to retain both 2.5-inch white borders.";
const char* const positionMessage = "Artwork positions must be valid nonnegative values in inches.";
const char* const precisionMessage = "These coordinates or dimensions exceed the precision needed to retain the artwork and its 2.5-inch manual-trim borders.";

// Starts from a 3000 × 2000 fixture and applies one change, so each case differs from a valid
// artwork only in the fields it sets.
RollArtwork changed(std::function<void(RollArtwork&)> change)
{
    RollArtwork item = artwork("A.jpg", 3000, 2000);
    change(item);
    return item;
}

// A null text stands for the expectation of no error.
std::optional<QString> message(const char* text)
{
    return text ? std::optional(QString::fromUtf8(text)) : std::nullopt;
}

TEST(RollArtwork, MakeFillsTitleOriginalsAndNaturalWidth)
{
    const auto url = *FileURL::fromPath("/art/画 作.tif");
    // The expected values describe a 10 × 20 inch original printed 20 wide and 10 high. The trim
    // frame starts at (1, 2) and adds 2.5 inches on every side, giving 25 × 15, with the artwork
    // inset to (3.5, 4.5).
    const RollArtwork item = RollArtwork::make(QUuid::createUuid(), url, std::nullopt, 3000, 6000, std::nullopt,
                                               std::nullopt, std::nullopt, 1, 2, 1);
    // The title is the file name, keeping its space and non-ASCII characters.
    EXPECT_EQ(item.title, QString::fromUtf8("画 作.tif"));
    EXPECT_EQ(item.originalWidthInches, 10);
    EXPECT_EQ(item.originalHeightInches, 20);
    EXPECT_EQ(item.widthInches, 20);
    EXPECT_EQ(item.heightInches(), 10);
    EXPECT_EQ(item.trimRectInches(), (Rect{1, 2, 25, 15}));
    EXPECT_EQ(item.artworkRectInches(), (Rect{3.5, 4.5, 20, 10}));
    EXPECT_EQ(item.scalePercent(), 100);
}

TEST(RollArtwork, CoreRulesApplyInOrder)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { RollArtwork item; const char* message; };
    // Each case also breaks a later rule, fixing the order as source, pixels, originals, rotation,
    // aspect and print width. An https URL, a file URL with a host and an encoded NUL are all
    // refused as sources. The aspect check is relative: a 30-inch original width off by 5e-11 of
    // itself passes, but off by 1e-9 it fails. A 55-inch print plus two borders reaches 60
    // exactly; overshooting by 1e-9 is tolerated, by 1e-5 it is not.
    const Case cases[] = {
        {changed([](auto& a) { a.sourceURL = *FileURL::fromString("https://host/a.jpg"); a.pixelWidth = 0; }), sourceMessage},
        {changed([](auto& a) { a.sourceURL = *FileURL::fromString("file://server/a.jpg"); }), sourceMessage},
        {changed([](auto& a) { a.sourceURL = *FileURL::fromString("file:///a%00.jpg"); }), sourceMessage},
        {changed([](auto& a) { a.pixelHeight = 0; a.originalWidthInches = NAN; }), pixelMessage},
        {changed([](auto& a) { a.originalWidthInches = INFINITY; a.rotationQuarterTurns = 4; }), originalMessage},
        {changed([](auto& a) { a.originalHeightInches = 0; }), originalMessage},
        {changed([](auto& a) { a.rotationQuarterTurns = -1; }), rotationMessage},
        {changed([](auto& a) { a.rotationQuarterTurns = 4; }), rotationMessage},
        {changed([](auto& a) { a.originalHeightInches = 6.6; a.originalWidthInches = 10; }), aspectMessage},
        {changed([](auto& a) { a.originalWidthInches = 10; a.originalHeightInches = 20.0 / 3; }), nullptr},
        {changed([](auto& a) { a.originalWidthInches = 30 * (1 + 5e-11); }), nullptr},
        {changed([](auto& a) { a.originalWidthInches = 30 * (1 + 1e-9); }), aspectMessage},
        {changed([](auto& a) { a.widthInches = 0; }), sizeMessage},
        {changed([](auto& a) { a.widthInches = NAN; }), sizeMessage},
        {changed([](auto& a) { a.widthInches = -1; }), sizeMessage},
        {changed([](auto& a) { a.widthInches = 55.000000001; }), nullptr},
        {changed([](auto& a) { a.widthInches = 55.00001; }), widestMessage},
    };
    for (const auto& [item, text] : cases) {
        EXPECT_EQ(item.coreValidationError(), message(text)) << item.sourceURL.string() << " " << item.widthInches;
    }
}

TEST(RollArtwork, SizeRulesUseTheRollWidthInTheUsersRegion)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const RollArtwork wide = changed([](auto& a) { a.widthInches = 55; });
    EXPECT_EQ(wide.sizeValidationError(60), std::nullopt);
    // 55 plus 5 fits 60 but not 59.99. The message shows the roll width to three decimals at most,
    // so 36.1254 appears as 36.125.
    EXPECT_EQ(wide.sizeValidationError(59.99),
              message("The artwork width plus two 2.5-inch manual-trim borders must not exceed 59.99 inches. Change its size or rotate it explicitly."));
    EXPECT_EQ(wide.sizeValidationError(36.1254).value_or(""), QString::fromUtf8(
              "The artwork width plus two 2.5-inch manual-trim borders must not exceed 36.125 inches. Change its size or rotate it explicitly."));
    // A roll width of 5 or less, above 60, or NaN gets the roll message instead of a width
    // comparison.
    for (const double width : {5.0, 60.0000001, double(NAN)}) {
        EXPECT_EQ(wide.sizeValidationError(width), message(rollMessage)) << width;
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(wide.sizeValidationError(42.5),
              message("作品宽度加两侧各 2.5 英寸手裁留白后不得超过 42.5 英寸；请主动修改作品尺寸或旋转作品。"));
}

TEST(RollArtwork, InchesInMessagesFollowTheRegionNotTheLanguage)
{
    // Numbers in messages use the decimal sign of the default locale, so the German region gives
    // 42,5 whatever the language.
    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(formatInchesForMessage(42.5), QStringLiteral("42,5"));
}

TEST(RollArtwork, FullRulesCheckPositionFrameAndPrecision)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { RollArtwork item; double roll; const char* message; };
    // Positions accept -0.0 but refuse any negative value, however small, and NaN. The 30-inch
    // print has a 35-inch frame, so x = 25 ends exactly at 60; 5e-10 beyond that is tolerated and
    // 1e-5 is not. At y = 1e17 adjacent doubles are 16 apart, so even finite positions there are
    // refused for precision.
    const Case cases[] = {
        {changed([](auto& a) { a.xInches = -0.0; a.yInches = -0.0; }), 60, nullptr},
        {changed([](auto& a) { a.xInches = -1e-12; }), 60, positionMessage},
        {changed([](auto& a) { a.yInches = NAN; }), 60, positionMessage},
        {changed([](auto& a) { a.xInches = 25; }), 60, nullptr},
        {changed([](auto& a) { a.xInches = 25 + 5e-10; }), 60, nullptr},
        {changed([](auto& a) { a.xInches = 25.00001; }), 60, "The complete manual-trim frame must lie within the 60-inch roll."},
        {changed([](auto& a) { a.xInches = 10; }), 42.5, "The complete manual-trim frame must lie within the 42.5-inch roll."},
        {changed([](auto& a) { a.yInches = 1e17; }), 60, precisionMessage},
        {changed([](auto& a) { a.yInches = 1e300; a.widthInches = 1e-300; }), 60, precisionMessage},
        {changed([](auto& a) { a.yInches = 1e308; a.widthInches = 55; }), 60, precisionMessage},
    };
    for (const auto& [item, roll, text] : cases) {
        EXPECT_EQ(item.validationError(roll), message(text)) << item.xInches << ", " << item.yInches;
    }
    // The overload without a roll width also accepts a 55-inch print.
    EXPECT_EQ(changed([](auto& a) { a.widthInches = 55; }).validationError(), std::nullopt);
}

} // namespace
} // namespace vaskel
