#include "kit/pdf/pdf_image_stream.h"

#include "base/mapped_bytes.h"
#include "base/operation_cancelled.h"
#include "base/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vaskel {
namespace {

// A band wants a few MiB of rows: enough to keep a worker busy, little enough for many in flight.
constexpr std::size_t bandBytes = std::size_t(4) << 20;
// Bands of an image in the workers' queue or in work: one per worker and a few more, so that no
// worker waits for the producer and a few images at a time fit in little memory.
constexpr std::size_t extraBands = 2;

enum class Plane { colour, alpha };

template <typename Sample>
Sample loadSample(const std::uint8_t* at)
{
    Sample sample;
    std::memcpy(&sample, at, sizeof sample);
    return sample;
}

template <typename Sample>
std::uint8_t* storeBigEndian(std::uint8_t* out, Sample sample)
{
    if constexpr (sizeof(Sample) == 2) {
        *out++ = std::uint8_t(sample >> 8);
    }
    *out++ = std::uint8_t(sample);
    return out;
}

template <typename Sample>
Sample unpremultiplied(Sample colour, Sample alpha)
{
    constexpr std::uint64_t maximum = std::numeric_limits<Sample>::max();
    if (alpha == 0) {
        return 0;
    }
    return Sample(std::min(maximum, (colour * maximum + alpha / 2) / alpha));
}

// Writes one plane of `pixelCount` pixels from `in` to `out` as PDF samples; returns the end.
template <typename Sample>
std::uint8_t* packPlane(const Raster& image, Plane plane, const std::uint8_t* in, std::size_t pixelCount,
                        std::uint8_t* out)
{
    const std::size_t colours = std::size_t(image.colorComponentCount());
    const std::size_t pixelBytes = std::size_t(image.componentsPerPixel()) * sizeof(Sample);
    const bool divide = plane == Plane::colour && image.alpha == RasterAlpha::premultiplied;
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel, in += pixelBytes) {
        const Sample alpha = image.alpha == RasterAlpha::none ? 0 : loadSample<Sample>(in + colours * sizeof(Sample));
        if (plane == Plane::alpha) {
            out = storeBigEndian(out, alpha);
            continue;
        }
        for (std::size_t component = 0; component < colours; ++component) {
            const Sample sample = loadSample<Sample>(in + component * sizeof(Sample));
            out = storeBigEndian(out, divide ? unpremultiplied(sample, alpha) : sample);
        }
    }
    return out;
}

// The filter's cost of a filtered byte: its distance from 0 when read as a signed value.
inline std::uint8_t filterCost(std::uint8_t value)
{
    return std::min(value, std::uint8_t(-value));
}

// The costs of `bytes` bytes `row[i] - reference[i]` (the byte itself without a reference), summed
// in blocks small enough for 32-bit sums, which the compiler turns into vector code.
std::uint64_t filteredCost(const std::uint8_t* row, const std::uint8_t* reference, std::size_t bytes)
{
    constexpr std::size_t block = std::size_t(1) << 16;
    std::uint64_t total = 0;
    for (std::size_t start = 0; start < bytes; start += block) {
        const std::size_t end = std::min(bytes, start + block);
        std::uint32_t sum = 0;
        if (reference) {
            for (std::size_t i = start; i < end; ++i) {
                sum += filterCost(std::uint8_t(row[i] - reference[i]));
            }
        } else {
            for (std::size_t i = start; i < end; ++i) {
                sum += filterCost(row[i]);
            }
        }
        total += sum;
    }
    return total;
}

// Appends the filter byte and the row `row` filtered with the PNG predictor (None, Sub or Up,
// whichever gives the smallest sum of the filtered bytes read as signed values) to `out`; `above`
// is the row before, or null for a row that must not depend on one. Returns the end.
std::uint8_t* predictRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, std::size_t pixelBytes,
                         std::uint8_t* out)
{
    const std::size_t head = std::min(pixelBytes, bytes);
    const std::uint64_t none = filteredCost(row, nullptr, bytes);
    const std::uint64_t sub = filteredCost(row, nullptr, head) + filteredCost(row + head, row, bytes - head);
    const bool useUp = above && [&] {
        const std::uint64_t up = filteredCost(row, above, bytes);
        return up < none && up < sub;
    }();
    const bool useSub = !useUp && sub < none;
    *out++ = useUp ? 2 : useSub ? 1 : 0;
    if (useUp) {
        for (std::size_t i = 0; i < bytes; ++i) {
            out[i] = std::uint8_t(row[i] - above[i]);
        }
    } else if (useSub) {
        std::copy_n(row, head, out);
        for (std::size_t i = head; i < bytes; ++i) {
            out[i] = std::uint8_t(row[i] - row[i - pixelBytes]);
        }
    } else {
        std::copy_n(row, bytes, out);
    }
    return out + bytes;
}

