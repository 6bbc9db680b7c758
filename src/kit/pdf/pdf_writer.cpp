#include "kit/pdf/pdf_writer.h"

#include "base/machine_number.h"
#include "base/worker_pool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t outputBufferSize = std::size_t(1) << 20;
// A cross-reference entry has ten digits for the offset.
constexpr std::uint64_t largestOffset = 9'999'999'999;

constexpr int catalogObject = 1;
constexpr int pagesObject = 2;
constexpr int pageObject = 3;
constexpr int infoObject = 4;
constexpr int contentObject = 5;
// The page's resources live apart from the page, so that the page object stays a few hundred
// bytes however many images the page paints.
constexpr int resourcesObject = 6;

constexpr std::array<std::string_view, 3> deviceSpaces{"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"};
constexpr std::array<std::string_view, 4> intents{"Perceptual", "RelativeColorimetric", "Saturation",
                                                  "AbsoluteColorimetric"};

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

void appendReal(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        throw std::invalid_argument("PDF numbers must be finite");
    }
    out += plainNumberText(value);
}

// The numbers separated by single spaces.
std::string numbers(std::span<const double> values)
{
    std::string text;
    for (const double value : values) {
        if (!text.empty()) {
            text += ' ';
        }
        appendReal(text, value);
    }
    return text;
}

std::string numbers(std::initializer_list<double> values)
{
    return numbers(std::span(values.begin(), values.size()));
}

std::string rectanglePath(const Rect& rect)
{
    return numbers({rect.x, rect.y, rect.width, rect.height}) + " re";
}

std::string reference(int object)
{
    std::string text;
    appendInteger(text, object);
    return text + " 0 R";
}

std::string utf16HexString(const QString& text)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    for (const QChar unit : text) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            hex += hexDigits[(unit.unicode() >> shift) & 0xF];
        }
    }
    return hex + '>';
}

// The file behind one buffer; offset() counts every byte handed over, written or not.
class Output {
public:
    explicit Output(const fs::path& path) : path_(path), buffer_(new unsigned char[outputBufferSize])
    {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            fail("cannot create", path, errno);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { abandon(); }

    bool isOpen() const { return fd_ >= 0; }
    const fs::path& path() const { return path_; }
    std::uint64_t offset() const { return written_ + used_; }

    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const auto space = freeSpace();
            const std::size_t count = std::min(space.size(), bytes.size());
            std::memcpy(space.data(), bytes.data(), count);
            commit(count);
            bytes.remove_prefix(count);
        }
    }

    // At least one free byte at the end of the buffer, for a producer that writes in place and
    // then commits what it wrote.
    std::span<unsigned char> freeSpace()
    {
        if (used_ == outputBufferSize) {
            flush();
        }
        return {buffer_.get() + used_, outputBufferSize - used_};
    }
    void commit(std::size_t count) { used_ += count; }

    // Appends every byte of `source`; what ByteSource::read() throws passes on.
    void copy(const ByteSource& source)
    {
        for (std::uint64_t done = 0; done < source.size();) {
            const std::span<unsigned char> space = freeSpace();
            const std::size_t count = source.read(done, {reinterpret_cast<std::uint8_t*>(space.data()), space.size()});
            commit(count);
            done += count;
        }
    }

    void finish()
    {
        flush();
        if (::fsync(fd_) != 0) {
            fail("cannot flush", path_, errno);
        }
        // The descriptor is gone after close() whatever it reports.
        if (::close(std::exchange(fd_, -1)) != 0) {
            fail("cannot close", path_, errno);
        }
    }

    void abandon()
    {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

private:
    void flush()
    {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t count = ::write(fd_, buffer_.get() + done, used_ - done);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write", path_, errno);
            }
            done += std::size_t(count);
        }
        written_ += used_;
        used_ = 0;
    }

    fs::path path_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    int fd_ = -1;
};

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

