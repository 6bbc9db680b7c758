/*
 * Turns decoded rows into a Raster at a target size and orientation. RasterBuilder takes source
 * rows top to bottom: unscaled rows go straight to their turned place in the output, and scaled
 * rows are area-averaged with exact integer sums, each finished target row then being placed.
 * BuiltRows is the RowSink a decoder fills; it checks for cancellation and, when scaling, hands
 * rows in runs of about 1 MiB to an averaging thread through a queue of at most three runs.
 * buildRaster gives the decoder a factory that makes the sink once the dimensions are known, then
 * finishes it; reducedRaster runs an existing raster's rows through a builder; rasterRequest picks
 * target sides from a maximum. A builder needs exactly sourceHeight calls to addRow, then one
 * finish().
 */
#include "kit/image/raster_builder.h"

#include "base/operation_cancelled.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

namespace vaskel {
namespace {

// Multiplies left to right and throws at the first size_t overflow, so a huge header cannot wrap
// to a small buffer size; an empty list gives 1.
std::size_t checkedProduct(std::initializer_list<std::size_t> factors)
{
    std::size_t product = 1;
    for (const std::size_t factor : factors) {
        if (__builtin_mul_overflow(product, factor, &product)) {
            throw cannotDecodeImageError();
        }
    }
    return product;
}

// Value-initialises `size` elements, so every buffer starts zeroed, and turns an allocation
// failure into a decode failure.
template <typename Container>
Container allocated(std::size_t size)
{
    try {
        return Container(size);
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

// Copies `count` pixels of N bytes from a packed row to pixel positions first, first + step, …
// of `out`. N is a constant so each copy compiles to a move.
template <std::size_t N>
void scatter(const std::uint8_t* row, std::uint8_t* out, std::ptrdiff_t first, std::ptrdiff_t step, std::size_t count)
{
    // `first` and `step` count pixels, not bytes, and `step` may be negative, as for a mirrored
    // row.
    for (std::size_t x = 0; x < count; ++x, row += N, first += step) {
        std::memcpy(out + first * std::ptrdiff_t(N), row, N);
    }
}

} // namespace

struct RasterBuilder::State {
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
    std::size_t bytesPerSample = 1;
    std::size_t components = 1;
    bool straightAlpha = false;
    // sourceWidth × components × bytesPerSample; addRow accepts rows of exactly this size.
    std::size_t sourceRowBytes = 0;
    RasterRequest request;
    Raster raster;
    // Output pixels in turned orientation: for orientations 5 to 8 the raster is targetHeight wide
    // and targetWidth tall.
    std::vector<std::uint8_t> pixels;
    // Also the index of the next source row, which fixes its vertical span when scaling.
    std::uint32_t rowsReceived = 0;

    // Area averaging, in units where a source pixel is target-size wide and a target pixel
    // source-size wide, so every overlap is a whole number and every sum an exact integer: sums of
    // the current source row per target column (at most sourceWidth × 65535² < 2^64), then of the
    // target row being filled, weighted by overlap (up to 2^96; held in 64 bits when they cannot
    // exceed it, as for any image below four gigapixels).
    using WideSum = unsigned __int128;
    std::vector<std::uint64_t> columnSums;
    std::vector<std::uint64_t> rowSums;
    std::vector<WideSum> wideRowSums;
    // Picked in the constructor by sample type, component count and straight alpha; null when the
    // image is not scaled.
    void (State::*sumColumns)(const std::uint8_t* row) = nullptr;
    std::vector<std::uint8_t> targetRow;
    // Index of the next target row to place; (targetRowsDone + 1) × sourceHeight is the lower edge
    // of the row being filled.
    std::uint32_t targetRowsDone = 0;

    bool scales() const { return request.targetWidth != sourceWidth || request.targetHeight != sourceHeight; }
    std::size_t pixelBytes() const { return components * bytesPerSample; }

    // Clamps to the sample's range; 16-bit samples are written in native byte order with memcpy,
    // so `at` needs no alignment.
    void store(std::uint64_t value, std::uint8_t* at) const
    {
        if (bytesPerSample == 1) {
            *at = std::uint8_t(std::min<std::uint64_t>(value, 255));
        } else {
            const auto wide = std::uint16_t(std::min<std::uint64_t>(value, 65535));
            std::memcpy(at, &wide, sizeof wide);
        }
    }

    // sum ÷ divisor, rounded to nearest; 64-bit division where the numbers allow.
    static std::uint64_t quotient(WideSum sum, WideSum divisor)
    {
        // Adds half the divisor so the quotient rounds half up; the 64-bit path is taken only when
        // the rounded sum fits in 64 bits.
        const WideSum rounded = sum + divisor / 2;
        if (rounded >> 64 == 0) {
            return std::uint64_t(rounded) / std::uint64_t(divisor);
        }
        return std::uint64_t(rounded / divisor);
    }

    // Puts row y of the (scaled) image in stored orientation at its turned place.
    void placeRow(const std::uint8_t* row, std::size_t y)
    {
        const auto w = std::ptrdiff_t(request.targetWidth);
        const auto h = std::ptrdiff_t(request.targetHeight);
        const auto r = std::ptrdiff_t(y);
        // A turned image swaps sides, so an output row is as long as the target height.
        const std::ptrdiff_t outWidth = request.orientation >= 5 ? h : w;
        // The output index of the row's first pixel and the distance between its pixels there.
        const auto [first, step] = [&]() -> std::pair<std::ptrdiff_t, std::ptrdiff_t> {
            switch (request.orientation) {
            case 2: return {r * outWidth + w - 1, -1};
            case 3: return {(h - 1 - r) * outWidth + w - 1, -1};
            case 4: return {(h - 1 - r) * outWidth, 1};
            // Orientations 5 to 8 write the row down a column: orientation 6 puts row 0 in the
            // last output column, top to bottom; for w = 4, h = 3 that is indices 2, 5, 8, 11.
            case 5: return {r, outWidth};
            case 6: return {h - 1 - r, outWidth};
            case 7: return {(w - 1) * outWidth + h - 1 - r, -outWidth};
            case 8: return {(w - 1) * outWidth + r, -outWidth};
            default: return {r * outWidth, 1};
            }
        }();
        const std::size_t bytes = pixelBytes();
        // Only orientations 1 and 4 keep the row's pixels contiguous and left to right, so the row
        // is copied whole.
        if (step == 1) {
            std::memcpy(pixels.data() + std::size_t(first) * bytes, row, request.targetWidth * bytes);
            return;
        }
        std::uint8_t* out = pixels.data();
        const std::size_t count = request.targetWidth;
        switch (bytes) {
        case 1: return scatter<1>(row, out, first, step, count);
        case 2: return scatter<2>(row, out, first, step, count);
        case 3: return scatter<3>(row, out, first, step, count);
        case 4: return scatter<4>(row, out, first, step, count);
        case 5: return scatter<5>(row, out, first, step, count);
        case 6: return scatter<6>(row, out, first, step, count);
        case 8: return scatter<8>(row, out, first, step, count);
        // Components run from 1 to 5 at 1 or 2 bytes each, so pixels are 1 to 6, 8 or 10 bytes and
        // only 10 reaches this case.
        default: return scatter<10>(row, out, first, step, count);
        }
    }

    // Sums source row `row` into columnSums, for pixels of N samples of type Sample. Colour of
    // straight alpha is weighted by its alpha too, so transparent pixels lend no colour. Pixels
    // wholly inside a target column are added up first and weighted once.
    template <typename Sample, std::size_t N, bool Straight>
    void sumColumnsOf(const std::uint8_t* row)
    {
        constexpr std::size_t colours = Straight ? N - 1 : N;
        // A source pixel is targetWidth units wide; target column c covers [c × sourceWidth, (c +
        // 1) × sourceWidth).
        const std::uint64_t span = request.targetWidth;
        // Cleared first because a pixel crossing a boundary adds to the next column before that
        // column's own loop runs.
        std::fill(columnSums.begin(), columnSums.end(), 0);
        // The pixel's N sums.
        const auto weighted = [row](std::uint64_t x, std::uint64_t* out) {
            Sample samples[N];
            std::memcpy(samples, row + x * sizeof samples, sizeof samples);
            const std::uint64_t alpha = Straight ? samples[N - 1] : 1;
            for (std::size_t c = 0; c < colours; ++c) {
                out[c] = alpha * samples[c];
            }
            if constexpr (Straight) {
                out[N - 1] = alpha;
            }
        };
        std::uint64_t x = 0;
        for (std::uint64_t column = 0; column < request.targetWidth; ++column) {
            const std::uint64_t end = (column + 1) * sourceWidth;
            std::uint64_t whole[N] = {};
            // With sourceWidth 3 and targetWidth 2, column 0 ends at 3: pixel 0 spans [0, 2) and
            // is whole, pixel 1 spans [2, 4) and is split 1 to column 0 and 1 to column 1, and
            // pixel 2 is whole in column 1, so each column weighs 3.
            for (; (x + 1) * span <= end; ++x) {
                std::uint64_t pixel[N];
                weighted(x, pixel);
                for (std::size_t c = 0; c < N; ++c) {
                    whole[c] += pixel[c];
                }
            }
            std::uint64_t* sums = columnSums.data() + column * N;
            for (std::size_t c = 0; c < N; ++c) {
                sums[c] += span * whole[c];
            }
            // A pixel across the boundary shares itself with the next column.
            if (x < sourceWidth && x * span < end) {
                std::uint64_t pixel[N];
                weighted(x, pixel);
                const std::uint64_t here = end - x * span;
                for (std::size_t c = 0; c < N; ++c) {
                    sums[c] += here * pixel[c];
                    sums[N + c] += (span - here) * pixel[c];
                }
                ++x;
            }
        }
    }

    // One and three components never carry straight alpha here; any count other than 1 to 4 uses
    // the five-component summer.
    template <typename Sample>
    static void (State::*columnSummer(std::size_t components, bool straight))(const std::uint8_t*)
    {
        switch (components) {
        case 1: return &State::sumColumnsOf<Sample, 1, false>;
        case 2: return straight ? &State::sumColumnsOf<Sample, 2, true> : &State::sumColumnsOf<Sample, 2, false>;
        case 3: return &State::sumColumnsOf<Sample, 3, false>;
        case 4: return straight ? &State::sumColumnsOf<Sample, 4, true> : &State::sumColumnsOf<Sample, 4, false>;
        default: return straight ? &State::sumColumnsOf<Sample, 5, true> : &State::sumColumnsOf<Sample, 5, false>;
        }
    }

    // `weight` is the vertical overlap of the current source row with the target row being filled;
    // exactly one of rowSums and wideRowSums was allocated, and the empty one decides the path.
    void addColumnSums(std::uint64_t weight)
    {
        if (!wideRowSums.empty()) {
            for (std::size_t i = 0; i < wideRowSums.size(); ++i) {
                wideRowSums[i] += WideSum(weight) * columnSums[i];
            }
            return;
        }
        for (std::size_t i = 0; i < rowSums.size(); ++i) {
            rowSums[i] += weight * columnSums[i];
        }
    }

    template <typename Sum>
    void emitTargetRow(std::vector<Sum>& rowTotals)
    {
        // Each target pixel covers sourceWidth × sourceHeight units: a column is sourceWidth wide
        // and a row sourceHeight tall.
        const WideSum area = WideSum(sourceWidth) * sourceHeight;
        const std::size_t colours = straightAlpha ? components - 1 : components;
        for (std::size_t x = 0; x < request.targetWidth; ++x) {
            const Sum* sums = rowTotals.data() + x * components;
            std::uint8_t* out = targetRow.data() + x * pixelBytes();
            // With straight alpha the colour sums were weighted by alpha, so dividing by the alpha
            // sum gives the alpha-weighted mean colour; a fully transparent pixel gets colour 0.
            const WideSum alphaSum = straightAlpha ? sums[components - 1] : area;
            for (std::size_t c = 0; c < colours; ++c) {
                store(alphaSum > 0 ? quotient(sums[c], alphaSum) : 0, out + c * bytesPerSample);
            }
            if (straightAlpha) {
                // Alpha itself is the plain area mean.
                store(quotient(alphaSum, area), out + colours * bytesPerSample);
            }
        }
        placeRow(targetRow.data(), targetRowsDone);
        ++targetRowsDone;
        // Cleared so the next target row starts from zero; the weight a crossing source row
        // carries past the boundary is added after this.
        std::fill(rowTotals.begin(), rowTotals.end(), 0);
    }

    void emitTargetRow()
    {
        if (!wideRowSums.empty()) {
            emitTargetRow(wideRowSums);
        } else {
            emitTargetRow(rowSums);
        }
    }

    void addScaledRow(const std::uint8_t* row)
    {
        (this->*sumColumns)(row);
        const std::uint64_t sourceSpan = request.targetHeight;
        // A source row is targetHeight units tall; target row t covers [t × sourceHeight, (t + 1)
        // × sourceHeight).
        const std::uint64_t start = std::uint64_t(rowsReceived) * sourceSpan;
        const std::uint64_t end = start + sourceSpan;
        const std::uint64_t boundary = std::uint64_t(targetRowsDone + 1) * sourceHeight;
        // A target row is at least as tall as a source row, so a source row crosses at most one
        // target boundary, and the last source row ends exactly on the last one.
        if (end <= boundary) {
            addColumnSums(sourceSpan);
            if (end == boundary) {
                emitTargetRow();
            }
        } else {
            addColumnSums(boundary - start);
            emitTargetRow();
            addColumnSums(end - boundary);
        }
    }
};

RasterBuilder::RasterBuilder(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint8_t bitsPerComponent,
                             RasterColorModel model, RasterAlpha alpha, const RasterRequest& request)
{
    // Only reductions are accepted: each target side must lie between 1 and the source side, so a
    // target row is never shorter than a source row.
    const bool valid = (bitsPerComponent == 8 || bitsPerComponent == 16) && request.targetWidth >= 1
        && request.targetHeight >= 1 && request.targetWidth <= sourceWidth && request.targetHeight <= sourceHeight
        && request.orientation >= 1 && request.orientation <= 8;
    if (!valid) {
        throw cannotDecodeImageError();
    }
    auto state = std::make_unique<State>();
    State& s = *state;
    s.sourceWidth = sourceWidth;
    s.sourceHeight = sourceHeight;
    s.request = request;
    const bool turned = request.orientation >= 5;
    s.raster = Raster{turned ? request.targetHeight : request.targetWidth,
                      turned ? request.targetWidth : request.targetHeight,
                      bitsPerComponent, model, alpha, std::nullopt, nullptr};
    s.components = std::size_t(s.raster.componentsPerPixel());
    s.bytesPerSample = bitsPerComponent / 8;
    s.straightAlpha = alpha == RasterAlpha::straight;
    s.sourceRowBytes = checkedProduct({sourceWidth, s.components, s.bytesPerSample});
    const std::size_t outputBytes = checkedProduct({request.targetWidth, request.targetHeight, s.pixelBytes()});
    // placeRow indexes with ptrdiff_t, so the output must fit in a signed size.
    if (outputBytes > std::size_t(std::numeric_limits<std::ptrdiff_t>::max())) {
        throw cannotDecodeImageError();
    }
    s.pixels = allocated<std::vector<std::uint8_t>>(outputBytes);
    if (s.scales()) {
        const std::size_t sums = checkedProduct({request.targetWidth, s.components});
        s.columnSums = allocated<std::vector<std::uint64_t>>(sums);
        // The largest row total: the largest sample (times the largest alpha) over the whole area.
        const std::uint64_t largestSample = s.bytesPerSample == 1 ? 255 : 65535;
        const std::uint64_t largestProduct = s.straightAlpha ? largestSample * largestSample : largestSample;
        std::uint64_t largestTotal = 0;
        // 64-bit row totals are used only when sourceWidth × sourceHeight times the largest sample
        // (times the largest alpha) fits; that product of two 32-bit sides cannot itself overflow.
        if (__builtin_mul_overflow(std::uint64_t(sourceWidth) * sourceHeight, largestProduct, &largestTotal)) {
            s.wideRowSums = allocated<std::vector<State::WideSum>>(sums);
        } else {
            s.rowSums = allocated<std::vector<std::uint64_t>>(sums);
        }
        s.sumColumns = s.bytesPerSample == 1 ? State::columnSummer<std::uint8_t>(s.components, s.straightAlpha)
                                             : State::columnSummer<std::uint16_t>(s.components, s.straightAlpha);
        // One target row of samples, targetWidth × pixelBytes(), filled by emitTargetRow before
        // placeRow copies it.
        s.targetRow = allocated<std::vector<std::uint8_t>>(checkedProduct({sums, s.bytesPerSample}));
    }
    state_ = std::move(state);
}

RasterBuilder::RasterBuilder(RasterBuilder&&) noexcept = default;
RasterBuilder& RasterBuilder::operator=(RasterBuilder&&) noexcept = default;
RasterBuilder::~RasterBuilder() = default;

std::size_t RasterBuilder::sourceRowBytes() const
{
    return state_->sourceRowBytes;
}

void RasterBuilder::addRow(std::span<const std::uint8_t> row)
{
    // Throws on a row of the wrong size or on more rows than the source height declares.
    if (row.size() != state_->sourceRowBytes || state_->rowsReceived == state_->sourceHeight) {
        throw cannotDecodeImageError();
    }
    if (state_->scales()) {
        state_->addScaledRow(row.data());
    } else {
        state_->placeRow(row.data(), state_->rowsReceived);
    }
    ++state_->rowsReceived;
}

Raster RasterBuilder::finish()
{
    // A decode that stops early yields no raster.
    if (state_->rowsReceived != state_->sourceHeight) {
        throw cannotDecodeImageError();
    }
    Raster raster = std::move(state_->raster);
    // The pixels move into a shared, read-only buffer; the state is released.
    raster.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(state_->pixels));
    state_.reset();
    return raster;
}

namespace {

// Passes rows on to the builder, looking for a stop every few rows. When the builder scales, the
// rows go over in runs to a thread of its own that averages them while the decoder goes on.
class BuiltRows final : public RowSink {
public:
    BuiltRows(RasterBuilder builder, bool scales, std::stop_token stop)
        : builder_(std::move(builder)), stop_(std::move(stop))
    {
        if (scales) {
            // Rows per run of 1 MiB, at least 1: a 12000-byte row gives 87 rows per run, and a row
            // above 1 MiB gives runs of one row.
            runRows_ = std::max<std::size_t>(1, runBytes / builder_.sourceRowBytes());
            averaging_ = std::jthread([this] { average(); });
        }
    }

