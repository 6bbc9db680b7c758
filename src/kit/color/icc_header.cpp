#include "kit/color/icc_header.h"

#include <algorithm>
#include <array>

namespace vaskel::ICCHeader {
namespace {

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

std::optional<cmsColorSpaceSignature> colorSpace(QByteArrayView profile, qsizetype offset)
{
    if (offset < 0 || profile.size() < offset + 4) {
        return std::nullopt;
    }
    std::uint32_t word = 0;
    for (qsizetype i = offset; i < offset + 4; ++i) {
        word = word << 8 | std::uint8_t(profile[i]);
    }
    const auto known = std::ranges::find(knownSpaces, word, [](cmsColorSpaceSignature space) { return std::uint32_t(space); });
    if (known == knownSpaces.end()) {
        return std::nullopt;
    }
    return *known;
}

std::optional<int> componentCount(QByteArrayView profile)
{
    const auto space = colorSpace(profile, dataColorSpaceOffset);
    const cmsInt32Number count = space ? cmsChannelsOfColorSpace(*space) : 0;
    if (count <= 0) {
        return std::nullopt;
    }
    return int(count);
}

} // namespace vaskel::ICCHeader