// What every band of one image needs to know, shared by the workers.
struct ImagePlan {
    // The rows as they arrive, and as written (after conversion).
    Raster arriving;
    Raster written;
    std::shared_ptr<const ColorProcessor::BandConverter> converter;
    PDFCompression compression;

    std::size_t colourRowBytes() const
    {
        return std::size_t(written.width) * std::size_t(written.colorComponentCount()) * (written.bitsPerComponent / 8u);
    }
    std::size_t alphaRowBytes() const { return std::size_t(written.width) * (written.bitsPerComponent / 8u); }
};

struct RowBand {
    std::shared_ptr<const void> owner;
    const std::uint8_t* rows = nullptr;
    std::uint32_t count = 0;
};

// The compressor of the calling worker thread, kept from band to band.
ChunkDeflater& workerDeflater(const PDFCompression& compression)
{
    thread_local std::unique_ptr<ChunkDeflater> deflater;
    thread_local int level = -1;
    if (!deflater || deflater->engine() != compression.engine || level != compression.level) {
        deflater = std::make_unique<ChunkDeflater>(compression.engine, compression.level);
        level = compression.level;
    }
    return *deflater;
}

// A buffer of the calling thread that keeps its memory from band to band.
struct Scratch {
    MappedBytes bytes;
    std::size_t capacity = 0;

    // At least `size` bytes, their content left as it is while they suffice.
    std::uint8_t* reserve(std::size_t size)
    {
        if (capacity < size) {
            bytes.reset();
            bytes = mappedBytes(size);
            capacity = size;
        }
        return bytes.get();
    }
};

// Converts, splits, filters and compresses one band; runs on a worker.
PDFImageStream::Band compressBand(const ImagePlan& plan, const RowBand& band)
{
    thread_local Scratch converted;
    thread_local Scratch colourRows;
    thread_local Scratch alphaRows;
    thread_local Scratch packedRows;
    const Raster& image = plan.written;
    const bool deep = image.bitsPerComponent == 16;
    const std::size_t sampleBytes = deep ? 2 : 1;
    const std::size_t colourBytes = plan.colourRowBytes();
    const std::size_t alphaBytes = plan.alphaRowBytes();
    const bool hasAlpha = image.alpha != RasterAlpha::none;
    // Rows that need no unpacking are filtered where they lie.
    const bool packs = deep || hasAlpha;
    const std::size_t rowBytes = image.bytesPerRow();
    const std::size_t arrivingRowBytes = plan.arriving.bytesPerRow();
    // Rows are converted one at a time, into two rows in turn: the current one and the one above.
    std::uint8_t* convertedRow = plan.converter ? converted.reserve(2 * rowBytes) : nullptr;
    std::uint8_t* packed = packs ? packedRows.reserve(2 * (colourBytes + alphaBytes)) : nullptr;
    std::uint8_t* const colourStart = colourRows.reserve((colourBytes + 1) * band.count);
    std::uint8_t* const alphaStart = hasAlpha ? alphaRows.reserve((alphaBytes + 1) * band.count) : nullptr;
    std::uint8_t* colourOut = colourStart;
    std::uint8_t* alphaOut = alphaStart;
    const std::size_t colourPixelBytes = std::size_t(image.colorComponentCount()) * sampleBytes;
    const std::uint8_t* above = nullptr;
    for (std::uint32_t row = 0; row < band.count; ++row) {
        const std::size_t current = row % 2;
        const std::uint8_t* in = band.rows + row * arrivingRowBytes;
        if (plan.converter) {
            std::uint8_t* out = convertedRow + current * rowBytes;
            plan.converter->convert(in, out, 1);
            in = out;
        }
        const std::uint8_t* colour = in;
        const std::uint8_t* colourAbove = above;
        if (packs) {
            std::uint8_t* colourRow = packed + current * colourBytes;
            deep ? packPlane<std::uint16_t>(image, Plane::colour, in, image.width, colourRow)
                 : packPlane<std::uint8_t>(image, Plane::colour, in, image.width, colourRow);
            colour = colourRow;
            colourAbove = row == 0 ? nullptr : packed + (1 - current) * colourBytes;
        }
        colourOut = predictRow(colour, colourAbove, colourBytes, colourPixelBytes, colourOut);
        if (hasAlpha) {
            std::uint8_t* alphaRow = packed + 2 * colourBytes + current * alphaBytes;
            deep ? packPlane<std::uint16_t>(image, Plane::alpha, in, image.width, alphaRow)
                 : packPlane<std::uint8_t>(image, Plane::alpha, in, image.width, alphaRow);
            const std::uint8_t* alphaAbove = row == 0 ? nullptr : packed + 2 * colourBytes + (1 - current) * alphaBytes;
            alphaOut = predictRow(alphaRow, alphaAbove, alphaBytes, sampleBytes, alphaOut);
        }
        above = in;
    }
    ChunkDeflater& deflater = workerDeflater(plan.compression);
    PDFImageStream::Band result;
    result.colour = deflater.compress({colourStart, colourOut});
    if (hasAlpha) {
        result.alpha = deflater.compress({alphaStart, alphaOut});
    }
    return result;
}

} // namespace

