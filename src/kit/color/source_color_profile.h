// What an imported image declares about its colours: the ICC profile embedded in the file,
// accepted only when it passes the source gate and describes the pixels as decoded, or the
// explicit statement that the file declares nothing. sRGB is never assumed.
#pragma once

#include "kit/raster.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vaskel {

struct SourceColorProfile {
    // The accepted profile exactly as extracted from the file; absent for an untagged image.
    std::optional<QByteArray> embeddedICCData;
    // The profile's description, the generic embedded name, or the untagged marker text.
    QString name;

    // No profile; its name is the stored Chinese marker "未报告嵌入配置；不推定为 sRGB".
    static SourceColorProfile untagged();

    bool isTagged() const { return embeddedICCData.has_value(); }
    // The untagged marker in the current language; any other name unchanged.
    QString displayName() const;

    // The profile a file declares as the source gate (ColorProcessor::parseICC) judges it, with no
    // image in view: those bytes with the profile's description (or the generic embedded name)
    // when it passes, untagged when the gate refuses it or the file declares none.
    static SourceColorProfile gated(const std::optional<QByteArray>& profileData);
    // Whether the profile describes samples of `model` (its header's colour space); never for an
    // untagged profile.
    bool describes(RasterColorModel model) const;
    // This profile as found for `image`: itself when `image` is tagged with exactly its bytes and
    // is of its colour model; untagged otherwise.
    SourceColorProfile detectedIn(const Raster& image) const;

    // gated(profileData).detectedIn(image): the profile a file has been found to declare when it
    // passes the source gate and `image` is tagged with exactly those bytes in the profile's
    // colour model; untagged otherwise, also when the file declares none.
    static SourceColorProfile fromDeclared(const std::optional<QByteArray>& profileData, const Raster& image);
};

} // namespace vaskel
