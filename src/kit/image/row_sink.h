// Where a decoder delivers the rows of an image, one at a time from the top: a builder that keeps
// them as a raster, or a consumer that passes them on in bands and keeps none.
#pragma once

#include "kit/raster.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

namespace vaskel {

class RowSink {
public:
    virtual ~RowSink() = default;
    // The bytes every row has: width × components × bits ÷ 8, as in Raster.
    virtual std::size_t sourceRowBytes() const = 0;
    // Takes the next row.
    virtual void addRow(std::span<const std::uint8_t> row) = 0;
    // False for a sink that only wants the image checked: a decoder may then skip the work of
    // producing samples, but reads, and checks, all of the image's data.
    virtual bool wantsRows() const { return true; }
    // For a sink that wants no rows: the decoder has gone past some more rows without producing
    // them. The sink may stop the decode by throwing.
    virtual void rowsSkipped() {}
};

// The sink of an image that is only to be checked: it keeps no row. `progress`, when given, runs
// after every row delivered and every run of rows skipped, and may stop the decode by throwing.
class DiscardedRows final : public RowSink {
public:
    explicit DiscardedRows(std::size_t rowBytes, std::function<void()> progress = {})
        : rowBytes_(rowBytes), progress_(std::move(progress))
    {
    }
    std::size_t sourceRowBytes() const override { return rowBytes_; }
    void addRow(std::span<const std::uint8_t>) override { rowsSkipped(); }
    bool wantsRows() const override { return false; }
    void rowsSkipped() override
    {
        if (progress_) {
            progress_();
        }
    }

private:
    std::size_t rowBytes_;
    std::function<void()> progress_;
};

// The layout of the rows a decoder is about to deliver, and the sink it is to deliver them to.
using RowSinkFactory = std::function<RowSink&(std::uint32_t width, std::uint32_t height, std::uint8_t bitsPerComponent,
                                              RasterColorModel model, RasterAlpha alpha)>;

} // namespace vaskel