struct PDFImageStream::Shared {
    // A band given to the workers, filled in when it is compressed.
    struct Slot {
        bool done = false;
        Band band;
        std::exception_ptr error;
    };

    std::shared_ptr<const ImagePlan> plan;
    WorkerPool& workers;
    std::uint32_t bandRows = 0;
    std::size_t bandsAllowed = 0;

    std::mutex mutex;
    std::condition_variable producerWake;
    std::condition_variable writerWake;
    std::deque<std::shared_ptr<Slot>> queued;
    std::uint32_t rowsReceived = 0;
    std::size_t inWork = 0;
    std::size_t waitingBytes = 0;
    bool finished = false;
    bool abandoned = false;
    std::exception_ptr failure;
    // Band buffers back from the workers, kept while rows may still come.
    std::vector<MappedBytes> spareBands;

    Shared(std::shared_ptr<const ImagePlan> imagePlan, WorkerPool& pool) : plan(std::move(imagePlan)), workers(pool) {}

    bool hasRoom() const { return inWork < bandsAllowed && waitingBytes < plan->compression.waitingBytes; }
    std::size_t bandBufferBytes() const { return std::size_t(bandRows) * plan->arriving.bytesPerRow(); }
};

PDFImageStream::PDFImageStream(const Raster& layout, std::shared_ptr<const ColorProcessor::BandConverter> converter,
                               const PDFCompression& compression, WorkerPool& workers)
{
    requireLayout(layout);
    const Raster& written = converter ? converter->output() : layout;
    if (converter && (written.width != layout.width || written.height != layout.height
                      || converter->sourceRowBytes() != layout.bytesPerRow())) {
        throw std::invalid_argument("the converter was prepared for another layout");
    }
    auto plan = std::make_shared<ImagePlan>();
    plan->arriving = layout;
    plan->arriving.pixels = nullptr;
    plan->written = written;
    plan->written.pixels = nullptr;
    plan->converter = std::move(converter);
    plan->compression = compression;
    shared_ = std::make_shared<Shared>(std::move(plan), workers);
    shared_->bandRows = compression.bandRows != 0
        ? compression.bandRows
        : std::uint32_t(std::clamp<std::size_t>(bandBytes / layout.bytesPerRow(), 1, 1024));
    shared_->bandsAllowed = workers.size() + extraBands;
}

PDFImageStream::~PDFImageStream()
{
    abandon();
}

const Raster& PDFImageStream::arriving() const
{
    return shared_->plan->arriving;
}

const Raster& PDFImageStream::written() const
{
    return shared_->plan->written;
}

std::uint32_t PDFImageStream::bandRows() const
{
    return shared_->bandRows;
}