    ~BuiltRows() override
    {
        if (averaging_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                // The flag makes average() return at once, even with runs still queued;
                // averaging_, the last member and so the first destroyed, then joins it.
                abandoned_ = true;
            }
            wake_.notify_all();
        }
    }

    std::size_t sourceRowBytes() const override { return builder_.sourceRowBytes(); }

    void addRow(std::span<const std::uint8_t> row) override
    {
        // Checks cancellation on every 64th row, on the decoder's thread.
        if (++rows_ % 64 == 0) {
            throwIfCancelled(stop_);
        }
        if (!averaging_.joinable()) {
            builder_.addRow(row);
            return;
        }
        // Checked here because the builder only sees the row later, on the averaging thread.
        if (row.size() != builder_.sourceRowBytes()) {
            throw cannotDecodeImageError();
        }
        if (run_.empty()) {
            // Reuses a run the averaging thread has finished with, if there is one.
            run_ = spareRun();
        }
        run_.insert(run_.end(), row.begin(), row.end());
        if (run_.size() == runRows_ * row.size()) {
            handOver();
        }
    }

    Raster finish()
    {
        if (averaging_.joinable()) {
            // Hands over the last, partial run before `ended_`; average() returns on `ended_` only
            // once the queue is empty, so every row is averaged before the join.
            handOver();
            {
                const std::lock_guard lock(mutex_);
                ended_ = true;
            }
            wake_.notify_all();
            averaging_.join();
            // A failure on the averaging thread is raised here on the caller's thread;
            // builder_.finish() then checks the row count.
            if (error_) {
                std::rethrow_exception(error_);
            }
        }
        return builder_.finish();
    }

private:
    static constexpr std::size_t runBytes = std::size_t(1) << 20;
    static constexpr std::size_t runsWaiting = 3;

