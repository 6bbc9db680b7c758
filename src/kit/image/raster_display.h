// Images for the screen. The views draw with an image type that knows neither CMYK, nor 16-bit
// samples, nor ICC profiles, so every raster they show is first converted to 8-bit sRGB here.
#pragma once

#include "kit/raster.h"

namespace vaskel::RasterDisplay {

// `source` as the screen shows it: a new raster of the same size, 8 bits, RGB in sRGB, alpha none
// for an opaque source and premultiplied for one with alpha, no colour tag, pixels of its own;
// `source` is only read. The colour engine converts it with the relative colorimetric intent and
// no black-point compensation:
// - a tagged source from its tag, which must pass the gate for source profiles
//   (ColorProcessor::parseICC, whose message is thrown) and be of the source's colour model
//   (ColorProcessor::profileMismatchError otherwise);
// - an untagged source from its samples as device values, as the PDF the kit writes declares
//   them (DeviceGray, DeviceRGB, DeviceCMYK), by the simple device rules: RGB as sRGB, gray as
//   equal red, green and blue, CMYK as red (1 - C)(1 - K), green (1 - M)(1 - K) and blue
//   (1 - Y)(1 - K). No profile is assumed for them anywhere else.
// Sources with alpha are converted from their straight colour. Size failures and running out of
// memory for the pixels are reported as by ColorProcessor::convertPixels. Safe to call from
// several threads at once: each call has its own engine objects.
Raster toDisplayImage(const Raster& source);
// The same for `source` first reduced to at most `maximum` pixels on its longer side
// (reducedRaster), so that an image kept for the screen costs what the screen draws, not what
// was decoded; its decode message is thrown too.
Raster toDisplayImage(const Raster& source, std::uint32_t maximum);

} // namespace vaskel::RasterDisplay