struct Band {
    std::shared_ptr<const void> owner;
    const std::uint8_t* rows = nullptr;
    std::uint32_t count = 0;
};

struct CompressedBand {
    DeflateChunk colour;
    DeflateChunk alpha;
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
std::uint8_t* scratch(std::vector<std::uint8_t>& buffer, std::size_t size)
{
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    return buffer.data();
}

// Converts, splits, filters and compresses one band; runs on a worker.
CompressedBand compressBand(const ImagePlan& plan, const Band& band)
{
    thread_local std::vector<std::uint8_t> converted;
    thread_local std::vector<std::uint8_t> colourRows;
    thread_local std::vector<std::uint8_t> alphaRows;
    thread_local std::vector<std::uint8_t> packedRows;
    const Raster& image = plan.written;
    const std::uint8_t* in = band.rows;
    if (plan.converter) {
        std::uint8_t* out = scratch(converted, image.bytesPerRow() * band.count);
        plan.converter->convert(in, out, band.count);
        in = out;
    }
    const bool deep = image.bitsPerComponent == 16;
    const std::size_t sampleBytes = deep ? 2 : 1;
    const std::size_t colourBytes = plan.colourRowBytes();
    const std::size_t alphaBytes = plan.alphaRowBytes();
    const bool hasAlpha = image.alpha != RasterAlpha::none;
    // Rows that need no unpacking are filtered where they lie.
    const bool packs = deep || hasAlpha;
    std::uint8_t* packed = packs ? scratch(packedRows, 2 * (colourBytes + alphaBytes)) : nullptr;
    std::uint8_t* colourOut = scratch(colourRows, (colourBytes + 1) * band.count);
    std::uint8_t* alphaOut = hasAlpha ? scratch(alphaRows, (alphaBytes + 1) * band.count) : nullptr;
    const std::uint8_t* colourEnd = colourOut;
    const std::uint8_t* alphaEnd = alphaOut;
    const std::size_t colourPixelBytes = std::size_t(image.colorComponentCount()) * sampleBytes;
    const std::size_t rowBytes = image.bytesPerRow();
    for (std::uint32_t row = 0; row < band.count; ++row, in += rowBytes) {
        // Two rows of each plane in turn: the current one and the one above.
        const std::size_t current = row % 2;
        const std::uint8_t* colour = in;
        const std::uint8_t* colourAbove = row == 0 ? nullptr : in - rowBytes;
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
    }
    ChunkDeflater& deflater = workerDeflater(plan.compression);
    CompressedBand result;
    result.colour = deflater.compress({colourRows.data(), std::size_t(colourOut - colourEnd)});
    if (hasAlpha) {
        result.alpha = deflater.compress({alphaRows.data(), std::size_t(alphaOut - alphaEnd)});
    }
    return result;
}

// The decode parameters of the PNG predictor for rows of `colours` samples of `image`.
std::string predictor(const Raster& image, int colours)
{
    std::string parameters = " /DecodeParms << /Predictor 15 /Colors ";
    appendInteger(parameters, colours);
    parameters += " /BitsPerComponent ";
    appendInteger(parameters, image.bitsPerComponent);
    parameters += " /Columns ";
    appendInteger(parameters, image.width);
    return parameters + " >>";
}

// The cm matrix that paints the unit square of an image whose rows are stored as `orientation`
// says so that it shows upright in `rect`.
std::array<double, 6> placementMatrix(const Rect& rect, std::uint8_t orientation)
{
    const double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    switch (orientation) {
    case 2: return {-w, 0, 0, h, x + w, y};
    case 3: return {-w, 0, 0, -h, x + w, y + h};
    case 4: return {w, 0, 0, -h, x, y + h};
    case 5: return {0, -h, -w, 0, x + w, y + h};
    case 6: return {0, -h, w, 0, x, y + h};
    case 7: return {0, h, w, 0, x, y};
    case 8: return {0, h, -w, 0, x + w, y};
    default: return {w, 0, 0, h, x, y};
    }
}

// Sizes checked here, where a 32-bit size_t could wrap, so that bytesPerRow() is exact afterwards;
// returns the size of all rows.
std::size_t requireLayout(const Raster& image)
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

void requireDrawable(const Raster& image)
{
    if (const std::size_t totalBytes = requireLayout(image); !image.pixels || image.pixels->size() != totalBytes) {
        throw std::invalid_argument("the image's pixels do not match its size and layout");
    }
}

// A band wants a few MiB of rows: enough to keep a worker busy, little enough for many in flight.
constexpr std::size_t bandBytes = std::size_t(4) << 20;
// Bands waiting or in work per worker.
constexpr std::size_t bandsPerWorker = 3;

} // namespace

