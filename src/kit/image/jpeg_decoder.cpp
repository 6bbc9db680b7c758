#include "kit/image/image_decoders.h"

#include "kit/image/exif_reader.h"
#include "kit/image/file_checksum.h"
#include "kit/image/raster_builder.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

// libjpeg's source: the file, read a block at a time as the library asks.
struct FileSource {
    static constexpr std::size_t blockSize = std::size_t(256) << 10;

    jpeg_source_mgr manager{};
    const ByteSource* file = nullptr;
    std::uint64_t position = 0;
    std::unique_ptr<JOCTET[]> block;
    // Takes every block read, when the caller wants to know which bytes were decoded.
    FileChecksum* checksum = nullptr;
};

// libjpeg reports failures with longjmp. Every library call that can fail runs inside one of the
// small functions below whose frames hold nothing with a destructor, so the jump never skips one.
struct JpegContext {
    jpeg_decompress_struct info{};
    FileSource source;
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    // Decoding fails on a warning (corrupt or missing data, which libjpeg would fill with grey);
    // reading the header ignores them, because the dimensions are sound and decoding reports the
    // damage.
    bool warningsFail = false;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(static_cast<JpegContext*>(info->client_data)->jump, 1);
}

void emitMessage(j_common_ptr info, int level)
{
    if (level < 0 && static_cast<JpegContext*>(info->client_data)->warningsFail)
        jumpOut(info);
}

class JpegDecompression {
public:
    explicit JpegDecompression(bool warningsFail)
    {
        context.info.err = jpeg_std_error(&context.errors);
        context.errors.error_exit = jumpOut;
        context.errors.emit_message = emitMessage;
        context.info.client_data = &context;
        context.warningsFail = warningsFail;
    }
    // Safe also when creation failed or never happened: libjpeg then has no memory to release.
    ~JpegDecompression() { jpeg_destroy_decompress(&context.info); }
    JpegDecompression(const JpegDecompression&) = delete;
    JpegDecompression& operator=(const JpegDecompression&) = delete;

    JpegContext context;
};

void startSource(j_decompress_ptr)
{
}

// At the end of the file, or when it can no longer be read, the data ends in an inserted EOI
// marker after a warning, as libjpeg's own sources do: decoding fails on the warning.
boolean fillSource(j_decompress_ptr info)
{
    static const JOCTET endOfImage[] = {0xFF, JPEG_EOI};
    FileSource& source = static_cast<JpegContext*>(info->client_data)->source;
    std::size_t count = 0;
    try {
        count = source.file->read(source.position, {source.block.get(), FileSource::blockSize});
        if (source.checksum) {
            source.checksum->add(source.position, {source.block.get(), count});
        }
    } catch (const std::exception&) {
        count = 0;
    }
    source.position += count;
    if (count == 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source.manager.next_input_byte = endOfImage;
        source.manager.bytes_in_buffer = sizeof endOfImage;
        return TRUE;
    }
    source.manager.next_input_byte = source.block.get();
    source.manager.bytes_in_buffer = count;
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    FileSource& source = static_cast<JpegContext*>(info->client_data)->source;
    if (count <= 0) {
        return;
    }
    const auto skipped = static_cast<std::size_t>(count);
    if (skipped <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += skipped;
        source.manager.bytes_in_buffer -= skipped;
        return;
    }
    source.position += skipped - source.manager.bytes_in_buffer;
    source.manager.bytes_in_buffer = 0;
}

void endSource(j_decompress_ptr)
{
}

bool readHeader(JpegContext* c)
{
    if (setjmp(c->jump) != 0)
        return false;
    jpeg_create_decompress(&c->info);
    c->info.src = &c->source.manager;
    // Adobe's APP14 needs no saving: libjpeg reads it itself (saw_Adobe_marker).
    jpeg_save_markers(&c->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&c->info, TRUE);
    return true;
}

// The smallest libjpeg scale (n/8) whose output covers the target, so the builder only ever
// shrinks.
bool startDecompress(JpegContext* c, std::uint32_t targetWidth, std::uint32_t targetHeight)
{
    if (setjmp(c->jump) != 0)
        return false;
    c->info.scale_denom = 8;
    for (unsigned int numerator = 1; numerator <= 8; ++numerator) {
        c->info.scale_num = numerator;
        jpeg_calc_output_dimensions(&c->info);
        if (c->info.output_width >= targetWidth && c->info.output_height >= targetHeight)
            break;
    }
    jpeg_start_decompress(&c->info);
    return true;
}

bool readRow(JpegContext* c, JSAMPROW row)
{
    if (setjmp(c->jump) != 0)
        return false;
    return jpeg_read_scanlines(&c->info, &row, 1) == 1;
}

bool finishDecompress(JpegContext* c)
{
    if (setjmp(c->jump) != 0)
        return false;
    jpeg_finish_decompress(&c->info);
    return true;
}

