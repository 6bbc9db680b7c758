/*
 * Tests how a batch sizing row writes and reads sizes and how it snaps them to quarter-inch sizes.
 * Sizes are written with two decimals on the quarter-inch grid and up to six otherwise, in the
 * default locale; labels follow the message language. A BatchSizeDraft opens on the nearest grid
 * size; an edit rewrites only the other field's text and keeps the typed text until commit.
 * request then yields the snapped sizes or throws a message prefixed with the artwork's title.
 * Each test sets the locale and the language, because the expected texts depend on both.
 */
#include "app/model/artwork_size_text.h"
#include "app/model/batch_arrangement_preview.h"
#include "app/model/batch_size_draft.h"

#include "base/decimal_format.h"
#include "roll_model_fixture.h"
#include "kit/layout/quarter_inch_artwork_sizing.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "scoped_default_locale.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vaskel {
namespace {

using testing::makeArtwork;

// A 3:2 artwork on a 60-inch roll: its quarter-inch sizes are the multiples of 0.75 × 0.5 inch.
BatchSizeDraft landscapeRow(double widthInches = 24)
{
    return BatchSizeDraft::opened(makeArtwork("Harbour", widthInches), 60);
}

std::string requestMessage(const BatchSizeDraft& row)
{
    // Returns the message of the VaskelError that request throws, for rows that are expected to
    // refuse.
    return thrownMessage<VaskelError>([&] { row.request(); });
}

// Runs the kit's quarter-inch sizing directly, by width with both dimensions on a 60-inch roll, so
// a row's sizingIssue can be checked against exactly that message; empty when sizing succeeds.
QString sizingMessage(const RollArtwork& artwork, double target)
{
    try {
        QuarterInchArtworkSizing::size(artwork, target, QuarterInchArtworkSizing::Dimension::width, 60,
                                       QuarterInchArtworkSizing::Strategy::bothDimensions);
    } catch (const VaskelError& error) {
        return error.message();
    }
    return {};
}

TEST(ArtworkSizeText, TwoDigitsOnTheQuarterInchGridUpToSixOtherwise)
{
    const ScopedDefaultLocale english("en_US");
    struct Case { double inches; const char* text; };
    for (const auto& [inches, text] : {
             // 12.2500000009 counts as on the grid and is written 12.25, while 12.251 is off it
             // and keeps three digits; 1/3 is cut to six.
             Case{12, "12.00"}, {12.5, "12.50"}, {-0.25, "-0.25"}, {0, "0.00"}, {12.2500000009, "12.25"},
             {12.251, "12.251"}, {12.3, "12.3"}, {1.0 / 3, "0.333333"}, {0.125, "0.125"}, {1500.75, "1500.75"},
             {std::numeric_limits<double>::max(), nullptr}, {NAN, nullptr}, {INFINITY, nullptr},
         }) {
        const QString written = artworkSizeText(inches);
        // For max, NaN and infinity the only expectation is that the plain six-digit decimal
        // formatter is used.
        if (text) {
            EXPECT_EQ(written, QString::fromUtf8(text)) << inches;
        } else {
            EXPECT_EQ(written, formatDecimal(inches, 6, false)) << inches;
        }
    }
    // German uses the decimal comma, and thousands are not grouped.
    const ScopedDefaultLocale german("de_DE");
    EXPECT_EQ(artworkSizeText(1234.5), "1234,50");
}

TEST(BatchNumber, ZeroToSixDigitsWithoutGrouping)
{
    struct Case { const char* locale; double value; const char* text; };
    for (const auto& [locale, value, text] : {
             // Whole numbers show no decimals, 2/3 rounds to 0.666667, and neither locale groups
             // thousands.
             Case{"en_US", 1.5, "1.5"}, {"de_DE", 1.5, "1,5"}, {"en_US", 2, "2"}, {"en_US", 1.0 / 3, "0.333333"},
             {"en_US", 2.0 / 3, "0.666667"}, {"en_US", 1234.5, "1234.5"}, {"de_DE", 98765.25, "98765,25"},
         }) {
        const ScopedDefaultLocale scope(locale);
        EXPECT_EQ(batchNumber(value), QString::fromUtf8(text)) << locale << " " << value;
    }
}

TEST(BatchDimension, LabelsFollowTheMessageLanguage)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(batchDimensionLabel(BatchDimension::width), "Artwork width");
    EXPECT_EQ(batchDimensionLabel(BatchDimension::height), "Artwork height");
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(batchDimensionLabel(BatchDimension::width), "画面宽度");
    EXPECT_EQ(batchDimensionLabel(BatchDimension::height), "画面高度");
}