struct PDFWriter::State {
    State(const fs::path& path, double width, double height, const PDFCompression& compression)
        : output(path),
          compression(compression),
          mediaWidth(width),
          mediaHeight(height),
          ownPool(compression.workers ? nullptr : std::make_unique<WorkerPool>(compression.threads)),
          pool(compression.workers ? *compression.workers : *ownPool)
    {
    }

    // The image whose rows are arriving.
    struct OpenImage {
        std::shared_ptr<const ImagePlan> plan;
        int imageObject = 0;
        int maskObject = 0;
        int lengthObject = 0;
        std::uint64_t streamStart = 0;
        std::uint32_t rowsReceived = 0;
        DeflateStreamChecksum colourChecksum;
        DeflateStreamChecksum alphaChecksum;
        // The soft mask follows the image in the file, so its compressed bands wait in memory.
        std::vector<DeflateChunk> maskChunks;
        std::deque<std::future<CompressedBand>> pending;
        std::string entries;
        std::string maskEntries;
        std::string placement;
        std::string resource;
    };

    Output output;
    PDFCompression compression;
    ChunkDeflater deflater{compression.engine, compression.level};
    double mediaWidth;
    double mediaHeight;
    std::string content;
    int openStates = 0;
    // Byte offset of each object by number; object 0 is the head of the free list.
    std::vector<std::uint64_t> offsets = std::vector<std::uint64_t>(resourcesObject + 1);
    // Each distinct ICC profile and the object that holds it.
    std::vector<std::pair<QByteArray, int>> profiles;
    // The page's image resources, " /Im1 7 0 R" and so on.
    std::string imageResources;
    int imageCount = 0;
    std::optional<OpenImage> image;
    // Last, so that it is the first to go and no worker outlives the buffers it fills. Bands never
    // refer to the writer, so a shared pool may still work on them after the writer is gone.
    std::unique_ptr<WorkerPool> ownPool;
    WorkerPool& pool;

    State& usable()
    {
        if (!output.isOpen()) {
            throw std::logic_error("the PDF writer is finished or has failed");
        }
        if (image) {
            throw std::logic_error("an image is still being written");
        }
        return *this;
    }

