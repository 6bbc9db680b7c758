#include "kit/image/image_decoders.h"

#include "base/worker_pool.h"
#include "kit/image/exif_reader.h"
#include "kit/image/raster_builder.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace vaskel {
namespace {

// What libtiff reported through the handle's own callbacks. They only take notes: a C callback
// must not throw, so every libtiff call is followed by a look at `failed`.
struct TiffDiagnostics {
    // Set once the directory has been read. Warnings about the directory (unknown or unsorted
    // tags) concern files libtiff reads correctly; warnings while decoding mean damaged pixels.
    bool readingPixels = false;
    bool failed = false;
};

int noteError(TIFF*, void* diagnostics, const char*, const char*, va_list)
{
    static_cast<TiffDiagnostics*>(diagnostics)->failed = true;
    return 1;
}

int noteWarning(TIFF*, void* diagnostics, const char*, const char*, va_list)
{
    auto* notes = static_cast<TiffDiagnostics*>(diagnostics);
    notes->failed = notes->failed || notes->readingPixels;
    return 1;
}

// What one libtiff handle reads: the file, through a position of its own.
struct HandleFile {
    const ByteSource* file = nullptr;
    std::uint64_t position = 0;
};

// A C callback must not throw: a file that cannot be read reads as one that ends here (a count of
// 0; libtiff takes a negative count for bytes read when it fills what is missing).
tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<HandleFile*>(handle);
    if (size < 0) {
        return -1;
    }
    try {
        const std::size_t count = file->file->read(file->position, {static_cast<std::uint8_t*>(buffer), std::size_t(size)});
        file->position += count;
        return tmsize_t(count);
    } catch (const std::exception&) {
        return 0;
    }
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<HandleFile*>(handle);
    constexpr auto failure = toff_t(-1);
    std::int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = std::int64_t(file->position);
        break;
    case SEEK_END:
        base = std::int64_t(file->file->size());
        break;
    default:
        return failure;
    }
    // Relative seeks arrive as two's complement in the unsigned offset.
    std::int64_t position = 0;
    if (__builtin_add_overflow(base, static_cast<std::int64_t>(offset), &position) || position < 0) {
        return failure;
    }
    file->position = std::uint64_t(position);
    return file->position;
}

int closeFile(thandle_t)
{
    return 0;
}

toff_t fileSize(thandle_t handle)
{
    return toff_t(static_cast<HandleFile*>(handle)->file->size());
}

// The file is never mapped: libtiff reads what it decodes.
int refuseMapping(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t)
{
}

// One libtiff handle on the caller's file; get() is null when libtiff cannot read the first
// directory. Pinned in memory: libtiff keeps the address of its HandleFile.
class TiffFile {
public:
    TiffFile(const ByteSource& data, TiffDiagnostics& diagnostics) : file_{&data}
    {
        const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                      TIFFOpenOptionsFree);
        if (!options) {
            throw std::bad_alloc();
        }
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), noteError, &diagnostics);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), noteWarning, &diagnostics);
        tiff_.reset(TIFFClientOpenExt("image", "r", &file_, readFile, refuseWrite, seekFile, closeFile, fileSize,
                                      refuseMapping, unmapNothing, options.get()));
        if (diagnostics.failed) {
            tiff_.reset();
        }
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* get() const { return tiff_.get(); }

private:
    HandleFile file_;
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff_{nullptr, TIFFClose};
};

std::unique_ptr<TiffFile> openForDecoding(const ByteSource& data, TiffDiagnostics& diagnostics)
{
    auto file = std::make_unique<TiffFile>(data, diagnostics);
    if (!file->get()) {
        throw cannotDecodeImageError();
    }
    return file;
}

// How the first image is stored and which raster it becomes.
struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t samplesPerPixel = 1;
    bool separatePlanes = false;
    bool tiled = false;
    bool minIsWhite = false;
    RasterColorModel model = RasterColorModel::gray;
    RasterAlpha alpha = RasterAlpha::none;
    // The stored sample behind each raster component: the colour samples, then alpha.
    std::vector<std::uint16_t> components;
    // Palette images: the 8-bit red, green and blue of each index.
    std::vector<std::array<std::uint8_t, 3>> palette;

    std::uint8_t rasterBits() const { return bitsPerSample == 16 ? 16 : 8; }
    std::uint16_t samplesPerPlane() const { return separatePlanes ? 1 : samplesPerPixel; }
    // Bytes of `pixels` pixels of one plane; TIFF pads every row of a strip or tile to whole bytes.
    std::uint64_t packedBytes(std::uint64_t pixels) const
    {
        return (pixels * samplesPerPlane() * bitsPerSample + 7) / 8;
    }
    std::size_t planeCount() const { return separatePlanes ? components.size() : 1; }
    // The sample argument libtiff wants for plane `plane` (ignored for contiguous samples).
    std::uint16_t planeSample(std::size_t plane) const { return separatePlanes ? components[plane] : 0; }
};

