/*
 * Recognises an image's format from its first bytes: a signature for JPEG and PNG, a byte-order
 * mark and magic number for TIFF, and the brands of a leading 'ftyp' box for HEIC.
 * sniffImageFormat tries them in that order and gives nothing when none matches. The two error
 * builders give the localized messages the decoders throw.
 */
#include "kit/image/image_format.h"

#include "kit/image/embedded_icc.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vaskel {
namespace {

bool isTIFF(QByteArrayView data)
{
    const bool little = data.startsWith("II");
    if (!little && !data.startsWith("MM")) {
        return false;
    }
    // 42 marks classic TIFF and 43 BigTIFF, read in the byte order the mark chose.
    const auto magic = EmbeddedICC::uint(data, 2, 2, little);
    return magic == 42u || magic == 43u;
}

bool isHEIC(QByteArrayView data)
{
    constexpr std::array<std::string_view, 7> brands{"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1"};
    const auto isHEICBrand = [&](std::uint64_t offset) {
        const QByteArrayView brand = data.sliced(qsizetype(offset), 4);
        for (const std::string_view known : brands) {
            if (brand == QByteArrayView(known.data(), qsizetype(known.size()))) {
                return true;
            }
        }
        return false;
    };

    const std::uint64_t available = std::uint64_t(data.size());
    // The box's size, type, major brand and minor version fill its first 16 bytes, and the
    // compatible brands follow.
    if (available < 16 || data.sliced(4, 4) != "ftyp") {
        return false;
    }
    const std::uint64_t boxSize = *EmbeddedICC::uint(data, 0, 4, false);
    // A size of 0 means the box runs to the end of the file.
    const std::uint64_t boxEnd = boxSize == 0 ? available : std::min(boxSize, available);
    if (boxEnd < 16) {
        return false;
    }
    // The major brand; the minor version at offset 12 is not a brand, so it is skipped.
    if (isHEICBrand(8)) {
        return true;
    }
    // Each whole four bytes before the box's end is a brand, so a 24-byte box is checked at 16 and
    // 20 and never read past.
    for (std::uint64_t offset = 16; boxEnd - offset >= 4; offset += 4) {
        if (isHEICBrand(offset)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<ImageFormat> sniffImageFormat(QByteArrayView data)
{
    if (data.startsWith("\xff\xd8\xff")) {
        return ImageFormat::jpeg;
    }
    if (data.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) {
        return ImageFormat::png;
    }
    if (isTIFF(data)) {
        return ImageFormat::tiff;
    }
    if (isHEIC(data)) {
        return ImageFormat::heic;
    }
    return std::nullopt;
}

VaskelError cannotReadImageError()
{
    return VaskelError::invalid(localizedText(
        "无法读取图像或有效尺寸。请检查文件是否完整，以及系统是否支持此 JPEG、PNG、TIFF 或 HEIC 文件。",
        "Cannot read the image or valid dimensions. Check file integrity and whether the system supports this "
        "JPEG, PNG, TIFF or HEIC file."));
}

VaskelError cannotDecodeImageError()
{
    return VaskelError::invalid(localizedText(
        "系统未能解码此图像。请检查文件是否完整及可用内存；应用未设置像素数量或图像文件大小上限。",
        "The system could not decode this image. Check file integrity and available memory. The app has no fixed "
        "pixel-count or image-file-size cap."));
}

} // namespace vaskel
