// Writes the program's fixed sRGB profile (resources/sRGB.icc). The colour engine stamps the
// creation time into every profile it saves; this tool pins it, so running it again gives the
// same bytes. Build and run by hand:
//   g++ -std=c++20 tools/make_srgb_profile.cpp -llcms2 -o /tmp/make_srgb_profile
//   /tmp/make_srgb_profile resources/sRGB.icc
#include <lcms2.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.icc\n", argv[0]);
        return 2;
    }
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "sRGB IEC61966-2.1");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsSetProfileVersion(profile, 4.3);

    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);

    // Creation date and time at bytes 24-35: 2026-01-01 00:00:00, big-endian 16-bit fields.
    const unsigned short created[6] = {2026, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        bytes[24 + 2 * i] = static_cast<unsigned char>(created[i] >> 8);
        bytes[25 + 2 * i] = static_cast<unsigned char>(created[i] & 0xFF);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
