// A decoded image in memory, as image decoding produces it and colour conversion and the PDF
// writer consume it. Pixels are shared, never copied, when a Raster is copied: a 216-megapixel
// artwork must exist once.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vaskel {

enum class RasterColorModel : unsigned char { gray, rgb, cmyk };

enum class RasterAlpha : unsigned char {
    none,
    // Colour samples independent of alpha.
    straight,
    // Colour samples already multiplied by alpha.
    premultiplied,
};

struct Raster {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 8 or 16; decoders widen smaller depths.
    std::uint8_t bitsPerComponent = 8;
    RasterColorModel model = RasterColorModel::rgb;
    RasterAlpha alpha = RasterAlpha::none;
    // The ICC profile that describes the samples, byte for byte; absent for an untagged image. A
    // decoder tags a raster only with a profile that passed the source gate and whose colour model
    // is the raster's.
    std::optional<QByteArray> colorProfile;
    // Rows from top to bottom without padding; per pixel the model's components in order (gray;
    // red, green, blue; cyan, magenta, yellow, black), then alpha when present; 16-bit samples in
    // the machine's byte order.
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;

    // Colour components per pixel without alpha: 1, 3 or 4.
    int colorComponentCount() const { return model == RasterColorModel::gray ? 1 : model == RasterColorModel::rgb ? 3 : 4; }
    int componentsPerPixel() const { return colorComponentCount() + (alpha == RasterAlpha::none ? 0 : 1); }
    std::size_t bytesPerRow() const { return std::size_t(width) * std::size_t(componentsPerPixel()) * (bitsPerComponent / 8); }
};

} // namespace vaskel