    OpenImage& openImage()
    {
        if (!output.isOpen() || !image) {
            throw std::logic_error("no image is being written");
        }
        return *image;
    }

    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }

    void beginObject(int number)
    {
        offsets.at(std::size_t(number)) = output.offset();
        std::string text;
        appendInteger(text, number);
        output.write(text + " 0 obj\n");
    }

    void writeObject(int number, std::string_view body)
    {
        beginObject(number);
        output.write(body);
        output.write("\nendobj\n");
    }

    void writeBytes(std::span<const std::uint8_t> bytes)
    {
        output.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }

    // Begins object `number` as a Flate stream whose length follows in an object of its own;
    // returns that object and the stream's first offset.
    std::pair<int, std::uint64_t> beginFlateStream(int number, const std::string& entries)
    {
        const int lengthObject = newObject();
        beginObject(number);
        output.write("<< " + entries + " /Filter /FlateDecode /Length " + reference(lengthObject) + " >>\nstream\n");
        const std::uint64_t start = output.offset();
        output.write(DeflateStreamChecksum::header());
        return {lengthObject, start};
    }

    void endFlateStream(const DeflateStreamChecksum& checksum, int lengthObject, std::uint64_t start)
    {
        output.write(checksum.trailer());
        std::string length;
        appendInteger(length, output.offset() - start);
        output.write("\nendstream\nendobj\n");
        writeObject(lengthObject, length);
    }

    int profileObject(const QByteArray& profile, const Raster& image)
    {
        for (const auto& [bytes, number] : profiles) {
            if (bytes == profile) {
                return number;
            }
        }
        const int number = newObject();
        std::string entries = "/N ";
        appendInteger(entries, image.colorComponentCount());
        entries += " /Alternate ";
        entries += deviceSpaces.at(std::size_t(image.model));
        const auto [lengthObject, start] = beginFlateStream(number, entries);
        const DeflateChunk chunk =
            deflater.compress({reinterpret_cast<const std::uint8_t*>(profile.constData()), std::size_t(profile.size())});
        writeBytes(chunk.compressed());
        DeflateStreamChecksum checksum;
        checksum.add(chunk);
        endFlateStream(checksum, lengthObject, start);
        profiles.emplace_back(profile, number);
        return number;
    }

    // What every image XObject says of itself, checked before anything is written.
    struct ImageEntries {
        std::string image;
        std::string mask;
        std::string name;
        std::string placement;
    };

    ImageEntries imageEntries(const Raster& written, const Rect& rect, const PDFImageOptions& options) const
    {
        if (options.intent && std::find(intents.begin(), intents.end(), *options.intent) == intents.end()) {
            throw std::invalid_argument("unknown rendering intent");
        }
        if (options.orientation < 1 || options.orientation > 8) {
            throw std::invalid_argument("unknown orientation");
        }
        ImageEntries entries;
        const auto [a, b, c, d, e, f] = placementMatrix(rect, options.orientation);
        entries.name = " /Im";
        appendInteger(entries.name, imageCount + 1);
        entries.placement = "q " + numbers({a, b, c, d, e, f}) + " cm" + entries.name + " Do Q";
        std::string size = "/Width ";
        appendInteger(size, written.width);
        size += " /Height ";
        appendInteger(size, written.height);
        size += " /BitsPerComponent ";
        appendInteger(size, written.bitsPerComponent);
        entries.mask = "/Type /XObject /Subtype /Image " + size + (options.interpolate ? " /Interpolate true" : "");
        entries.image = entries.mask;
        if (options.intent) {
            entries.image += " /Intent /" + *options.intent;
        }
        return entries;
    }

    std::string colourSpace(const Raster& written)
    {
        return written.colorProfile ? "[/ICCBased " + reference(profileObject(*written.colorProfile, written)) + "]"
                                    : std::string(deviceSpaces.at(std::size_t(written.model)));
    }

    std::uint32_t bandRows(const Raster& layout) const
    {
        if (compression.bandRows != 0) {
            return compression.bandRows;
        }
        return std::uint32_t(std::clamp<std::size_t>(bandBytes / std::max<std::size_t>(layout.bytesPerRow(), 1), 1, 1024));
    }

    // Writes the oldest band once it is compressed.
    void writeOldestBand()
    {
        OpenImage& open = *image;
        CompressedBand band = open.pending.front().get();
        open.pending.pop_front();
        writeBytes(band.colour.compressed());
        open.colourChecksum.add(band.colour);
        if (open.maskObject != 0) {
            open.alphaChecksum.add(band.alpha);
            open.maskChunks.push_back(std::move(band.alpha));
        }
    }

    void addBand(Band band)
    {
        OpenImage& open = *image;
        open.pending.push_back(
            pool.submit([plan = open.plan, band = std::move(band)] { return compressBand(*plan, band); }));
        while (open.pending.size() > bandsPerWorker * pool.size()) {
            writeOldestBand();
        }
        while (!open.pending.empty()
               && open.pending.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            writeOldestBand();
        }
    }

    void endImage()
    {
        OpenImage& open = *image;
        while (!open.pending.empty()) {
            writeOldestBand();
        }
        endFlateStream(open.colourChecksum, open.lengthObject, open.streamStart);
        if (open.maskObject != 0) {
            const auto [lengthObject, start] = beginFlateStream(open.maskObject, open.maskEntries);
            for (const DeflateChunk& chunk : open.maskChunks) {
                writeBytes(chunk.compressed());
            }
            endFlateStream(open.alphaChecksum, lengthObject, start);
        }
        imageResources += open.resource;
        ++imageCount;
        append(open.placement);
        image.reset();
    }

    // Runs a step that writes to the file; a failure part way leaves the file unusable, so the
    // writer closes it and takes no further calls.
    template <typename Step>
    void writing(Step step)
    {
        try {
            step();
        } catch (...) {
            output.abandon();
            image.reset();
            throw;
        }
    }

    void append(std::string_view operation)
    {
        content += operation;
        content += '\n';
    }
};

