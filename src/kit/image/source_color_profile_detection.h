// The colour profile an image file declares, found in the file's own structure and accepted for
// the image's decoded pixels.
#pragma once

#include "base/byte_source.h"
#include "kit/color/source_color_profile.h"
#include "kit/raster.h"

#include <filesystem>

namespace vaskel {

// The profile the file declares (PNG, JPEG or TIFF by their first bytes; other formats have
// none; EmbeddedICC::declared()) when it passes the source gate and `image` is tagged with
// exactly those bytes in the profile's colour model; untagged otherwise. Fails only with what
// reading a file throws.
SourceColorProfile detectSourceColorProfile(const ByteSource& data, const Raster& image);
// detectSourceColorProfile() of the file at `source`; file errors (also a path that names no
// regular file) pass through as std::filesystem::filesystem_error.
SourceColorProfile detectSourceColorProfile(const std::filesystem::path& source, const Raster& image);

} // namespace vaskel
