#include "kit/color/source_color_profile.h"

#include "kit/color/color_processor.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

namespace vaskel {
namespace {

const char* const untaggedName = "未报告嵌入配置；不推定为 sRGB";

bool describesRaster(IccColorModel profileModel, RasterColorModel rasterModel)
{
    switch (rasterModel) {
    case RasterColorModel::gray:
        return profileModel == IccColorModel::gray;
    case RasterColorModel::rgb:
        return profileModel == IccColorModel::rgb;
    case RasterColorModel::cmyk:
        return profileModel == IccColorModel::cmyk;
    }
    return false;
}

} // namespace

SourceColorProfile SourceColorProfile::untagged()
{
    return {std::nullopt, QString::fromUtf8(untaggedName)};
}

QString SourceColorProfile::displayName() const
{
    if (!embeddedICCData && name == QString::fromUtf8(untaggedName)) {
        return localizedText(untaggedName, "No embedded profile reported; sRGB is not assumed");
    }
    return name;
}

SourceColorProfile SourceColorProfile::fromDeclared(const std::optional<QByteArray>& profileData, const Raster& image)
{
    if (!profileData) {
        return untagged();
    }
    try {
        const ParsedICC parsed = ColorProcessor::parseICC(*profileData, false);
        if (image.colorProfile != profileData || !describesRaster(parsed.colorModel, image.model)) {
            return untagged();
        }
        return {profileData, parsed.description.value_or(localizedText("文件内嵌 ICC", "Embedded ICC"))};
    } catch (const VaskelError&) {
        return untagged();
    }
}

} // namespace vaskel
