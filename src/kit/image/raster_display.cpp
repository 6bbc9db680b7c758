#include "kit/image/raster_display.h"

#include "kit/color/color_engine.h"
#include "kit/color/color_processor.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/image/raster_builder.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include <lcms2.h>

namespace vaskel {
namespace {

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

// A device link from the untagged model's device values to sRGB, in an engine context of its own.
std::unique_ptr<void, ColorEngine::ProfileCloser> deviceLink(RasterColorModel model)
{
    int channels = model == RasterColorModel::gray ? 1 : model == RasterColorModel::rgb ? 3 : 4;
    ColorEngine::Context context = ColorEngine::newContext();
    if (!context) {
        throw std::bad_alloc();
    }
    const cmsContext engine = context.get();
    std::unique_ptr<void, ColorEngine::ProfileCloser> link(cmsCreateProfilePlaceholder(engine));
    if (!link) {
        throw std::bad_alloc();
    }
    context.release();
    std::unique_ptr<cmsStage, StageFree> corners(cmsStageAllocCLut16bit(engine, 17, cmsUInt32Number(channels), 3, nullptr));
    const std::unique_ptr<cmsPipeline, PipelineFree> pipeline(cmsPipelineAlloc(engine, cmsUInt32Number(channels), 3));
    if (!corners || !pipeline) {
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

// A conversion to the screen's colours with what it was made from, kept as long as its transform
// (members are destroyed in reverse order, the conversion first).
struct DisplayConversion {
    std::unique_ptr<void, ColorEngine::ProfileCloser> link;
    std::optional<ParsedICC> tag;
    std::optional<ParsedICC> srgb;
    std::optional<ColorProcessor::PixelConversion> conversion;
};

std::shared_ptr<const DisplayConversion> makeDisplayConversion(const Raster& source)
{
    constexpr auto keepAlpha = ColorProcessor::AlphaTreatment::keepPremultiplied;
    auto made = std::make_shared<DisplayConversion>();
    if (!source.colorProfile) {
        made->link = deviceLink(source.model);
        void* const profiles[] = {made->link.get()};
        made->conversion.emplace(source, profiles, RasterColorModel::rgb, 8, INTENT_RELATIVE_COLORIMETRIC, keepAlpha);
        return made;
    }
    made->tag = ColorProcessor::parseICC(*source.colorProfile, false);
    if (ColorProcessor::rasterModel(made->tag->colorModel) != source.model) {
        throw ColorProcessor::profileMismatchError();
    }
    made->srgb = ColorProcessor::parseICC(systemSRGBProfile(), true);
    void* const profiles[] = {made->tag->profile.get(), made->srgb->profile.get()};
    made->conversion.emplace(source, profiles, RasterColorModel::rgb, 8, INTENT_RELATIVE_COLORIMETRIC, keepAlpha);
    return made;
}

// What makes two sources' conversions the same: the tag's bytes (by digest) and the layout.
QByteArray conversionKey(const Raster& source)
{
    QByteArray key = source.colorProfile ? QCryptographicHash::hash(*source.colorProfile, QCryptographicHash::Sha256)
                                         : QByteArray();
    key.append(char(source.model)).append(char(source.bitsPerComponent)).append(char(source.alpha));
    return key;
}

// The conversions made lately, the most recently used first. A roll's previews share a few
// (untagged RGB, an sRGB or Adobe RGB tag), and the colour engine takes longer to make one than to
// convert a preview with it; a conversion that failed is never kept, so it fails again.
std::shared_ptr<const DisplayConversion> displayConversion(const Raster& source)
{
    constexpr std::size_t kept = 8;
    static std::mutex mutex;
    static std::list<std::pair<QByteArray, std::shared_ptr<const DisplayConversion>>> recent;
    const QByteArray key = conversionKey(source);
    {
        const std::lock_guard lock(mutex);
        const auto found = std::ranges::find(recent, key, &decltype(recent)::value_type::first);
        if (found != recent.end()) {
            recent.splice(recent.begin(), recent, found);
            return found->second;
        }
    }
    // Made outside the lock: threads that miss at once each make their own, and the first is kept.
    std::shared_ptr<const DisplayConversion> made = makeDisplayConversion(source);
    const std::lock_guard lock(mutex);
    if (std::ranges::find(recent, key, &decltype(recent)::value_type::first) == recent.end()) {
        recent.emplace_front(key, made);
        if (recent.size() > kept) {
            recent.pop_back();
        }
    }
    return made;
}

} // namespace

Raster RasterDisplay::toDisplayImage(const Raster& source)
{
    return displayConversion(source)->conversion->convert(source);
}

Raster RasterDisplay::toDisplayImage(const Raster& source, std::uint32_t maximum)
{
    return toDisplayImage(reducedRaster(source, maximum));
}

} // namespace vaskel
