#include "kit/image/raster_display.h"

#include "kit/color/color_processor.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/image/raster_builder.h"

#include <cstdint>
#include <memory>
#include <new>

#include <lcms2.h>

namespace vaskel {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};

cmsColorSpaceSignature colorSpace(RasterColorModel model)
{
    switch (model) {
    case RasterColorModel::gray:
        return cmsSigGrayData;
    case RasterColorModel::cmyk:
        return cmsSigCmykData;
    case RasterColorModel::rgb:
        break;
    }
    return cmsSigRgbData;
}

// Device values to sRGB at a node of the link's grid. The engine interpolates between the nodes
// by simplices, exact for the linear grey and RGB rules and, on 17 nodes a side, within a quarter
// of an 8-bit level of the CMYK products.
cmsInt32Number deviceCorner(const cmsUInt16Number in[], cmsUInt16Number out[], void* channels)
{
    switch (*static_cast<const int*>(channels)) {
    case 1:
        out[0] = out[1] = out[2] = in[0];
        break;
    case 3:
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        break;
    default:
        for (int c = 0; c < 3; ++c) {
            out[c] = cmsUInt16Number(std::uint32_t(0xFFFF - in[c]) * (0xFFFF - in[3]) / 0xFFFF);
        }
        break;
    }
    return 1;
}

struct StageFree {
    void operator()(cmsStage* stage) const { cmsStageFree(stage); }
};

struct PipelineFree {
    void operator()(cmsPipeline* pipeline) const { cmsPipelineFree(pipeline); }
};

// A device link from the untagged model's device values to sRGB.
std::unique_ptr<void, ProfileCloser> deviceLink(RasterColorModel model)
{
    int channels = model == RasterColorModel::gray ? 1 : model == RasterColorModel::rgb ? 3 : 4;
    std::unique_ptr<void, ProfileCloser> link(cmsCreateProfilePlaceholder(nullptr));
    std::unique_ptr<cmsStage, StageFree> corners(cmsStageAllocCLut16bit(nullptr, 17, cmsUInt32Number(channels), 3, nullptr));
    const std::unique_ptr<cmsPipeline, PipelineFree> pipeline(cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3));
    if (!link || !corners || !pipeline) {
        throw std::bad_alloc();
    }
    cmsStageSampleCLut16bit(corners.get(), deviceCorner, &channels, 0);
    cmsPipelineInsertStage(pipeline.get(), cmsAT_END, corners.release());
    cmsSetProfileVersion(link.get(), 4.3);
    cmsSetDeviceClass(link.get(), cmsSigLinkClass);
    cmsSetColorSpace(link.get(), colorSpace(model));
    cmsSetPCS(link.get(), cmsSigRgbData);
    if (!cmsWriteTag(link.get(), cmsSigAToB0Tag, pipeline.get())) {
        throw std::bad_alloc();
    }
    return link;
}

} // namespace

Raster RasterDisplay::toDisplayImage(const Raster& source)
{
    constexpr auto keepAlpha = ColorProcessor::AlphaTreatment::keepPremultiplied;
    if (!source.colorProfile) {
        const auto link = deviceLink(source.model);
        void* const profiles[] = {link.get()};
        return ColorProcessor::convertPixels(source, profiles, RasterColorModel::rgb, 8, INTENT_RELATIVE_COLORIMETRIC, keepAlpha);
    }
    const ParsedICC tag = ColorProcessor::parseICC(*source.colorProfile, false);
    if (ColorProcessor::rasterModel(tag.colorModel) != source.model) {
        throw ColorProcessor::profileMismatchError();
    }
    const ParsedICC srgb = ColorProcessor::parseICC(systemSRGBProfile(), true);
    void* const profiles[] = {tag.profile.get(), srgb.profile.get()};
    return ColorProcessor::convertPixels(source, profiles, RasterColorModel::rgb, 8, INTENT_RELATIVE_COLORIMETRIC, keepAlpha);
}

Raster RasterDisplay::toDisplayImage(const Raster& source, std::uint32_t maximum)
{
    return toDisplayImage(reducedRaster(source, maximum));
}

} // namespace vaskel
