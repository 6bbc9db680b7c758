/*
 * Checks that ICCHeader turns the 32-bit word at a header offset into an lcms colour space only
 * when the word is a known signature, and that componentCount follows the data colour space. Each
 * case writes its word into a copy of an sRGB display profile fixture, and truncated profiles must
 * give no value.
 */
#include "kit/color/icc_header.h"

#include <gtest/gtest.h>

#include "icc_fixtures.h"

#include <optional>

namespace vaskel {
namespace {

TEST(ICCHeader, OnlyKnownSignaturesBecomeColourSpaces)
{
    const QByteArray display = testing::icc::srgbDisplay();
    struct Case { std::uint32_t word; std::optional<cmsColorSpaceSignature> space; std::optional<int> components; };
    const Case cases[] = {
        {0x52474220, cmsSigRgbData, 3},
        {0x434D594B, cmsSigCmykData, 4},
        {0x47524159, cmsSigGrayData, 1},
        {0x46434C52, cmsSig15colorData, 15},
        {0x7A7A7A7A, std::nullopt, std::nullopt},
        {0x80000000, std::nullopt, std::nullopt},
        {0xFFFFFFFF, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // with32 copies the profile and overwrites the data colour space word with c.word.
        const QByteArray profile = testing::icc::with32(display, ICCHeader::dataColorSpaceOffset, c.word);
        EXPECT_EQ(ICCHeader::colorSpace(profile, ICCHeader::dataColorSpaceOffset), c.space) << std::hex << c.word;
        EXPECT_EQ(ICCHeader::componentCount(profile), c.components) << std::hex << c.word;
    }
    EXPECT_EQ(ICCHeader::colorSpace(display, ICCHeader::connectionSpaceOffset), cmsSigXYZData);
    // Profiles cut short yield nullopt instead of reading past the end of the data.
    EXPECT_EQ(ICCHeader::colorSpace(display.left(23), ICCHeader::connectionSpaceOffset), std::nullopt);
    EXPECT_EQ(ICCHeader::componentCount(display.left(19)), std::nullopt);
}

} // namespace
} // namespace vaskel