void PDFImageStream::addRows(std::shared_ptr<const void> owner, std::span<const std::uint8_t> rows)
{
    Shared& s = *shared_;
    const std::size_t rowBytes = s.plan->arriving.bytesPerRow();
    const std::size_t count = rows.size() / rowBytes;
    std::shared_ptr<Shared::Slot> slot;
    {
        std::unique_lock lock(s.mutex);
        if (rows.size() % rowBytes != 0 || count > s.plan->arriving.height - s.rowsReceived) {
            throw std::invalid_argument("rows do not fit the image");
        }
        if (count == 0) {
            return;
        }
        s.producerWake.wait(lock, [&s] { return s.abandoned || s.hasRoom(); });
        if (s.abandoned) {
            throw OperationCancelled();
        }
        slot = std::make_shared<Shared::Slot>();
        s.queued.push_back(slot);
        s.rowsReceived += std::uint32_t(count);
        ++s.inWork;
    }
    // The task keeps what it works on alive, the stream's state included: the stream may be
    // abandoned and gone before the band is done.
    s.workers.submit([shared = shared_, slot, band = RowBand{std::move(owner), rows.data(), std::uint32_t(count)}] {
        Band compressed;
        std::exception_ptr error;
        try {
            compressed = compressBand(*shared->plan, band);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(shared->mutex);
            slot->band = std::move(compressed);
            slot->error = error;
            slot->done = true;
            --shared->inWork;
            shared->waitingBytes += slot->band.colour.size + slot->band.alpha.size;
        }
        shared->writerWake.notify_all();
        shared->producerWake.notify_all();
    });
}

std::shared_ptr<std::uint8_t[]> PDFImageStream::newBand()
{
    Shared& s = *shared_;
    MappedBytes buffer;
    {
        const std::lock_guard lock(s.mutex);
        if (!s.spareBands.empty()) {
            buffer = std::move(s.spareBands.back());
            s.spareBands.pop_back();
        }
    }
    if (!buffer) {
        buffer = mappedBytes(s.bandBufferBytes());
    }
    // The buffer goes back to the stream's spares when its last owner lets go, on whichever thread.
    return {buffer.release(), [shared = shared_](std::uint8_t* released) {
                MappedBytes returned(released, MappedBytesDeleter{shared->bandBufferBytes()});
                const std::lock_guard lock(shared->mutex);
                if (!shared->finished && shared->spareBands.size() <= shared->bandsAllowed) {
                    shared->spareBands.push_back(std::move(returned));
                }
            }};
}

bool PDFImageStream::hasRoom() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->hasRoom();
}

void PDFImageStream::finish()
{
    Shared& s = *shared_;
    std::exception_ptr missing;
    // No band is asked for any more: the spares go now, while the image may still wait for the
    // writer behind others.
    std::vector<MappedBytes> spares;
    {
        const std::lock_guard lock(s.mutex);
        if (s.rowsReceived != s.plan->arriving.height) {
            missing = std::make_exception_ptr(std::invalid_argument("rows of the image are missing"));
            s.failure = missing;
        } else {
            s.finished = true;
            spares.swap(s.spareBands);
        }
    }
    s.writerWake.notify_all();
    if (missing) {
        std::rethrow_exception(missing);
    }
}

void PDFImageStream::fail(std::exception_ptr error)
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->failure = std::move(error);
    }
    shared_->writerWake.notify_all();
}

std::optional<PDFImageStream::Band> PDFImageStream::take(bool wait)
{
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.failure) {
            std::rethrow_exception(s.failure);
        }
        if (s.abandoned) {
            throw OperationCancelled();
        }
        if (!s.queued.empty() && s.queued.front()->done) {
            const std::shared_ptr<Shared::Slot> slot = std::move(s.queued.front());
            s.queued.pop_front();
            if (slot->error) {
                s.failure = slot->error;
                std::rethrow_exception(slot->error);
            }
            s.waitingBytes -= slot->band.colour.size + slot->band.alpha.size;
            lock.unlock();
            s.producerWake.notify_all();
            return std::move(slot->band);
        }
        if ((s.queued.empty() && s.finished) || !wait) {
            return std::nullopt;
        }
        s.writerWake.wait(lock);
    }
}

void PDFImageStream::abandon()
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->abandoned = true;
        shared_->queued.clear();
    }
    shared_->producerWake.notify_all();
    shared_->writerWake.notify_all();
}

std::size_t PDFImageStream::requireLayout(const Raster& image)
{
    const std::size_t pixelBytes = std::size_t(image.componentsPerPixel()) * (image.bitsPerComponent / 8u);
    std::size_t rowBytes = 0;
    std::size_t totalBytes = 0;
    if ((image.bitsPerComponent != 8 && image.bitsPerComponent != 16) || image.width == 0 || image.height == 0
        || __builtin_mul_overflow(std::size_t(image.width), pixelBytes, &rowBytes)
        || __builtin_mul_overflow(rowBytes, std::size_t(image.height), &totalBytes)) {
        throw std::invalid_argument("the image's pixels do not match its size and layout");
    }
    return totalBytes;
}

} // namespace vaskel
