/*
 * Checks that only an untagged profile named with the untagged marker gets a translated display
 * name. A tagged profile that carries the marker as its name, or an untagged profile under another
 * name, shows its name exactly as stored.
 */
#include "kit/color/source_color_profile.h"

#include "icc_fixtures.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace vaskel {
namespace {

namespace icc = testing::icc;

// The name that untagged() stores. Under simplified Chinese it is also the display text.
const QString untaggedMarker = QString::fromUtf8("未报告嵌入配置；不推定为 sRGB");

TEST(SourceColorProfileNames, OnlyTheUntaggedMarkerIsTranslated)
{
    const SourceColorProfile untagged = SourceColorProfile::untagged();
    EXPECT_FALSE(untagged.isTagged());
    EXPECT_EQ(untagged.name, untaggedMarker);
    // The override holds to the end of the test. The Chinese override declared further down takes
    // over from it for the last check.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(untagged.displayName(), QStringLiteral("No embedded profile reported; sRGB is not assumed"));
    // The name matches the marker but a profile is present, so the name is not translated.
    // Translation depends on the missing profile as well as on the text.
    const SourceColorProfile taggedWithMarkerName{icc::srgbDisplay(), untaggedMarker};
    EXPECT_TRUE(taggedWithMarkerName.isTagged());
    EXPECT_EQ(taggedWithMarkerName.displayName(), untaggedMarker);
    EXPECT_EQ((SourceColorProfile{std::nullopt, QStringLiteral("Adobe RGB")}.displayName()), QStringLiteral("Adobe RGB"));
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(untagged.displayName(), untaggedMarker);
}

} // namespace
} // namespace vaskel