bool readHeader(JpegContext* c, const ByteSource& file, FileChecksum* checksum = nullptr)
{
    FileSource& source = c->source;
    source.file = &file;
    source.checksum = checksum;
    source.block = std::make_unique_for_overwrite<JOCTET[]>(FileSource::blockSize);
    source.manager.init_source = startSource;
    source.manager.fill_input_buffer = fillSource;
    source.manager.skip_input_data = skipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = endSource;
    return readHeader(c);
}

ExifFields exifFields(const jpeg_decompress_struct& info)
{
    static constexpr char exifHeader[] = "Exif\0";
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= sizeof exifHeader
            && std::memcmp(marker->data, exifHeader, sizeof exifHeader) == 0)
            return readExifFields(QByteArrayView(marker->data + sizeof exifHeader, marker->data_length - sizeof exifHeader));
    }
    return {};
}

ImageProperties properties(const jpeg_decompress_struct& info)
{
    const ExifFields exif = exifFields(info);
    ImageProperties result;
    result.pixelWidth = info.image_width;
    result.pixelHeight = info.image_height;
    if (exif.orientation && *exif.orientation >= 1 && *exif.orientation <= 8)
        result.orientation = *exif.orientation;
    // A JFIF density in a physical unit is the file's own statement and wins over the Exif block,
    // which editors often leave behind unchanged.
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2)) {
        const double perInch = info.density_unit == 2 ? 2.54 : 1;
        result.dpiWidth = info.X_density * perInch;
        result.dpiHeight = info.Y_density * perInch;
    } else {
        result.dpiWidth = exifDpi(exif.xResolution, exif.resolutionUnit);
        result.dpiHeight = exifDpi(exif.yResolution, exif.resolutionUnit);
    }
    return result;
}

// Chooses libjpeg's output colour space; nothing for component layouts the program has no model
// for.
std::optional<RasterColorModel> chooseOutputModel(jpeg_decompress_struct& info)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        return RasterColorModel::gray;
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = JCS_RGB;
        return RasterColorModel::rgb;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        return RasterColorModel::cmyk;
    default:
        return std::nullopt;
    }
}

} // namespace

ImageProperties jpegProperties(const ByteSource& data)
{
    JpegDecompression jpeg(false);
    if (!readHeader(&jpeg.context, data))
        throw cannotReadImageError();
    return properties(jpeg.context.info);
}

std::optional<JpegHeader> jpegHeader(const ByteSource& data)
{
    JpegDecompression jpeg(true);
    if (!readHeader(&jpeg.context, data))
        return std::nullopt;
    const jpeg_decompress_struct& info = jpeg.context.info;
    JpegHeader header{.width = info.image_width,
                      .height = info.image_height,
                      .precision = info.data_precision,
                      .progressive = bool(info.progressive_mode),
                      .arithmetic = bool(info.arith_code),
                      .componentIDs = {},
                      .jfif = bool(info.saw_JFIF_marker),
                      .adobeTransform = std::nullopt};
    for (int component = 0; component < info.num_components; ++component)
        header.componentIDs.push_back(info.comp_info[component].component_id);
    if (info.saw_Adobe_marker)
        header.adobeTransform = info.Adobe_transform;
    return header;
}

void decodeJpeg(const ByteSource& data, const RasterRequest& request, const RowSinkFactory& sinks,
                std::optional<std::uint32_t>* fileChecksum)
{
    try {
        JpegDecompression jpeg(true);
        JpegContext* c = &jpeg.context;
        std::optional<FileChecksum> checksum;
        if (fileChecksum) {
            checksum.emplace(data);
        }
        if (!readHeader(c, data, checksum ? &*checksum : nullptr))
            throw cannotDecodeImageError();
        const std::optional<RasterColorModel> model = chooseOutputModel(c->info);
        if (!model || !startDecompress(c, request.targetWidth, request.targetHeight))
            throw cannotDecodeImageError();
        RowSink& sink = sinks(c->info.output_width, c->info.output_height, 8, *model, RasterAlpha::none);
        std::vector<std::uint8_t> row(sink.sourceRowBytes());
        // Adobe's applications store CMYK with 0 meaning full ink; rasters hold ink amounts.
        const bool inverted = *model == RasterColorModel::cmyk && c->info.saw_Adobe_marker;
        while (c->info.output_scanline < c->info.output_height) {
            if (!readRow(c, row.data()))
                throw cannotDecodeImageError();
            if (inverted) {
                for (std::uint8_t& sample : row)
                    sample = std::uint8_t(255 - sample);
            }
            sink.addRow(row);
        }
        if (!finishDecompress(c))
            throw cannotDecodeImageError();
        if (checksum) {
            // Bytes after the end of the image, which libjpeg never asks for, are part of the file
            // all the same.
            *fileChecksum = checksum->finish();
        }
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    } catch (const std::filesystem::filesystem_error&) {
        throw cannotDecodeImageError();
    }
}

Raster decodeJpeg(const ByteSource& data, const RasterRequest& request)
{
    return buildRaster(request, [&](const RowSinkFactory& sinks) { decodeJpeg(data, request, sinks); });
}

} // namespace vaskel