TEST(BatchSizeDraft, OpensOnTheNearestQuarterInchSize)
{
    const ScopedDefaultLocale english("en_US");
    struct Case { std::int64_t pixelWidth, pixelHeight; double width; std::int64_t turns; const char* widthText; const char* heightText; };
    for (const auto& [pixelWidth, pixelHeight, width, turns, widthText, heightText] : {
             // A 3:2 image at 24 inches is already on the grid: 24 = 32 × 0.75 and 16 = 32 × 0.5.
             Case{3000, 2000, 24, 0, "24.00", "16.00"},
             // 10 inches lies between the grid sizes 9.75 and 10.5.
             {3000, 2000, 10, 0, "9.75", "6.50"},
             // Laid turned, the row's width is the original's height.
             {3000, 2000, 16, 1, "16.00", "24.00"},
         }) {
        const RollArtwork artwork = makeArtwork("A", width, 0, 0, pixelWidth, pixelHeight, turns);
        const BatchSizeDraft row = BatchSizeDraft::opened(artwork, 60);
        EXPECT_EQ(row.widthText, widthText);
        EXPECT_EQ(row.heightText, heightText);
        // The numeric sizes equal what their texts show, so the displayed size is the one
        // requested.
        EXPECT_DOUBLE_EQ(*row.width, row.widthText.toDouble());
        EXPECT_DOUBLE_EQ(*row.height, row.heightText.toDouble());
        EXPECT_EQ(row.item, artwork);
        EXPECT_EQ(row.reference, artwork);
        EXPECT_TRUE(row.enabled);
        EXPECT_FALSE(row.sizingIssue);
    }
}

TEST(BatchSizeDraft, ARowWithoutAQuarterInchSizeKeepsItsSizeAndIssue)
{
    const ScopedDefaultLocale english("en_US");
    const VaskelLanguage::ScopedOverride language(VaskelLanguage::english);
    // 3001:2000 has no proportional pair of quarter-inch multiples narrower than the roll.
    const RollArtwork artwork = makeArtwork("Odd", 3001.0 / 300, 0, 0, 3001, 2000);
    const BatchSizeDraft row = BatchSizeDraft::opened(artwork, 60);
    // The texts fall back to the artwork's exact size, 3001/300 = 10.003333 and 2000/300 =
    // 6.666667, in up to six digits.
    EXPECT_EQ(row.widthText, "10.003333");
    EXPECT_EQ(row.heightText, "6.666667");
    EXPECT_EQ(row.width, artwork.widthInches);
    EXPECT_EQ(row.height, artwork.heightInches());
    ASSERT_TRUE(row.sizingIssue);
    EXPECT_EQ(*row.sizingIssue, sizingMessage(artwork, artwork.widthInches));
    // request throws the stored issue prefixed with the title in curly quotes.
    EXPECT_EQ(requestMessage(row), "“Odd”: " + row.sizingIssue->toStdString());
}

TEST(BatchSizeDraft, TypingRewritesOnlyTheOtherFieldUntilCommitted)
{
    const ScopedDefaultLocale english("en_US");
    BatchSizeDraft row = landscapeRow();
    // 24.1 snaps to the nearest grid width, 24 (height 16), but the typed text stays until commit
    // rewrites it.
    row.edit("24.1", BatchDimension::width);
    EXPECT_EQ(row.widthText, "24.1");
    EXPECT_EQ(row.heightText, "16.00");
    EXPECT_EQ(row.width, 24);
    EXPECT_EQ(row.height, 16);
    row.commit();
    EXPECT_EQ(row.widthText, "24.00");
    EXPECT_EQ(row.heightText, "16.00");

    // 16.3 snaps to 16.5 = 33 × 0.5, so the width becomes 33 × 0.75 = 24.75; the width text
    // changes at once, the height text only at commit.
    row.edit("16.3", BatchDimension::height);
    EXPECT_EQ(row.widthText, "24.75");
    EXPECT_EQ(row.heightText, "16.3");
    // The request carries the snapped sizes even though heightText still reads 16.3.
    const BatchArtworkSizeRequest request = row.request();
    EXPECT_EQ(request, (BatchArtworkSizeRequest{row.id(), 24.75, row.height}));
    EXPECT_DOUBLE_EQ(*row.height, 16.5);
}