std::size_t checkedProduct(std::uint64_t a, std::uint64_t b)
{
    std::size_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw cannotDecodeImageError();
    }
    return product;
}

// Decoding buffers are filled whole before they are read, so they are never zero-filled: a size
// the file cannot fill costs address space, not time or touched memory.
using Buffer = std::unique_ptr<std::uint8_t[]>;

Buffer uninitialised(std::size_t size)
{
    return std::make_unique_for_overwrite<std::uint8_t[]>(size);
}

std::uint8_t eightBit(std::uint16_t value)
{
    return std::uint8_t((std::uint32_t(value) * 255 + 32767) / 65535);
}

std::vector<std::array<std::uint8_t, 3>> readPalette(TIFF* tiff, std::uint16_t bitsPerSample)
{
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        throw cannotDecodeImageError();
    }
    // libtiff has checked that the colour map holds 2^bitsPerSample entries.
    std::vector<std::array<std::uint8_t, 3>> palette(std::size_t(1) << bitsPerSample);
    for (std::size_t index = 0; index < palette.size(); ++index) {
        palette[index] = {eightBit(red[index]), eightBit(green[index]), eightBit(blue[index])};
    }
    return palette;
}

TiffLayout readLayout(TIFF* tiff)
{
    TiffLayout layout;
    std::uint16_t photometric = 0;
    std::uint16_t planarConfig = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t inkSet = INKSET_CMYK;
    std::uint16_t extraSampleCount = 0;
    std::uint16_t* extraSampleKinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width)
        || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)
        || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || layout.width == 0 || layout.height == 0) {
        throw cannotDecodeImageError();
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraSampleCount, &extraSampleKinds);
    layout.separatePlanes = planarConfig == PLANARCONFIG_SEPARATE;
    layout.tiled = TIFFIsTiled(tiff) != 0;

    const std::uint16_t bits = layout.bitsPerSample;
    bool supported = sampleFormat == SAMPLEFORMAT_UINT
        && (planarConfig == PLANARCONFIG_CONTIG || planarConfig == PLANARCONFIG_SEPARATE)
        && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
    std::uint16_t colorSamples = 1;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        layout.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
        break;
    case PHOTOMETRIC_PALETTE:
        layout.model = RasterColorModel::rgb;
        supported = supported && bits <= 8;
        break;
    case PHOTOMETRIC_RGB:
        layout.model = RasterColorModel::rgb;
        colorSamples = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        layout.model = RasterColorModel::cmyk;
        colorSamples = 4;
        supported = supported && inkSet == INKSET_CMYK;
        break;
    case PHOTOMETRIC_YCBCR:
        // Only JPEG-compressed YCbCr, which libjpeg turns into RGB; libtiff's own YCbCr
        // unpacking exists only behind TIFFReadRGBAImage.
        layout.model = RasterColorModel::rgb;
        colorSamples = 3;
        supported = supported && compression == COMPRESSION_JPEG && !layout.separatePlanes && bits == 8
            && layout.samplesPerPixel == 3 && TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        break;
    default:
        supported = false;
    }
    if (!supported || layout.samplesPerPixel < colorSamples) {
        throw cannotDecodeImageError();
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
        layout.palette = readPalette(tiff, bits);
    }

    for (std::uint16_t sample = 0; sample < colorSamples; ++sample) {
        layout.components.push_back(sample);
    }
    const std::uint16_t extraSamples = std::min<std::uint16_t>(extraSampleCount, layout.samplesPerPixel - colorSamples);
    for (std::uint16_t extra = 0; extra < extraSamples; ++extra) {
        if (extraSampleKinds[extra] == EXTRASAMPLE_ASSOCALPHA || extraSampleKinds[extra] == EXTRASAMPLE_UNASSALPHA) {
            layout.alpha = extraSampleKinds[extra] == EXTRASAMPLE_ASSOCALPHA ? RasterAlpha::premultiplied
                                                                            : RasterAlpha::straight;
            layout.components.push_back(colorSamples + extra);
            break;
        }
    }
    return layout;
}

// Turns stored rows (one buffer per plane read) into raster rows for the sink.
class RowWriter {
public:
    RowWriter(const TiffLayout& layout, RowSink& sink)
        : layout_(layout)
        , sink_(sink)
        , passThrough_(!layout.separatePlanes && layout.palette.empty() && !layout.minIsWhite
                       && layout.bitsPerSample >= 8 && layout.components.size() == layout.samplesPerPixel)
    {
        if (!passThrough_) {
            row_ = uninitialised(sink.sourceRowBytes());
        }
    }

