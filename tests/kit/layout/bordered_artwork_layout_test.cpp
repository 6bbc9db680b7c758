/*
 * Tests BorderedArtworkLayout, which derives page settings in millimetres from one page side in
 * inches and the artwork's pixel size. The pixel aspect is kept inside a 2.5-inch border on every
 * side. The draft functions carry over the media note and paper source, and snap results that
 * overshoot the width or height limit by rounding. The settingsFor functions also check their
 * input and throw a VaskelError naming the first broken rule.
 */
#include "kit/layout/bordered_artwork_layout.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <cmath>
#include <functional>

namespace vaskel {
namespace {

// Values the drafts must replace (width, margin, placement, driver page size) or carry over (media
// note, paper source).
DocumentSettings base()
{
    DocumentSettings settings;
    settings.widthMM = 1;
    settings.marginMM = 1;
    settings.placement = Placement::fill;
    settings.mediaNote = QStringLiteral("matte canvas");
    settings.paperSource = QStringLiteral("roll 2");
    settings.driverPageSize = QStringLiteral("Custom");
    return settings;
}

TEST(BorderedArtworkLayout, PageKeepsThePixelAspectInsideTheBorder)
{
    // 65 inches is 1651 mm, and the inside, 60 wide, follows the 18000 × 12000 ratio to 40 high.
    // That gives a 45-inch, 1143 mm page. The margin is 2.5 × 25.4 = 63.5 mm. The draft accepts
    // the 65 that settingsForPageWidth refuses below.
    const DocumentSettings page = BorderedArtworkLayout::draftForPageWidth(65, 18000, 12000, base());
    EXPECT_DOUBLE_EQ(page.widthMM, 1651);
    EXPECT_DOUBLE_EQ(page.heightMM, 1143);
    EXPECT_EQ(page.marginMM, 63.5);
    EXPECT_EQ(page.placement, Placement::fit);
    EXPECT_EQ(page.mediaNote, QStringLiteral("matte canvas"));
    EXPECT_EQ(page.paperSource, QStringLiteral("roll 2"));
    EXPECT_EQ(page.driverPageSize, QString());

    const DocumentSettings byHeight = BorderedArtworkLayout::draftForPageHeight(45, 18000, 12000, base());
    EXPECT_DOUBLE_EQ(byHeight.widthMM, 1651);
    EXPECT_DOUBLE_EQ(byHeight.heightMM, 1143);

    // With no pixel size, the draft falls back to a square page instead of failing.
    const DocumentSettings square = BorderedArtworkLayout::draftForPageWidth(10, 0, 0, base());
    EXPECT_EQ(square.widthMM, square.heightMM);
}

// The double `steps` representable values above `value`.
double above(double value, int steps)
{
    for (int i = 0; i < steps; ++i) {
        value = std::nextafter(value, INFINITY);
    }
    return value;
}

TEST(BorderedArtworkLayout, RoundingOvershootAtTheLimitsIsSnappedBack)
{
    struct Case { double widthInches; double heightInches; bool widthSnapped; bool heightSnapped; };
    // 1524 mm and 18000 mm are the limits. A product one or two representable steps above them is
    // snapped back, while 30 or 200 steps above is kept as computed.
    const Case cases[] = {
        {above(60, 2), 10, true, false},
        {above(60, 30), 10, false, false},
        {10, above(18000 / 25.4, 1), false, true},
        {10, above(18000 / 25.4, 200), false, false},
    };
    for (const auto& [widthInches, heightInches, widthSnapped, heightSnapped] : cases) {
        const DocumentSettings page = BorderedArtworkLayout::makeDraft(widthInches, heightInches, base());
        EXPECT_EQ(page.widthMM, widthSnapped ? 1524 : widthInches * 25.4) << widthInches;
        EXPECT_EQ(page.heightMM, heightSnapped ? 18000 : heightInches * 25.4) << heightInches;
    }
    EXPECT_EQ(BorderedArtworkLayout::settingsForPageWidth(above(60, 2), 18000, 12000, base()).widthMM, 1524);
}

TEST(BorderedArtworkLayout, CheckedPagesReportTheFirstBrokenRule)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string pixels = "Artwork pixel width and height must be positive.";
    const std::string dimension = "Page dimensions must be valid numbers greater than the combined 5 inches of white borders.";
    const std::string range = "Page width must be 1.969–60 inches and height 1.969–708.661 inches. Both must exceed 5 inches for a 2.5-inch border on every side. Check device and media limits as well.";
    using namespace BorderedArtworkLayout;
    EXPECT_EQ(thrownMessage<VaskelError>([] { settingsForPageWidth(5, 100, 100, base()); }), dimension);
    EXPECT_EQ(thrownMessage<VaskelError>([] { settingsForPageWidth(NAN, 100, 100, base()); }), dimension);
    // A zero pixel width is reported ahead of the 5-inch page side, so the pixel check runs before
    // the dimension check.
    EXPECT_EQ(thrownMessage<VaskelError>([] { settingsForPageWidth(5, 0, 100, base()); }), pixels);
    EXPECT_EQ(thrownMessage<VaskelError>([] { settingsForPageHeight(10, 100, 0, base()); }), pixels);
    // 65 inches exceeds the 60-inch width limit, and 709 exceeds the 708.661-inch height limit.
    EXPECT_EQ(thrownMessage<VaskelError>([] { settingsForPageWidth(65, 18000, 12000, base()); }), range);
    EXPECT_EQ(thrownMessage<VaskelError>([] { settingsForPageHeight(709, 100, 100, base()); }), range);
    // Portrait pixels at a height of 45 give an inside of 26.67 × 40, a page about 31.67 inches
    // wide, within every limit.
    EXPECT_NO_THROW(settingsForPageHeight(45, 12000, 18000, base()));
}

} // namespace
} // namespace vaskel