PDFWriter::PDFWriter(const fs::path& path, double mediaWidth, double mediaHeight, const QString& title,
                     const QString& creator, const PDFCompression& compression)
{
    if (!std::isfinite(mediaWidth) || !std::isfinite(mediaHeight) || mediaWidth <= 0 || mediaHeight <= 0) {
        throw std::invalid_argument("the media box must be finite and above 0");
    }
    if (!deflateEngineAvailable(compression.engine) || compression.level < 0
        || compression.level > largestDeflateLevel(compression.engine)) {
        throw std::invalid_argument("unsupported compression engine or level");
    }
    state_ = std::make_unique<State>(path, mediaWidth, mediaHeight, compression);
    State& s = *state_;
    s.output.write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    s.writeObject(catalogObject, "<< /Type /Catalog /Pages " + reference(pagesObject) + " >>");
    s.writeObject(pagesObject, "<< /Type /Pages /Kids [" + reference(pageObject) + "] /Count 1 >>");
    s.writeObject(infoObject, "<< /Title " + utf16HexString(title) + " /Creator " + utf16HexString(creator) + " >>");
}

PDFWriter::~PDFWriter() = default;

void PDFWriter::saveState()
{
    State& s = state_->usable();
    s.append("q");
    ++s.openStates;
}

void PDFWriter::restoreState()
{
    State& s = state_->usable();
    if (s.openStates == 0) {
        throw std::logic_error("restoreState() without a matching saveState()");
    }
    s.append("Q");
    --s.openStates;
}

void PDFWriter::scale(double sx, double sy)
{
    state_->usable().append(numbers({sx, 0, 0, sy, 0, 0}) + " cm");
}

void PDFWriter::translate(double tx, double ty)
{
    state_->usable().append(numbers({1, 0, 0, 1, tx, ty}) + " cm");
}

void PDFWriter::rotateQuarterTurns(int turns)
{
    constexpr std::array<std::array<double, 4>, 4> matrices{{{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}}};
    const auto [a, b, c, d] = matrices.at(std::size_t((turns % 4 + 4) % 4));
    state_->usable().append(numbers({a, b, c, d, 0, 0}) + " cm");
}

void PDFWriter::setFillGray(double gray)
{
    state_->usable().append(numbers({gray}) + " g");
}

void PDFWriter::setStrokeGray(double gray)
{
    state_->usable().append(numbers({gray}) + " G");
}

void PDFWriter::setLineWidth(double width)
{
    state_->usable().append(numbers({width}) + " w");
}

void PDFWriter::setLineCap(PDFLineCap cap)
{
    std::string operation;
    appendInteger(operation, int(cap));
    state_->usable().append(operation + " J");
}

