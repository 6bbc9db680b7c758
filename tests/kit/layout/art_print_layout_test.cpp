/*
 * Checks that the velko18K60Inch page, 1524 × 1016 mm (60 × 40 inches) on roll paper, prints the
 * velko pixel size at exactly 300 pixels per inch. It also checks that effectivePPI gives no value
 * for a zero pixel width, or for the page made with 600 as its first argument.
 */
#include "kit/layout/art_print_layout.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace vaskel {
namespace {

TEST(ArtPrintLayout, VelkoArtPrintResolvesAt300PPI)
{
    const DocumentSettings page = ArtPrintLayout::velko18K60Inch(0, Placement::fit);
    EXPECT_EQ(page.widthMM, 1524);
    EXPECT_EQ(page.heightMM, 1016);
    EXPECT_EQ(page.paperSource, QString::fromUtf8("卷纸"));
    const auto ppi = ArtPrintLayout::effectivePPI(ArtPrintLayout::velkoPixelWidth, ArtPrintLayout::velkoPixelHeight, page);
    ASSERT_TRUE(ppi);
    EXPECT_NEAR(*ppi, 300, 1e-9);
    EXPECT_EQ(ArtPrintLayout::velkoPixelCount, std::uint64_t(ArtPrintLayout::velkoPixelWidth * ArtPrintLayout::velkoPixelHeight));
}

TEST(ArtPrintLayout, EffectivePPIHasNoValueForUnprintableInput)
{
    EXPECT_EQ(ArtPrintLayout::effectivePPI(0, 100, ArtPrintLayout::velko18K60Inch(0, Placement::fit)), std::nullopt);
    EXPECT_EQ(ArtPrintLayout::effectivePPI(100, 100, ArtPrintLayout::velko18K60Inch(600, Placement::fit)), std::nullopt);
}

} // namespace
} // namespace vaskel