    std::vector<std::uint8_t> spareRun()
    {
        std::vector<std::uint8_t> run;
        {
            const std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                run = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        run.clear();
        // Clears the reused buffer and reserves a full run, so filling it does not reallocate.
        run.reserve(runRows_ * builder_.sourceRowBytes());
        return run;
    }

    void handOver()
    {
        if (run_.empty()) {
            return;
        }
        std::unique_lock lock(mutex_);
        // Blocks while three runs wait, which bounds the memory in flight; an error on the
        // averaging thread ends the wait and is rethrown to the decoder.
        wake_.wait(lock, [this] { return runs_.size() < runsWaiting || error_; });
        if (error_) {
            std::rethrow_exception(error_);
        }
        runs_.push_back(std::move(run_));
        // A moved-from vector is left unspecified, so it is cleared so that addRow takes a fresh
        // run next time.
        run_.clear();
        lock.unlock();
        wake_.notify_all();
    }

    // The averaging thread: runs the builder on every run handed over until the rows end.
    void average()
    {
        for (;;) {
            std::vector<std::uint8_t> run;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !runs_.empty() || ended_ || abandoned_; });
                if (abandoned_ || runs_.empty()) {
                    return;
                }
                run = std::move(runs_.front());
                runs_.pop_front();
            }
            // Wakes a handOver() waiting for room in the queue.
            wake_.notify_all();
            try {
                const std::size_t rowBytes = builder_.sourceRowBytes();
                for (std::size_t offset = 0; offset < run.size(); offset += rowBytes) {
                    builder_.addRow(std::span(run).subspan(offset, rowBytes));
                }
            } catch (...) {
                // The builder's exception is kept for handOver() or finish() to rethrow; the
                // thread ends, and rows handed over later are not averaged.
                const std::lock_guard lock(mutex_);
                error_ = std::current_exception();
                wake_.notify_all();
                return;
            }
            const std::lock_guard lock(mutex_);
            // The emptied run goes back for spareRun() to reuse.
            spare_.push_back(std::move(run));
        }
    }

