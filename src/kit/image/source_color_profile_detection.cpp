/*
 * Finds the colour profile an image file declares and accepts it for the decoded pixels, reading a
 * byte source directly or a path opened as a regular file.
 */
#include "kit/image/source_color_profile_detection.h"

#include "base/file_bytes.h"
#include "kit/image/embedded_icc.h"

namespace vaskel {

SourceColorProfile detectSourceColorProfile(const ByteSource& data, const Raster& image)
{
    return SourceColorProfile::fromDeclared(EmbeddedICC::declared(data), image);
}

SourceColorProfile detectSourceColorProfile(const std::filesystem::path& source, const Raster& image)
{
    const std::optional<ByteSource> file = ByteSource::openRegularFile(source);
    // A path that names no regular file throws here, so a missing file never reads as untagged.
    if (!file) {
        throwNotRegularFileError(source);
    }
    return detectSourceColorProfile(*file, image);
}

} // namespace vaskel
