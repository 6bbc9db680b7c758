#include "kit/image/image_decoders.h"

#include "kit/image/exif_reader.h"
#include "kit/image/raster_builder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

// libpng reports failures with longjmp. Every library call that can fail runs inside one of the
// small functions below whose frames hold nothing with a destructor, so the jump never skips one.
struct PngContext {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const ByteSource* file = nullptr;
    std::optional<ByteSourceReader> reader;
    std::uint64_t position = 0;
    // Decoding fails on a warning (a damaged chunk, extra or missing data), and so reads no
    // metadata chunk: libpng only warns about a bad one, which would fail a file whose pixels are
    // sound. Reading the header ignores warnings, because the dimensions are sound and decoding
    // reports the damage.
    bool decoding = false;
};

[[noreturn]] void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warnPng(png_structp png, png_const_charp)
{
    if (static_cast<PngContext*>(png_get_error_ptr(png))->decoding)
        png_longjmp(png, 1);
}

// A C callback must not throw: a file that cannot be read ends the data here, as a truncated one.
void readPngBytes(png_structp png, png_bytep out, std::size_t length)
{
    auto* c = static_cast<PngContext*>(png_get_io_ptr(png));
    std::optional<std::span<const std::uint8_t>> bytes;
    try {
        bytes = c->reader->bytes(c->position, length);
    } catch (const std::exception&) {
        bytes.reset();
    }
    if (!bytes)
        png_error(png, "truncated");
    std::memcpy(out, bytes->data(), length);
    c->position += length;
}

class PngReading {
public:
    PngReading(const ByteSource& file, bool decoding)
    {
        context.file = &file;
        context.reader.emplace(file);
        context.decoding = decoding;
        context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, failPng, warnPng);
        if (context.png)
            context.info = png_create_info_struct(context.png);
        if (!context.info) {
            png_destroy_read_struct(&context.png, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(context.png, &context, readPngBytes);
    }
    ~PngReading() { png_destroy_read_struct(&context.png, &context.info, nullptr); }
    PngReading(const PngReading&) = delete;
    PngReading& operator=(const PngReading&) = delete;

    PngContext context;
};

bool readInfo(PngContext* c)
{
    if (setjmp(png_jmpbuf(c->png)) != 0)
        return false;
    // The program has no pixel-count cap; libpng's defaults refuse sides above a million and warn
    // about any chunk above 8 MB, such as a large XMP packet. Only the eXIf chunk is ever held, and
    // no chunk can be larger than the file: a length beyond it is refused before it is allocated.
    png_set_user_limits(c->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(c->png, png_alloc_size_t(std::clamp<std::uint64_t>(c->file->size(), 1, PNG_SIZE_MAX)));
    // Chunks a pass does not use are skipped unread (their CRC is still checked), so that
    // libpng's complaints about, say, a dubious colour profile cannot fail the decode; profiles
    // are found in the file's bytes elsewhere. The decode keeps only tRNS.
    png_set_keep_unknown_chunks(c->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (!c->decoding) {
        static const png_byte phys[] = "pHYs";
        png_set_keep_unknown_chunks(c->png, PNG_HANDLE_CHUNK_AS_DEFAULT, phys, 1);
        // Kept as raw bytes: libpng drops an eXIf that opens with the "Exif\0\0" header of a
        // JPEG segment, as some writers store it.
        static const png_byte exif[] = "eXIf";
        png_set_keep_unknown_chunks(c->png, PNG_HANDLE_CHUNK_ALWAYS, exif, 1);
    }
    png_read_info(c->png, c->info);
    return true;
}

bool startRows(PngContext* c)
{
    if (setjmp(png_jmpbuf(c->png)) != 0)
        return false;
    // Palettes, depths below 8 and tRNS become 8-bit gray or RGB with alpha.
    png_set_expand(c->png);
    if constexpr (std::endian::native == std::endian::little)
        png_set_swap(c->png);
    png_set_interlace_handling(c->png);
    png_read_update_info(c->png, c->info);
    return true;
}

bool readRow(PngContext* c, png_bytep row)
{
    if (setjmp(png_jmpbuf(c->png)) != 0)
        return false;
    png_read_row(c->png, row, nullptr);
    return true;
}

bool readImage(PngContext* c, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(c->png)) != 0)
        return false;
    png_read_image(c->png, rows);
    return true;
}

bool finishReading(PngContext* c)
{
    if (setjmp(png_jmpbuf(c->png)) != 0)
        return false;
    png_read_end(c->png, c->info);
    return true;
}

// A whole number of pixels per inch when it is what the writer meant (it converts back to the
// stored pixels per metre, as 11811 does to 300), otherwise the exact quotient (2834 gives
// 71.9836).
double pixelsPerInch(png_uint_32 pixelsPerMetre)
{
    const std::uint64_t perMetre = pixelsPerMetre;
    const std::uint64_t wholePerInch = (perMetre * 254 + 5000) / 10000;
    if ((wholePerInch * 10000 + 127) / 254 == perMetre)
        return double(wholePerInch);
    return double(perMetre * 254) / 10000;
}

// The TIFF structure of the first eXIf chunk before the image data; empty without one.
QByteArrayView exifStructure(const PngContext& c)
{
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(c.png, c.info, &chunks);
    for (const png_unknown_chunk& chunk : std::span(chunks, std::size_t(std::max(count, 0)))) {
        if (std::memcmp(chunk.name, "eXIf", 4) == 0) {
            const QByteArrayView block(chunk.data, qsizetype(chunk.size));
            return block.startsWith(QByteArrayView("Exif\0\0", 6)) ? block.sliced(6) : block;
        }
    }
    return {};
}

ImageProperties properties(const PngContext& c)
{
    ImageProperties result;
    result.pixelWidth = png_get_image_width(c.png, c.info);
    result.pixelHeight = png_get_image_height(c.png, c.info);
    png_uint_32 perMetreX = 0;
    png_uint_32 perMetreY = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(c.png, c.info, &perMetreX, &perMetreY, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        result.dpiWidth = pixelsPerInch(perMetreX);
        result.dpiHeight = pixelsPerInch(perMetreY);
    }
    const std::optional<int> orientation = readExifFields(exifStructure(c)).orientation;
    if (orientation && *orientation >= 1 && *orientation <= 8)
        result.orientation = *orientation;
    return result;
}

// The image data the file holds: the bytes of its IDAT chunks that are present, as far as the file
// can be read. Only the chunks' headers are read.
std::uint64_t compressedImageBytes(const ByteSource& file)
{
    constexpr std::uint64_t signatureBytes = 8;
    const std::uint64_t size = file.size();
    std::uint64_t compressed = 0;
    std::array<std::uint8_t, 8> header{};
    for (std::uint64_t chunk = signatureBytes; size >= 8 && chunk <= size - 8;) {
        try {
            file.read(chunk, header);
        } catch (const std::filesystem::filesystem_error&) {
            // The decode meets the same end of the file.
            break;
        }
        const std::uint64_t length = std::uint64_t(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
        if (std::memcmp(header.data() + 4, "IDAT", 4) == 0) {
            compressed += std::min(length, size - chunk - 8);
        }
        chunk += 12 + length;
    }
    return compressed;
}

// Whether the image data can inflate to the filtered rows the header declares.
bool imageDataCanHoldRows(const PngContext& c)
{
    const std::uint64_t rowBits = std::uint64_t(png_get_image_width(c.png, c.info)) * png_get_channels(c.png, c.info)
        * png_get_bit_depth(c.png, c.info);
    // Each row starts with its filter byte; an interlaced image has more rows, never fewer bytes.
    const std::uint64_t rowBytes = (rowBits + 7) / 8 + 1;
    std::uint64_t filteredBytes = 0;
    std::uint64_t expandable = 0;
    return !__builtin_mul_overflow(rowBytes, std::uint64_t(png_get_image_height(c.png, c.info)), &filteredBytes)
        && !__builtin_mul_overflow(compressedImageBytes(*c.file), maximumDeflateExpansion, &expandable)
        && filteredBytes <= expandable;
}

std::pair<RasterColorModel, RasterAlpha> layout(png_byte colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return {RasterColorModel::gray, RasterAlpha::none};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return {RasterColorModel::gray, RasterAlpha::straight};
    case PNG_COLOR_TYPE_RGB:
        return {RasterColorModel::rgb, RasterAlpha::none};
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return {RasterColorModel::rgb, RasterAlpha::straight};
    default:
        throw cannotDecodeImageError();
    }
}

// Adam7 spreads every row over seven passes, so an interlaced image is read whole before its rows
// stream on; only interlaced files cost a full-size copy at preview size.
void addInterlacedRows(PngContext* c, RowSink& sink, std::uint32_t height)
{
    const std::size_t rowBytes = sink.sourceRowBytes();
    std::vector<png_byte> image;
    if (height != 0 && rowBytes > image.max_size() / height)
        throw cannotDecodeImageError();
    image.resize(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = image.data() + rowBytes * y;
    if (!readImage(c, rows.data()))
        throw cannotDecodeImageError();
    for (png_bytep row : rows)
        sink.addRow({row, rowBytes});
}

void addRows(PngContext* c, RowSink& sink, std::uint32_t height)
{
    std::vector<png_byte> row(sink.sourceRowBytes());
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!readRow(c, row.data()))
            throw cannotDecodeImageError();
        sink.addRow(row);
    }
}

} // namespace

