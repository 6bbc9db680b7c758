// Where a decoder delivers the rows of an image, one at a time from the top: a builder that keeps
// them as a raster, or a consumer that passes them on in bands and keeps none.
#pragma once

#include "kit/raster.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vaskel {

class RowSink {
public:
    virtual ~RowSink() = default;
    // The bytes every row has: width × components × bits ÷ 8, as in Raster.
    virtual std::size_t sourceRowBytes() const = 0;
    // Takes the next row.
    virtual void addRow(std::span<const std::uint8_t> row) = 0;
};

// The layout of the rows a decoder is about to deliver, and the sink it is to deliver them to.
using RowSinkFactory = std::function<RowSink&(std::uint32_t width, std::uint32_t height, std::uint8_t bitsPerComponent,
                                              RasterColorModel model, RasterAlpha alpha)>;

} // namespace vaskel
