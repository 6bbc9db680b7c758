/*
 * Decides which embedded ICC profile an imported image is treated as having. gated() sends the
 * declared bytes through the source gate and keeps them only when it accepts them. detectedIn()
 * then requires the decoded raster to carry exactly those bytes and a matching colour space in the
 * profile's header. Every refusal or mismatch falls back to untagged(), whose marker name
 * displayName() turns into the current language.
 */
#include "kit/color/source_color_profile.h"

#include "kit/color/color_processor.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

namespace vaskel {
namespace {

// The marker is stored in this one language. displayName() recognises the untagged value by
// comparing its name against this text.
const char* const untaggedName = "未报告嵌入配置；不推定为 sRGB";

} // namespace

SourceColorProfile SourceColorProfile::untagged()
{
    return {std::nullopt, QString::fromUtf8(untaggedName)};
}

QString SourceColorProfile::displayName() const
{
    // Checking that there are no bytes as well means a tagged profile whose description equals the
    // marker text keeps that name.
    if (!embeddedICCData && name == QString::fromUtf8(untaggedName)) {
        return localizedText(untaggedName, "No embedded profile reported; sRGB is not assumed");
    }
    return name;
}

SourceColorProfile SourceColorProfile::gated(const std::optional<QByteArray>& profileData)
{
    if (!profileData) {
        return untagged();
    }
    try {
        // Passing false asks the gate to judge the bytes as a source profile. A refusal is caught
        // below and turns the profile into untagged instead of reaching the caller.
        const ParsedICC parsed = ColorProcessor::parseICC(*profileData, false);
        return {profileData, parsed.description.value_or(localizedText("文件内嵌 ICC", "Embedded ICC"))};
    } catch (const VaskelError&) {
        return untagged();
    }
}

bool SourceColorProfile::describes(RasterColorModel model) const
{
    // The header's colour space field occupies bytes 16 to 19, so shorter data describes no model.
    if (!embeddedICCData || embeddedICCData->size() < 20) {
        return false;
    }
    const QByteArrayView space = QByteArrayView(*embeddedICCData).sliced(16, 4);
    switch (model) {
    case RasterColorModel::gray:
        return space == "GRAY";
    case RasterColorModel::rgb:
        return space == "RGB ";
    case RasterColorModel::cmyk:
        return space == "CMYK";
    }
    return false;
}

SourceColorProfile SourceColorProfile::detectedIn(const Raster& image) const
{
    // Two absent profiles compare equal, but describes() refuses an untagged profile, so the
    // result is still untagged.
    if (image.colorProfile != embeddedICCData || !describes(image.model)) {
        return untagged();
    }
    return *this;
}

SourceColorProfile SourceColorProfile::fromDeclared(const std::optional<QByteArray>& profileData, const Raster& image)
{
    return gated(profileData).detectedIn(image);
}

} // namespace vaskel