    RasterBuilder builder_;
    std::stop_token stop_;
    std::uint32_t rows_ = 0;
    std::size_t runRows_ = 0;
    std::vector<std::uint8_t> run_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<std::uint8_t>> runs_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool ended_ = false;
    bool abandoned_ = false;
    std::exception_ptr error_;
    // Last, so that the thread has ended before what it uses goes.
    std::jthread averaging_;
};

} // namespace

Raster buildRaster(const RasterRequest& request, const std::function<void(const RowSinkFactory& sinks)>& decode,
                   std::stop_token stop)
{
    std::optional<BuiltRows> rows;
    decode([&](std::uint32_t width, std::uint32_t height, std::uint8_t bits, RasterColorModel model, RasterAlpha alpha) -> RowSink& {
        // The same test as State::scales(), so the averaging thread starts only when the builder
        // scales.
        const bool scales = request.targetWidth != width || request.targetHeight != height;
        return rows.emplace(RasterBuilder(width, height, bits, model, alpha, request), scales, stop);
    });
    // A decoder that returns without calling the factory has given no rows.
    if (!rows) {
        throw cannotDecodeImageError();
    }
    return rows->finish();
}

Raster reducedRaster(const Raster& source, std::uint32_t maximum)
{
    const RasterRequest request =
        rasterRequest({.pixelWidth = source.width, .pixelHeight = source.height}, std::max<std::uint32_t>(maximum, 1));
    if (request.targetWidth == source.width && request.targetHeight == source.height) {
        // Returns the source itself, sharing its pixel buffer.
        return source;
    }
    const std::size_t rowBytes = source.bytesPerRow();
    // The pixel buffer must hold at least `height` rows of bytesPerRow() bytes before rows are cut
    // from it.
    if (!source.pixels || source.pixels->size() / std::max<std::size_t>(rowBytes, 1) < source.height) {
        throw cannotDecodeImageError();
    }
    RasterBuilder builder(source.width, source.height, source.bitsPerComponent, source.model, source.alpha, request);
    const std::span<const std::uint8_t> pixels(*source.pixels);
    for (std::size_t y = 0; y < source.height; ++y) {
        builder.addRow(pixels.subspan(y * rowBytes, rowBytes));
    }
    Raster reduced = builder.finish();
    // The builder makes no colour profile, so the source's is carried over.
    reduced.colorProfile = source.colorProfile;
    return reduced;
}

RasterRequest rasterRequest(const ImageProperties& properties, std::uint32_t maximum)
{
    const std::uint32_t longer = std::max(properties.pixelWidth, properties.pixelHeight);
    if (longer <= maximum) {
        // Sides are in stored orientation; the builder turns them later.
        return {properties.pixelWidth, properties.pixelHeight, properties.orientation};
    }
    const auto scaled = [&](std::uint32_t side) -> std::uint32_t {
        // The longer side becomes `maximum`; a square gives `maximum` for both sides.
        if (side == longer) {
            return maximum;
        }
        // Rounded to nearest: shorter × maximum < 2^64 and adding half of `longer` cannot wrap.
        const std::uint64_t rounded = (std::uint64_t(side) * maximum + longer / 2) / longer;
        return std::uint32_t(std::max<std::uint64_t>(rounded, 1));
    };
    return {scaled(properties.pixelWidth), scaled(properties.pixelHeight), properties.orientation};
}

} // namespace vaskel