    void add(std::span<const std::uint8_t* const> planes)
    {
        if (passThrough_) {
            sink_.addRow({planes[0], sink_.sourceRowBytes()});
            return;
        }
        const unsigned bits = layout_.bitsPerSample;
        const unsigned largest = (1u << bits) - 1;
        const std::size_t stride = layout_.samplesPerPlane();
        std::uint8_t* out = row_.get();
        for (std::size_t x = 0; x < layout_.width; ++x) {
            for (std::size_t component = 0; component < layout_.components.size(); ++component) {
                const std::uint8_t* plane = planes[layout_.separatePlanes ? component : 0];
                const std::size_t index = x * stride + (layout_.separatePlanes ? 0 : layout_.components[component]);
                unsigned value = storedSample(plane, index, bits);
                if (component == 0 && !layout_.palette.empty()) {
                    out = std::copy_n(layout_.palette[value].begin(), 3, out);
                    continue;
                }
                if (component == 0 && layout_.minIsWhite) {
                    value = largest - value;
                }
                if (bits == 16) {
                    const auto sample = std::uint16_t(value);
                    std::memcpy(out, &sample, 2);
                    out += 2;
                } else {
                    *out++ = std::uint8_t(value * 255 / largest);
                }
            }
        }
        sink_.addRow({row_.get(), sink_.sourceRowBytes()});
    }

private:
    // Sample `index` of a row packed most significant bit first, 16-bit samples in the machine's
    // order (libtiff has swapped them).
    static unsigned storedSample(const std::uint8_t* row, std::size_t index, unsigned bits)
    {
        if (bits == 16) {
            std::uint16_t value = 0;
            std::memcpy(&value, row + 2 * index, 2);
            return value;
        }
        if (bits == 8) {
            return row[index];
        }
        const std::size_t bit = index * bits;
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }

    const TiffLayout& layout_;
    RowSink& sink_;
    const bool passThrough_;
    Buffer row_;
};

void readStrips(const std::vector<std::unique_ptr<TiffFile>>& files, const TiffDiagnostics& diagnostics,
                const TiffLayout& layout, RowWriter& writer)
{
    const std::uint64_t rowBytes = layout.packedBytes(layout.width);
    if (TIFFScanlineSize64(files.front()->get()) != rowBytes) {
        throw cannotDecodeImageError();
    }
    std::vector<Buffer> rows;
    std::vector<const std::uint8_t*> planes;
    for (std::size_t plane = 0; plane < files.size(); ++plane) {
        rows.push_back(uninitialised(rowBytes));
        planes.push_back(rows.back().get());
    }
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        for (std::size_t plane = 0; plane < files.size(); ++plane) {
            if (TIFFReadScanline(files[plane]->get(), rows[plane].get(), y, layout.planeSample(plane)) != 1
                || diagnostics.failed) {
                throw cannotDecodeImageError();
            }
        }
        writer.add(planes);
    }
}

