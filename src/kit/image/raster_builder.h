// Collects the decoded rows of an image, top to bottom at its stored size, into the Raster a
// RasterRequest asks for: kept as they are or area-averaged down while they stream in (so a
// preview never needs the full-size decode), then turned by the EXIF orientation. At full size
// each row goes straight to its turned place, so only one full-size copy ever exists.
#pragma once

#include "kit/image/image_format.h"
#include "kit/image/row_sink.h"
#include "kit/raster.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace vaskel {

class RasterBuilder : public RowSink {
public:
    // Rows of sourceWidth × sourceHeight pixels in the given layout (as in Raster: components in
    // model order, then alpha; 16-bit samples in the machine's byte order). The request's target
    // size must not exceed the source size on either axis. Throws VaskelError (decode message)
    // when the sizes overflow memory arithmetic or memory runs out.
    RasterBuilder(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint8_t bitsPerComponent,
                  RasterColorModel model, RasterAlpha alpha, const RasterRequest& request);
    RasterBuilder(RasterBuilder&&) noexcept;
    RasterBuilder& operator=(RasterBuilder&&) noexcept;
    ~RasterBuilder() override;

    // The bytes one source row must have.
    std::size_t sourceRowBytes() const override;
    // Takes the next source row; exactly sourceHeight rows are expected.
    void addRow(std::span<const std::uint8_t> row) override;
    // The finished raster, turned by the orientation (untagged: the caller attaches a profile).
    // Throws VaskelError (decode message) when rows are missing.
    Raster finish();

private:
    // Implementation state; see the source.
    struct State;
    std::unique_ptr<State> state_;
};

// Runs `decode` with a RasterBuilder for `request` as the sink of its rows and returns the finished
// raster; the decode message when `decode` asks for no sink, OperationCancelled (every few rows)
// once `stop` is requested. When the request scales, the rows are averaged on a thread of its own
// while the decoder goes on.
Raster buildRaster(const RasterRequest& request, const std::function<void(const RowSinkFactory& sinks)>& decode,
                   std::stop_token stop = {});

// `source` area-averaged down so that its longer side is at most `maximum` pixels (at least 1),
// as a preview is made from its rows: same depth, colour model, alpha and colour tag, pixels of its
// own. `source` itself, pixels shared, when it is that small already. Throws VaskelError (decode
// message) when `source` lacks pixels for its size or memory runs out.
Raster reducedRaster(const Raster& source, std::uint32_t maximum);

// The size of the preview of an image whose longer side is scaled to at most `maximum` pixels
// (never upscaled; the shorter side at least 1 pixel), in the stored orientation.
RasterRequest rasterRequest(const ImageProperties& properties, std::uint32_t maximum);

} // namespace vaskel
