#include "kit/image/image_decoders.h"

#include "kit/image/exif_reader.h"
#include "kit/image/heif_item_sizes.h"
#include "kit/image/raster_builder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <vector>

// libheif is used without heif_init()/heif_deinit(): it registers its codecs once, on first use,
// and keeps them. Counted deinit calls here could unregister them under another thread's decode.

namespace vaskel {
namespace {

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(const heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

template <typename T>
using HeifPointer = std::unique_ptr<T, HeifDeleter>;

// libheif reads the file through these, a box or an item's data at a time. C callbacks must not
// throw, and libheif asserts that a read it has checked against the file's size succeeds: bytes
// that cannot be read (the file has been shortened since it was opened) are given as zeros, and the
// failure is reported once libheif is done.
struct HeifFileReader {
    const ByteSource* file = nullptr;
    std::uint64_t position = 0;
    bool failed = false;

    static HeifFileReader& of(void* userdata) { return *static_cast<HeifFileReader*>(userdata); }

    static int64_t tell(void* userdata) { return int64_t(of(userdata).position); }

    static int read(void* data, size_t size, void* userdata)
    {
        HeifFileReader& reader = of(userdata);
        const std::span out(static_cast<std::uint8_t*>(data), size);
        std::size_t count = 0;
        try {
            count = reader.file->read(reader.position, out);
        } catch (const std::exception&) {
            reader.failed = true;
        }
        std::fill(out.begin() + std::ptrdiff_t(count), out.end(), std::uint8_t(0));
        reader.failed = reader.failed || count != size;
        reader.position += size;
        return 0;
    }

    static int seek(int64_t position, void* userdata)
    {
        if (position < 0) {
            return 1;
        }
        of(userdata).position = std::uint64_t(position);
        return 0;
    }

    static heif_reader_grow_status waitForFileSize(int64_t target, void* userdata)
    {
        return target >= 0 && std::uint64_t(target) <= of(userdata).file->size() ? heif_reader_grow_status_size_reached
                                                                                 : heif_reader_grow_status_size_beyond_eof;
    }
};

constexpr heif_reader fileReader{1, HeifFileReader::tell, HeifFileReader::read, HeifFileReader::seek,
                                 HeifFileReader::waitForFileSize};

// The primary image of the file (which keeps the context alive), or null when libheif cannot read
// the file. `reader` must outlive the handle: libheif reads through it as it goes.
HeifPointer<const heif_image_handle> primaryImage(HeifFileReader& reader)
{
    const HeifPointer<heif_context> context(heif_context_alloc());
    if (!context) {
        throw std::bad_alloc();
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_reader(context.get(), &fileReader, &reader, nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) {
        return nullptr;
    }
    return HeifPointer<const heif_image_handle>(handle);
}

// The Exif fields of the image's first Exif item. The item starts with the big-endian offset of
// the TIFF structure counted from the end of that four-byte field (usually 0, or 6 to skip an
// "Exif\0\0" header).
ExifFields exifFields(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) {
        return {};
    }
    std::vector<std::uint8_t> item(heif_image_handle_get_metadata_size(handle, id));
    if (item.size() < 4 || heif_image_handle_get_metadata(handle, id, item.data()).code != heif_error_Ok) {
        return {};
    }
    const std::uint32_t offset = std::uint32_t(item[0]) << 24 | std::uint32_t(item[1]) << 16
        | std::uint32_t(item[2]) << 8 | item[3];
    if (offset > item.size() - 4) {
        return {};
    }
    return readExifFields(QByteArrayView(item).sliced(4 + offset));
}

void decode(const ByteSource& data, const RowSinkFactory& sinks)
{
    HeifFileReader reader{&data};
    const auto handle = primaryImage(reader);
    const auto sizesDeclared = [&data] {
        try {
            return heifItemSizesAreDeclared(data);
        } catch (const std::filesystem::filesystem_error&) {
            return false;
        }
    };
    if (!handle || !sizesDeclared()) {
        throw cannotDecodeImageError();
    }
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const heif_chroma chroma = deep
        ? (hasAlpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
        : (hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const HeifPointer<heif_decoding_options> options(heif_decoding_options_alloc());
    if (!options) {
        throw std::bad_alloc();
    }
    // Damaged data fails instead of decoding with a warning attached to the image.
    options->strict_decoding = 1;
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, chroma, options.get());
    const HeifPointer<const heif_image> image(decoded);
    if (error.code != heif_error_Ok || !image || reader.failed) {
        throw cannotDecodeImageError();
    }

    // libheif cannot decode at a smaller size: the whole image is decoded, then streamed into the
    // sink, which scales it as its owner asked.
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int range = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    // The request was sized from the handle; a decoded image of another size cannot honour it.
    if (!pixels || width != heif_image_handle_get_width(handle.get())
        || height != heif_image_handle_get_height(handle.get()) || width <= 0 || height <= 0 || stride <= 0 || range < 1
        || range > 16) {
        throw cannotDecodeImageError();
    }
    const RasterAlpha alpha = !hasAlpha ? RasterAlpha::none
        : heif_image_handle_is_premultiplied_alpha(handle.get()) ? RasterAlpha::premultiplied
                                                                 : RasterAlpha::straight;
    RowSink& sink = sinks(std::uint32_t(width), std::uint32_t(height), deep ? 16 : 8, RasterColorModel::rgb, alpha);
    const std::size_t rowBytes = sink.sourceRowBytes();
    if (std::size_t(stride) < rowBytes) {
        throw cannotDecodeImageError();
    }
    if (!deep) {
        for (std::size_t y = 0; y < std::size_t(height); ++y) {
            sink.addRow({pixels + y * std::size_t(stride), rowBytes});
        }
        return;
    }
    // Samples of `range` bits, little-endian, stretched to the full 16-bit range.
    const std::uint32_t largest = (std::uint32_t(1) << range) - 1;
    std::vector<std::uint8_t> row(rowBytes);
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        const std::uint8_t* source = pixels + y * std::size_t(stride);
        for (std::size_t index = 0; index < rowBytes / 2; ++index) {
            const std::uint32_t stored = std::min<std::uint32_t>(source[2 * index] | source[2 * index + 1] << 8,
                                                                 largest);
            const auto sample = std::uint16_t((stored * 65535 + largest / 2) / largest);
            std::memcpy(row.data() + 2 * index, &sample, 2);
        }
        sink.addRow(row);
    }
}

} // namespace

ImageProperties heifProperties(const ByteSource& data)
{
    try {
        HeifFileReader reader{&data};
        const auto handle = primaryImage(reader);
        if (!handle || reader.failed) {
            throw cannotReadImageError();
        }
        const int width = heif_image_handle_get_width(handle.get());
        const int height = heif_image_handle_get_height(handle.get());
        if (width <= 0 || height <= 0) {
            throw cannotReadImageError();
        }
        ImageProperties properties;
        properties.pixelWidth = std::uint32_t(width);
        properties.pixelHeight = std::uint32_t(height);
        // The Exif orientation is left alone: the handle's size already includes the file's own
        // rotation and mirroring, which decoding applies, and turning by both would turn twice.
        const ExifFields fields = exifFields(handle.get());
        properties.dpiWidth = exifDpi(fields.xResolution, fields.resolutionUnit);
        properties.dpiHeight = exifDpi(fields.yResolution, fields.resolutionUnit);
        return properties;
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

void decodeHeif(const ByteSource& data, const RasterRequest&, const RowSinkFactory& sinks)
{
    try {
        decode(data, sinks);
    } catch (const std::bad_alloc&) {
        throw cannotDecodeImageError();
    }
}

Raster decodeHeif(const ByteSource& data, const RasterRequest& request)
{
    return buildRaster(request, [&](const RowSinkFactory& sinks) { decodeHeif(data, request, sinks); });
}

} // namespace vaskel