// Strips of an image whose samples lie together, decoded whole on the workers, each through a
// handle of its own, and handed on in order; a few strips per worker are in memory at a time.
void readStripsOnWorkers(const ByteSource& data, TIFF* tiff, const TiffLayout& layout, WorkerPool& workers, RowWriter& writer)
{
    const std::uint64_t rowBytes = layout.packedBytes(layout.width);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::min(rowsPerStrip, layout.height);
    const std::uint64_t strips = rowsPerStrip == 0 ? 0 : (std::uint64_t(layout.height) + rowsPerStrip - 1) / rowsPerStrip;
    if (TIFFScanlineSize64(tiff) != rowBytes || strips == 0 || TIFFNumberOfStrips(tiff) != strips) {
        throw cannotDecodeImageError();
    }
    const std::size_t stripBytes = checkedProduct(rowBytes, rowsPerStrip);

    struct Reader {
        TiffDiagnostics diagnostics;
        std::unique_ptr<TiffFile> file;
    };
    std::mutex mutex;
    std::vector<std::unique_ptr<Reader>> idle;
    // Strip buffers handed on and back, so that the image passes through the same few.
    std::vector<Buffer> spare;
    const auto decodeStrip = [&](std::uint32_t strip) {
        std::unique_ptr<Reader> reader;
        Buffer buffer;
        {
            const std::lock_guard lock(mutex);
            if (!idle.empty()) {
                reader = std::move(idle.back());
                idle.pop_back();
            }
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!reader) {
            reader = std::make_unique<Reader>();
            reader->file = openForDecoding(data, reader->diagnostics);
            // Read as the first handle reads: the same layout, the same decoding settings.
            readLayout(reader->file->get());
            reader->diagnostics.readingPixels = true;
        }
        const std::uint32_t rows = std::min(rowsPerStrip, layout.height - strip * rowsPerStrip);
        const auto bytes = tmsize_t(rowBytes * rows);
        if (!buffer) {
            buffer = uninitialised(stripBytes);
        }
        if (TIFFReadEncodedStrip(reader->file->get(), strip, buffer.get(), bytes) != bytes || reader->diagnostics.failed) {
            throw cannotDecodeImageError();
        }
        const std::lock_guard lock(mutex);
        idle.push_back(std::move(reader));
        return buffer;
    };

    std::deque<std::future<Buffer>> pending;
    // The workers borrow this frame's readers: none may still be at work when it ends.
    const auto waitForAll = [&pending] {
        for (std::future<Buffer>& strip : pending) {
            strip.wait();
        }
    };
    try {
        std::uint32_t next = 0;
        for (std::uint32_t strip = 0; strip < strips; ++strip) {
            while (next < strips && pending.size() < 2 * std::size_t(workers.size())) {
                pending.push_back(workers.submit([&decodeStrip, next] { return decodeStrip(next); }));
                ++next;
            }
            std::future<Buffer> oldest = std::move(pending.front());
            pending.pop_front();
            Buffer buffer = oldest.get();
            const std::uint32_t rows = std::min(rowsPerStrip, layout.height - strip * rowsPerStrip);
            for (std::uint32_t row = 0; row < rows; ++row) {
                const std::uint8_t* const planes[] = {buffer.get() + row * rowBytes};
                writer.add(planes);
            }
            const std::lock_guard lock(mutex);
            spare.push_back(std::move(buffer));
        }
    } catch (...) {
        waitForAll();
        throw;
    }
}

// Decodes one row of tiles at a time into a band as wide as the image.
void readTiles(TIFF* tiff, const TiffDiagnostics& diagnostics, const TiffLayout& layout, RowWriter& writer)
{
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    const std::uint64_t tileRowBytes = layout.packedBytes(tileWidth);
    const std::size_t tileBytes = checkedProduct(tileRowBytes, tileLength);
    // Tiles are multiples of 16 pixels; one larger than the image rounded up to that holds only
    // padding, and would cost its size three times over. Rows of neighbouring tiles join into one
    // stored row only when no tile row ends in padding.
    const auto roundedUp = [](std::uint64_t side) { return (side + 15) / 16 * 16; };
    if (tileWidth == 0 || tileLength == 0 || tileWidth > roundedUp(layout.width) || tileLength > roundedUp(layout.height)
        || std::uint64_t(tileWidth) * layout.samplesPerPlane() * layout.bitsPerSample % 8 != 0
        || TIFFTileRowSize64(tiff) != tileRowBytes || TIFFTileSize64(tiff) != tileBytes) {
        throw cannotDecodeImageError();
    }
    const std::uint32_t tilesAcross = layout.width / tileWidth + (layout.width % tileWidth != 0);
    const std::size_t bandRowBytes = checkedProduct(tileRowBytes, tilesAcross);
    std::vector<Buffer> bands;
    while (bands.size() < layout.planeCount()) {
        bands.push_back(uninitialised(checkedProduct(bandRowBytes, tileLength)));
    }
    const Buffer tile = uninitialised(tileBytes);
    std::vector<const std::uint8_t*> planes(bands.size());
    for (std::uint64_t top = 0; top < layout.height; top += tileLength) {
        const auto rows = std::uint32_t(std::min<std::uint64_t>(tileLength, layout.height - top));
        for (std::size_t plane = 0; plane < bands.size(); ++plane) {
            for (std::uint32_t column = 0; column < tilesAcross; ++column) {
                const ttile_t index = TIFFComputeTile(tiff, column * tileWidth, std::uint32_t(top), 0,
                                                      layout.planeSample(plane));
                if (TIFFReadEncodedTile(tiff, index, tile.get(), tmsize_t(tileBytes)) != tmsize_t(tileBytes)
                    || diagnostics.failed) {
                    throw cannotDecodeImageError();
                }
                for (std::uint32_t row = 0; row < rows; ++row) {
                    std::memcpy(bands[plane].get() + row * bandRowBytes + column * tileRowBytes,
                                tile.get() + row * tileRowBytes, tileRowBytes);
                }
            }
        }
        for (std::uint32_t row = 0; row < rows; ++row) {
            for (std::size_t plane = 0; plane < bands.size(); ++plane) {
                planes[plane] = bands[plane].get() + row * bandRowBytes;
            }
            writer.add(planes);
        }
    }
}