TEST(BatchSizeDraft, TypedNumbersFollowTheUsersLocale)
{
    const ScopedDefaultLocale german("de_DE");
    BatchSizeDraft row = landscapeRow();
    // 16,5 is German for 16.5, which gives the same 24.75 width as in English, written with a
    // comma.
    row.edit("16,5", BatchDimension::height);
    EXPECT_EQ(row.widthText, "24,75");
    row.edit("30.000", BatchDimension::width);
    EXPECT_EQ(row.width, 30) << "a point still reads as the decimal separator";
    row.edit("1.000,5", BatchDimension::width);
    EXPECT_FALSE(row.width) << "grouping is not read";
}

TEST(BatchSizeDraft, TextThatIsNoNumberIsSilentUntilRequested)
{
    const ScopedDefaultLocale english("en_US");
    const VaskelLanguage::ScopedOverride language(VaskelLanguage::english);
    // Empty text, letters, a unit suffix and a comma that English reads only as grouping all fail
    // to parse.
    for (const char* text : {"", "abc", "24 in", "1,5"}) {
        BatchSizeDraft row = landscapeRow();
        row.edit(text, BatchDimension::width);
        EXPECT_EQ(row.widthText, text);
        // The width becomes empty, while the height and its text keep the last good size; no
        // sizing issue is raised until request.
        EXPECT_FALSE(row.width) << text;
        EXPECT_EQ(row.height, 16) << text;
        EXPECT_EQ(row.heightText, "16.00") << text;
        EXPECT_FALSE(row.sizingIssue) << text;
        row.commit();
        EXPECT_EQ(row.widthText, text) << "an unsized row keeps its texts";
        EXPECT_EQ(requestMessage(row), "“Harbour”: Enter a valid size greater than zero, in inches.") << text;
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    BatchSizeDraft row = landscapeRow();
    row.edit("", BatchDimension::height);
    // The Chinese message puts the title in corner brackets followed by a full-width colon.
    EXPECT_EQ(requestMessage(row), "「Harbour」：请输入大于零的有效英寸尺寸。");
}

TEST(BatchSizeDraft, AFailedSizingNamesTheTitleInEitherLanguage)
{
    const ScopedDefaultLocale english("en_US");
    struct Case { VaskelLanguage language; const char* prefix; };
    for (const auto& [language, prefix] : {Case{VaskelLanguage::english, "“Harbour”: "}, {VaskelLanguage::simplifiedChinese, "「Harbour」："}}) {
        const VaskelLanguage::ScopedOverride scope(language);
        BatchSizeDraft row = landscapeRow();
        // 100 inches finds no quarter-inch size on the 60-inch roll, so the row stores the kit's
        // message and leaves the height at its last good size.
        row.edit("100", BatchDimension::width);
        ASSERT_TRUE(row.sizingIssue);
        EXPECT_EQ(*row.sizingIssue, sizingMessage(row.reference, 100));
        EXPECT_EQ(row.width, 100) << "the edited number keeps the parsed value";
        EXPECT_EQ(row.height, 16);
        EXPECT_EQ(row.heightText, "16.00");
        row.commit();
        EXPECT_EQ(row.widthText, "100");
        EXPECT_EQ(requestMessage(row), prefix + row.sizingIssue->toStdString());

        // 30 inches is on the grid (40 × 0.75), giving height 40 × 0.5 = 20, and the earlier issue
        // is cleared.
        row.edit("30", BatchDimension::width);
        EXPECT_FALSE(row.sizingIssue) << "every edit starts afresh";
        EXPECT_DOUBLE_EQ(*row.height, 20);
    }
}

} // namespace
} // namespace vaskel