void PDFWriter::setDash(const std::vector<double>& lengths, double phase)
{
    State& s = state_->usable();
    if (std::any_of(lengths.begin(), lengths.end(), [](double length) { return !(length >= 0); })) {
        throw std::invalid_argument("dash lengths must be 0 or more");
    }
    if (!lengths.empty() && std::all_of(lengths.begin(), lengths.end(), [](double length) { return length == 0; })) {
        throw std::invalid_argument("dash lengths must not all be 0");
    }
    std::string operation(1, '[');
    operation += numbers(lengths);
    s.append(operation + "] " + numbers({phase}) + " d");
}

void PDFWriter::fillRect(const Rect& rect)
{
    state_->usable().append(rectanglePath(rect) + " f");
}

void PDFWriter::strokeRect(const Rect& rect)
{
    state_->usable().append(rectanglePath(rect) + " S");
}

void PDFWriter::clipRect(const Rect& rect)
{
    state_->usable().append(rectanglePath(rect) + " W n");
}

void PDFWriter::drawImage(const Raster& image, const Rect& rect, const PDFImageOptions& options,
                          std::shared_ptr<const ColorProcessor::BandConverter> converter)
{
    state_->usable();
    requireDrawable(image);
    beginImage(image, rect, options, std::move(converter));
    const std::size_t rowBytes = image.bytesPerRow();
    const std::uint32_t rowsPerBand = bandRows();
    for (std::uint32_t row = 0; row < image.height; row += rowsPerBand) {
        const std::uint32_t count = std::min(rowsPerBand, image.height - row);
        addImageRows(image.pixels, std::span(*image.pixels).subspan(std::size_t(row) * rowBytes, count * rowBytes));
    }
    endImage();
}

void PDFWriter::beginImage(const Raster& layout, const Rect& rect, const PDFImageOptions& options,
                           std::shared_ptr<const ColorProcessor::BandConverter> converter)
{
    State& s = state_->usable();
    requireLayout(layout);
    const Raster& written = converter ? converter->output() : layout;
    if (converter && (written.width != layout.width || written.height != layout.height
                      || converter->sourceRowBytes() != layout.bytesPerRow())) {
        throw std::invalid_argument("the converter was prepared for another layout");
    }
    State::ImageEntries entries = s.imageEntries(written, rect, options);
    auto plan = std::make_shared<ImagePlan>();
    plan->arriving = layout;
    plan->arriving.pixels = nullptr;
    plan->written = written;
    plan->written.pixels = nullptr;
    plan->converter = std::move(converter);
    plan->compression = s.compression;
    s.writing([&] {
        State::OpenImage open;
        const std::string space = s.colourSpace(written);
        open.plan = std::move(plan);
        open.imageObject = s.newObject();
        open.maskObject = written.alpha == RasterAlpha::none ? 0 : s.newObject();
        open.entries = entries.image + " /ColorSpace " + space;
        if (open.maskObject != 0) {
            open.entries += " /SMask " + reference(open.maskObject);
            open.maskEntries = entries.mask + " /ColorSpace /DeviceGray" + predictor(written, 1);
        }
        open.entries += predictor(written, written.colorComponentCount());
        open.placement = std::move(entries.placement);
        open.resource = std::move(entries.name) + " " + reference(open.imageObject);
        std::tie(open.lengthObject, open.streamStart) = s.beginFlateStream(open.imageObject, open.entries);
        s.image = std::move(open);
    });
}