// The most the stored bytes of a strip or tile can expand to under `compression`; nothing where the
// codec gives no useful bound (LZW, JPEG, CCITT and the rest).
std::optional<std::uint64_t> largestExpansion(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        // Two bytes repeat one byte at most 128 times.
        return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return maximumDeflateExpansion;
    default:
        return std::nullopt;
    }
}

// Every strip or tile has bytes, lies inside the file and, where the compression bounds what its
// bytes can expand to, has bytes enough for the samples it stands for. Checked before anything is
// allocated, so a directory cannot make the decoder reserve what the file does not hold.
bool stripsAndTilesFit(TIFF* tiff, const TiffLayout& layout, std::uint64_t fileSize)
{
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const std::optional<std::uint64_t> expansion = largestExpansion(compression);
    const std::uint32_t count = layout.tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const std::uint64_t stripRows = std::clamp<std::uint64_t>(rowsPerStrip, 1, layout.height);
    const std::uint64_t stripsPerPlane = (layout.height + stripRows - 1) / stripRows;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff, index);
        const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, index);
        // libtiff refuses an empty strip or tile when it comes to it; refused here, a directory
        // declaring billions of them costs no time either.
        if (bytes == 0 || offset > fileSize || bytes > fileSize - offset) {
            return false;
        }
        if (!expansion) {
            continue;
        }
        // The last strip of a plane stops at the image's last row.
        const std::uint64_t firstRow = index % stripsPerPlane * stripRows;
        const std::uint64_t samples = layout.tiled
            ? TIFFTileSize64(tiff)
            : TIFFVStripSize64(tiff, std::uint32_t(std::min(stripRows, layout.height - firstRow)));
        std::uint64_t expandable = 0;
        if (!__builtin_mul_overflow(bytes, *expansion, &expandable) && samples > expandable) {
            return false;
        }
    }
    return true;
}

void decode(const ByteSource& data, const RowSinkFactory& sinks, WorkerPool* workers)
{
    TiffDiagnostics diagnostics;
    std::vector<std::unique_ptr<TiffFile>> files;
    files.push_back(openForDecoding(data, diagnostics));
    const TiffLayout layout = readLayout(files.front()->get());
    if (!stripsAndTilesFit(files.front()->get(), layout, data.size())) {
        throw cannotDecodeImageError();
    }
    // Separate planes in strips are read through one handle each, so that every handle decodes
    // its strips front to back; one handle taking turns between planes would decode each strip
    // again from its start for every row.
    if (layout.separatePlanes && !layout.tiled) {
        while (files.size() < layout.planeCount()) {
            files.push_back(openForDecoding(data, diagnostics));
        }
    }
    RowSink& sink = sinks(layout.width, layout.height, layout.rasterBits(), layout.model, layout.alpha);
    RowWriter writer(layout, sink);
    diagnostics.readingPixels = true;
    if (layout.tiled) {
        readTiles(files.front()->get(), diagnostics, layout, writer);
    } else if (workers && !layout.separatePlanes) {
        readStripsOnWorkers(data, files.front()->get(), layout, *workers, writer);
    } else {
        readStrips(files, diagnostics, layout, writer);
    }
}

} // namespace

ImageProperties tiffProperties(const ByteSource& data)
{
    try {
        TiffDiagnostics diagnostics;
        const TiffFile file(data, diagnostics);
        ImageProperties properties;
        if (!file.get() || !TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &properties.pixelWidth)
            || !TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &properties.pixelHeight) || properties.pixelWidth == 0
            || properties.pixelHeight == 0) {
            throw cannotReadImageError();
        }
        // libtiff gives resolutions as float; our reader keeps the file's exact rationals.
        const ExifFields fields = readExifFields(data);
        if (fields.orientation && *fields.orientation >= 1 && *fields.orientation <= 8) {
            properties.orientation = *fields.orientation;
        }
        properties.dpiWidth = exifDpi(fields.xResolution, fields.resolutionUnit);
        properties.dpiHeight = exifDpi(fields.yResolution, fields.resolutionUnit);
        return properties;
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

void decodeTiff(const ByteSource& data, const RasterRequest&, const RowSinkFactory& sinks, WorkerPool* workers)
{
    try {
        decode(data, sinks, workers);
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

Raster decodeTiff(const ByteSource& data, const RasterRequest& request)
{
    return buildRaster(request, [&](const RowSinkFactory& sinks) { decodeTiff(data, request, sinks); });
}

} // namespace vaskel
