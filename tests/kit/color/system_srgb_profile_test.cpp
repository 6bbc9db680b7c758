/*
 * Pins the bytes returned by systemSRGBProfile(): their length, four header fields at fixed
 * offsets, and that the colour engine opens them as an RGB display profile.
 */
#include "kit/color/system_srgb_profile.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <memory>

using namespace vaskel;

TEST(SystemSRGBProfile, IsTheCommittedDisplayRGBProfile)
{
    const QByteArray& profile = systemSRGBProfile();
    ASSERT_EQ(profile.size(), 596);
    // The first four header bytes hold the profile's size, big-endian: 0x00000254 is 596, the
    // length asserted above.
    EXPECT_EQ(profile.first(4), QByteArray("\0\0\x02\x54", 4)) << "declared size";
    EXPECT_EQ(profile.sliced(12, 4), "mntr");
    EXPECT_EQ(profile.sliced(16, 4), "RGB ");
    EXPECT_EQ(profile.sliced(36, 4), "acsp");

    // cmsCloseProfile closes the handle at scope exit, even when an ASSERT below ends the test
    // early.
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> opened(
        cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size())), &cmsCloseProfile);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(opened.get()), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(opened.get()), cmsSigRgbData);
}
