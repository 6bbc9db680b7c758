/*
 * Reads big-endian numbers from an ICC profile and turns a colour-space word of its header into an
 * lcms2 signature only when it matches one the engine defines, so an unknown or private word never
 * becomes an enum value. componentCount builds on colorSpace for the data colour space.
 */
#include "kit/color/icc_header.h"

#include <algorithm>
#include <array>

namespace vaskel::ICCHeader {
namespace {

// Every colour-space signature a header word may match; a word outside this list yields nothing.
constexpr std::array knownSpaces{
    cmsSigXYZData,     cmsSigLabData,     cmsSigLuvData,     cmsSigYCbCrData,   cmsSigYxyData,     cmsSigRgbData,
    cmsSigGrayData,    cmsSigHsvData,     cmsSigHlsData,     cmsSigCmykData,    cmsSigCmyData,     cmsSigMCH1Data,
    cmsSigMCH2Data,    cmsSigMCH3Data,    cmsSigMCH4Data,    cmsSigMCH5Data,    cmsSigMCH6Data,    cmsSigMCH7Data,
    cmsSigMCH8Data,    cmsSigMCH9Data,    cmsSigMCHAData,    cmsSigMCHBData,    cmsSigMCHCData,    cmsSigMCHDData,
    cmsSigMCHEData,    cmsSigMCHFData,    cmsSigNamedData,   cmsSig1colorData,  cmsSig2colorData,  cmsSig3colorData,
    cmsSig4colorData,  cmsSig5colorData,  cmsSig6colorData,  cmsSig7colorData,  cmsSig8colorData,  cmsSig9colorData,
    cmsSig10colorData, cmsSig11colorData, cmsSig12colorData, cmsSig13colorData, cmsSig14colorData, cmsSig15colorData,
    cmsSigLuvKData,
};

} // namespace

std::uint64_t bigEndian(QByteArrayView bytes, std::uint64_t offset, std::uint64_t size)
{
    std::uint64_t value = 0;
    // There is no bounds check here: offset + size must lie within bytes. Example: the 4 bytes 00
    // 00 01 2C give 300.
    for (std::uint64_t i = offset; i < offset + size; ++i) {
        value = value << 8 | std::uint8_t(bytes[qsizetype(i)]);
    }
    return value;
}

std::optional<cmsColorSpaceSignature> colorSpace(QByteArrayView profile, qsizetype offset)
{
    // All 4 bytes of the word must lie in the profile; a negative offset is refused first.
    if (offset < 0 || profile.size() < offset + 4) {
        return std::nullopt;
    }
    const auto word = std::uint32_t(bigEndian(profile, std::uint64_t(offset), 4));
    // Compared as 32-bit numbers, so the word is never cast to the enum before it has matched.
    const auto known = std::ranges::find(knownSpaces, word, [](cmsColorSpaceSignature space) { return std::uint32_t(space); });
    if (known == knownSpaces.end()) {
        return std::nullopt;
    }
    return *known;
}

std::optional<int> componentCount(QByteArrayView profile)
{
    const auto space = colorSpace(profile, dataColorSpaceOffset);
    // No known space gives 0, and a non-positive count from the engine is treated the same way.
    const cmsInt32Number count = space ? cmsChannelsOfColorSpace(*space) : 0;
    if (count <= 0) {
        return std::nullopt;
    }
    return int(count);
}

} // namespace vaskel::ICCHeader