ImageProperties pngProperties(const ByteSource& data)
{
    try {
        PngReading reading(data, false);
        if (!readInfo(&reading.context))
            throw cannotReadImageError();
        return properties(reading.context);
    } catch (const std::bad_alloc&) {
        throw cannotReadImageError();
    }
}

void decodePng(const ByteSource& data, const RasterRequest&, const RowSinkFactory& sinks)
{
    try {
        PngReading reading(data, true);
        PngContext* c = &reading.context;
        if (!readInfo(c) || !imageDataCanHoldRows(*c) || !startRows(c))
            throw cannotDecodeImageError();
        const auto [model, alpha] = layout(png_get_color_type(c->png, c->info));
        const std::uint32_t width = png_get_image_width(c->png, c->info);
        const std::uint32_t height = png_get_image_height(c->png, c->info);
        RowSink& sink = sinks(width, height, png_get_bit_depth(c->png, c->info), model, alpha);
        // The row buffers are sized by the sink; libpng must fill exactly that much.
        if (png_get_rowbytes(c->png, c->info) != sink.sourceRowBytes())
            throw cannotDecodeImageError();
        if (png_get_interlace_type(c->png, c->info) == PNG_INTERLACE_NONE)
            addRows(c, sink, height);
        else
            addInterlacedRows(c, sink, height);
        if (!finishReading(c))
            throw cannotDecodeImageError();
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

Raster decodePng(const ByteSource& data, const RasterRequest& request)
{
    return buildRaster(request, [&](const RowSinkFactory& sinks) { decodePng(data, request, sinks); });
}

} // namespace vaskel