void PDFWriter::drawJpeg(const Raster& layout, const ByteSource& jpeg, const JpegPassthrough& passthrough,
                         const Rect& rect, const PDFImageOptions& options)
{
    State& s = state_->usable();
    requireLayout(layout);
    if (layout.bitsPerComponent != 8 || layout.alpha != RasterAlpha::none || layout.model != passthrough.model) {
        throw std::invalid_argument("a JPEG holds 8-bit samples of its own model without alpha");
    }
    State::ImageEntries entries = s.imageEntries(layout, rect, options);
    s.writing([&] {
        std::string dictionary = entries.image + " /ColorSpace " + s.colourSpace(layout) + " /Filter /DCTDecode";
        if (passthrough.invertedCMYK) {
            dictionary += " /Decode [1 0 1 0 1 0 1 0]";
        }
        dictionary += passthrough.colorTransform ? " /DecodeParms << /ColorTransform 1 >>" : " /DecodeParms << /ColorTransform 0 >>";
        dictionary += " /Length ";
        appendInteger(dictionary, jpeg.size());
        const int imageObject = s.newObject();
        s.beginObject(imageObject);
        s.output.write("<< " + dictionary + " >>\nstream\n");
        s.output.copy(jpeg);
        s.output.write("\nendstream\nendobj\n");
        s.imageResources += entries.name + " " + reference(imageObject);
        ++s.imageCount;
        s.append(entries.placement);
    });
}

std::uint32_t PDFWriter::bandRows() const
{
    State::OpenImage& open = state_->openImage();
    return state_->bandRows(open.plan->arriving);
}

void PDFWriter::addImageRows(std::vector<std::uint8_t> rows)
{
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(rows));
    const std::span<const std::uint8_t> bytes(*owner);
    addImageRows(std::move(owner), bytes);
}

void PDFWriter::addImageRows(std::shared_ptr<const void> owner, std::span<const std::uint8_t> rows)
{
    State& s = *state_;
    State::OpenImage& open = s.openImage();
    s.writing([&] {
        const std::size_t rowBytes = open.plan->arriving.bytesPerRow();
        const std::size_t count = rows.size() / rowBytes;
        if (rows.size() % rowBytes != 0 || count > open.plan->arriving.height - open.rowsReceived) {
            throw std::invalid_argument("rows do not fit the image");
        }
        if (count == 0) {
            return;
        }
        s.addBand({std::move(owner), rows.data(), std::uint32_t(count)});
        open.rowsReceived += std::uint32_t(count);
    });
}

void PDFWriter::endImage()
{
    State& s = *state_;
    State::OpenImage& open = s.openImage();
    s.writing([&] {
        if (open.rowsReceived != open.plan->arriving.height) {
            throw std::invalid_argument("rows of the image are missing");
        }
        s.endImage();
    });
}

void PDFWriter::finish()
{
    State& s = state_->usable();
    if (s.openStates != 0) {
        throw std::logic_error("saveState() without a matching restoreState()");
    }
    s.writing([&s] {
        std::string stream = "<< /Length ";
        appendInteger(stream, s.content.size());
        s.writeObject(contentObject, stream + " >>\nstream\n" + s.content + "\nendstream");

        s.writeObject(resourcesObject,
                      s.imageResources.empty() ? "<< >>" : "<< /XObject <<" + s.imageResources + " >> >>");
        s.writeObject(pageObject, "<< /Type /Page /Parent " + reference(pagesObject) + " /MediaBox [0 0 "
                                      + numbers({s.mediaWidth, s.mediaHeight}) + "] /Resources "
                                      + reference(resourcesObject) + " /Contents " + reference(contentObject) + " >>");

        const std::uint64_t xrefOffset = s.output.offset();
        std::string table = "xref\n0 ";
        appendInteger(table, s.offsets.size());
        table += "\n0000000000 65535 f \n";
        for (std::size_t number = 1; number < s.offsets.size(); ++number) {
            if (s.offsets[number] > largestOffset) {
                fail("the PDF is too large for its cross-reference table", s.output.path(), EFBIG);
            }
            std::string offset;
            appendInteger(offset, s.offsets[number]);
            table += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        }
        table += "trailer\n<< /Size ";
        appendInteger(table, s.offsets.size());
        table += " /Root " + reference(catalogObject) + " /Info " + reference(infoObject) + " >>\nstartxref\n";
        appendInteger(table, xrefOffset);
        s.output.write(table + "\n%%EOF\n");
        s.output.finish();
    });
}

} // namespace vaskel
