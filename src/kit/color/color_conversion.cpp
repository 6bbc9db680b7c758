/*
 * Converts rasters between colour spaces with the colour engine. prepare checks an app-managed
 * workflow and its profiles, then builds an Engine: the transform, source and result layouts, a
 * paper value and a table key. A BandConverter applies it to runs of packed pixels. It first
 * flattens or straightens any alpha into a per-thread buffer, then puts premultiplied alpha back
 * after the transform. For 8-bit conversions of up to three colours, buildLookupTable can replace
 * the transform with a table indexed by input colour, shared through LookupTables among converters
 * with the same key. PixelConversion reuses one transform for images of one layout.
 */
#include "kit/color/color_processor.h"

#include "base/worker_pool.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace vaskel {
namespace {

// convertAll hands the converter this many rows at a time, and the last band takes what remains:
// 600 rows give bands of 256, 256 and 88.
constexpr std::uint32_t bandRows = 256;

// Thrown by convertAll when a std::bad_alloc arises while the output is allocated or converted.
VaskelError allocationError()
{
    return VaskelError::invalid(localizedText("无法分配原位深颜色转换缓冲区；请检查可用内存。",
                                              "Cannot allocate a color conversion buffer at the original bit depth. Check available memory."));
}

VaskelError overflowError()
{
    return VaskelError::invalid(localizedText("图像缓冲区尺寸溢出。", "Image buffer dimensions overflow."));
}

// Describes to the engine a colour-only pixel of `model` with no extra channel; bytesPerSample is
// 1 or 2 here. A model outside the three cases throws.
cmsUInt32Number pixelFormat(RasterColorModel model, int bytesPerSample)
{
    const cmsUInt32Number bytes = BYTES_SH(cmsUInt32Number(bytesPerSample));
    switch (model) {
    case RasterColorModel::gray:
        return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | bytes;
    case RasterColorModel::rgb:
        return COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | bytes;
    case RasterColorModel::cmyk:
        return COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | bytes;
    }
    throw std::invalid_argument("unknown raster colour model");
}

// The product in signed 64 bits, or none when it overflows.
std::optional<std::int64_t> product(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return std::nullopt;
    }
    return result;
}

// The engine addresses rows with 32-bit strides.
std::int64_t rowBytes(std::uint32_t width, int bytesPerPixel)
{
    const auto bytes = product(width, bytesPerPixel);
    // An overflow and a row wider than the engine's 32-bit stride both give the overflow error:
    // width 2^30 at 8 bytes per pixel is 2^33 bytes.
    if (!bytes || *bytes > std::numeric_limits<cmsUInt32Number>::max()) {
        throw overflowError();
    }
    return *bytes;
}

std::int64_t totalBytes(std::int64_t rowBytes, std::uint32_t height)
{
    const auto bytes = product(rowBytes, height);
    // Zero is rejected too, so an image with no rows or no columns fails as an overflow.
    if (!bytes || *bytes < 1) {
        throw overflowError();
    }
    return *bytes;
}

// Flattens `pixels` colour-plus-alpha pixels onto the paper, whose every colour sample is `paper`.
// Premultiplied samples already carry their share of alpha.
template <typename Sample>
void composite(const Sample* source, Sample* band, std::size_t pixels, int colorComponents, RasterAlpha alpha, std::uint64_t paper)
{
    constexpr std::uint64_t max = std::numeric_limits<Sample>::max();
    // Each source pixel has colorComponents samples plus one alpha; the band receives the colour
    // samples only, with no alpha slot.
    for (std::size_t pixel = 0; pixel < pixels; ++pixel, source += colorComponents + 1) {
        const std::uint64_t opacity = source[colorComponents];
        // Each sample becomes (opacity·colour + (max−opacity)·paper + max/2) / max. For 8-bit
        // straight colour 200 at opacity 128 on paper 255, that is (25600 + 32385 + 127) / 255 =
        // 227.
        const std::uint64_t underneath = (max - opacity) * paper;
        for (int c = 0; c < colorComponents; ++c) {
            // Premultiplied samples are scaled by max instead of opacity, because they already
            // hold colour times opacity/max.
            const std::uint64_t colour = alpha == RasterAlpha::straight ? opacity * source[c] : max * source[c];
            *band++ = Sample(std::min((colour + underneath + max / 2) / max, max));
        }
    }
}

// Copies the colour of `pixels` colour-plus-alpha pixels as straight samples (premultiplied ones
// divided back by their alpha; a transparent pixel has no colour left and becomes zero).
template <typename Sample>
void straighten(const Sample* source, Sample* band, std::size_t pixels, int colorComponents, RasterAlpha alpha)
{
    constexpr std::uint64_t max = std::numeric_limits<Sample>::max();
    for (std::size_t pixel = 0; pixel < pixels; ++pixel, source += colorComponents + 1) {
        const std::uint64_t opacity = source[colorComponents];
        for (int c = 0; c < colorComponents; ++c) {
            // Premultiplied samples are divided by opacity with rounding and clamped to max: 8-bit
            // sample 100 at opacity 200 gives (25500 + 100) / 200 = 128.
            if (alpha == RasterAlpha::straight) {
                *band++ = source[c];
            } else {
                *band++ = Sample(opacity == 0 ? 0 : std::min((source[c] * max + opacity / 2) / opacity, max));
            }
        }
    }
}

// Gives converted pixels, whose alpha slot the engine left alone, the alpha of their source pixels
// at the output's depth, and multiplies their colour by it.
template <typename In, typename Out>
void attachAlpha(const In* source, Out* target, std::size_t pixels, int sourceColorComponents, int targetColorComponents)
{
    constexpr std::uint64_t inMax = std::numeric_limits<In>::max();
    constexpr std::uint64_t outMax = std::numeric_limits<Out>::max();
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        // Alpha is rescaled to the output depth with rounding: 8-bit 128 becomes (128·65535 + 127)
        // / 255 = 32896 at 16 bits.
        const std::uint64_t opacity = (source[sourceColorComponents] * outMax + inMax / 2) / inMax;
        for (int c = 0; c < targetColorComponents; ++c) {
            // The engine wrote straight colour, and here it is premultiplied by the rescaled
            // opacity.
            target[c] = Out((target[c] * opacity + outMax / 2) / outMax);
        }
        // Fills the slot that the engine's extra channel left untouched.
        target[targetColorComponents] = Out(opacity);
        source += sourceColorComponents + 1;
        target += targetColorComponents + 1;
    }
}

void attachAlpha(const std::uint8_t* source, int sourceBytes, std::uint8_t* target, int targetBytes, std::size_t pixels,
                 int sourceColorComponents, int targetColorComponents)
{
    using Wide = std::uint16_t;
    // A one-byte depth reads 8-bit samples, and any other depth is read as 16-bit, the only other
    // depth that prepare and requireConvertibleDepths let through.
    if (sourceBytes == 1 && targetBytes == 1) {
        attachAlpha(source, target, pixels, sourceColorComponents, targetColorComponents);
    } else if (sourceBytes == 1) {
        attachAlpha(source, reinterpret_cast<Wide*>(target), pixels, sourceColorComponents, targetColorComponents);
    } else if (targetBytes == 1) {
        attachAlpha(reinterpret_cast<const Wide*>(source), target, pixels, sourceColorComponents, targetColorComponents);
    } else {
        attachAlpha(reinterpret_cast<const Wide*>(source), reinterpret_cast<Wide*>(target), pixels, sourceColorComponents,
                    targetColorComponents);
    }
}

// Lets a shared_ptr<void> delete the transform when its last sharer ends.
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};

// Pixels converted per step: the prepared copy of a step stays in the processor's cache.
constexpr std::size_t stepPixels = 16384;

} // namespace

// One transform and what it needs to be applied to rows of one layout.
struct ColorProcessor::BandConverter::Engine {
    // The profiles of a checked conversion, kept for as long as the transform made in the first
    // one's engine context.
    std::optional<ParsedICC> source;
    std::optional<ParsedICC> output;
    // Shared with the other images of a PixelConversion.
    std::shared_ptr<void> transform;
    // The source layout and size; sizedEngine clears its pixels.
    Raster image;
    // The output layout; its pixels stay empty, and convertAll fills a copy.
    Raster result;
    // Whether the output pixels carry premultiplied alpha taken from the source.
    bool keepAlpha = false;
    // The colour sample that flattened pixels blend towards: 0 for CMYK, the sample maximum
    // otherwise.
    std::uint64_t paper = 0;
    // What makes the conversion's table of every pixel the same as another's: the profiles' bytes,
    // the intent and the layouts (empty for conversions made without profile bytes).
    QByteArray tableKey;
};

// Maps each table key to the future of its table, so one converter builds the table and others
// with the same key wait for it.
struct ColorProcessor::LookupTables::State {
    std::mutex mutex;
    std::map<QByteArray, std::shared_future<std::shared_ptr<const std::vector<std::uint32_t>>>> tables;
};

ColorProcessor::LookupTables::LookupTables() : state_(std::make_unique<State>())
{
}

ColorProcessor::LookupTables::~LookupTables() = default;

namespace {

// The colour engine's transform from `layout`'s pixels (its colour model, depth and alpha) through
// `profiles`, in the first one's engine context, to pixels of `outputModel` at
// `outputBitsPerComponent` bits, leaving an alpha slot with `keepAlpha`.
std::shared_ptr<void> makeTransform(const Raster& layout, std::span<void* const> profiles, RasterColorModel outputModel,
                                    int outputBitsPerComponent, cmsUInt32Number intent, bool keepAlpha)
{
    // The engine skips the alpha slot of each output pixel; attachAlpha fills it afterwards.
    const cmsUInt32Number outputFormat = pixelFormat(outputModel, outputBitsPerComponent / 8) | EXTRA_SH(keepAlpha ? 1 : 0);
    // The input format has no alpha channel, because convert passes the source unchanged only when
    // it has no alpha and passes prepared colour-only samples otherwise. The whole chain uses the
    // first profile's context.
    void* const transform = cmsCreateMultiprofileTransformTHR(
        cmsGetProfileContextID(profiles.front()), const_cast<cmsHPROFILE*>(profiles.data()), cmsUInt32Number(profiles.size()),
        pixelFormat(layout.model, layout.bitsPerComponent / 8), outputFormat, intent, 0);
    // A null transform means the engine refused these profiles or this intent.
    if (!transform) {
        throw VaskelError::invalid(localizedText("色彩引擎无法为所选 ICC 和渲染意图建立转换。",
                                                 "The colour engine could not create a transform for the selected ICC profile and rendering intent."));
    }
    return {transform, TransformDeleter()};
}

bool keepsAlpha(const Raster& layout, ColorProcessor::AlphaTreatment alphaTreatment)
{
    // Alpha is kept only when the source has some and the caller asks for keepPremultiplied; in
    // every other case any alpha is flattened onto paper.
    return layout.alpha != RasterAlpha::none && alphaTreatment == ColorProcessor::AlphaTreatment::keepPremultiplied;
}

// The engine that applies `transform` to the pixels of `image` (only its layout and size are
// read); the sizes checked as the conversion needs them.
std::unique_ptr<ColorProcessor::BandConverter::Engine> sizedEngine(const Raster& image, std::shared_ptr<void> transform,
                                                                   RasterColorModel outputModel, int outputBitsPerComponent,
                                                                   bool keepAlpha)
{
    auto engine = std::make_unique<ColorProcessor::BandConverter::Engine>();
    engine->image = image;
    // The engine needs only the layout and size, and dropping the pointer stops it holding a share
    // of the source's bytes.
    engine->image.pixels = nullptr;
    engine->transform = std::move(transform);
    engine->keepAlpha = keepAlpha;
    const int bytesPerSample = image.bitsPerComponent / 8;
    Raster& result = engine->result;
    result.width = image.width;
    result.height = image.height;
    result.bitsPerComponent = std::uint8_t(outputBitsPerComponent);
    result.model = outputModel;
    result.alpha = keepAlpha ? RasterAlpha::premultiplied : RasterAlpha::none;
    // Both calls only check that output and source sizes fit 32-bit rows and 64-bit totals; their
    // values are discarded.
    totalBytes(rowBytes(image.width, result.componentsPerPixel() * (outputBitsPerComponent / 8)), image.height);
    totalBytes(rowBytes(image.width, image.componentsPerPixel() * bytesPerSample), image.height);
    engine->paper = image.model == RasterColorModel::cmyk ? 0 : bytesPerSample == 1 ? 0xFF : 0xFFFF;
    return engine;
}

// The transform from `image`'s layout through `profiles` and the layout of its result; the sizes
// checked as the conversion needs them.
std::unique_ptr<ColorProcessor::BandConverter::Engine> makeEngine(const Raster& image, std::span<void* const> profiles,
                                                                  RasterColorModel outputModel, int outputBitsPerComponent,
                                                                  cmsUInt32Number intent,
                                                                  ColorProcessor::AlphaTreatment alphaTreatment)
{
    const bool keepAlpha = keepsAlpha(image, alphaTreatment);
    return sizedEngine(image, makeTransform(image, profiles, outputModel, outputBitsPerComponent, intent, keepAlpha),
                       outputModel, outputBitsPerComponent, keepAlpha);
}

void requireConvertibleDepths(std::span<void* const> profiles, int bitsPerComponent, int outputBitsPerComponent)
{
    // Profiles must be non-empty because makeTransform reads the first one's context.
    if (profiles.empty() || (bitsPerComponent != 8 && bitsPerComponent != 16)
        || (outputBitsPerComponent != 8 && outputBitsPerComponent != 16)) {
        throw std::invalid_argument("a pixel conversion needs profiles and depths of 8 or 16 bits");
    }
}

} // namespace

ColorProcessor::BandConverter::BandConverter(std::unique_ptr<Engine> engine) : engine_(std::move(engine))
{
}

ColorProcessor::BandConverter::~BandConverter() = default;

const Raster& ColorProcessor::BandConverter::output() const
{
    return engine_->result;
}

std::size_t ColorProcessor::BandConverter::sourceRowBytes() const
{
    return engine_->image.bytesPerRow();
}

void ColorProcessor::BandConverter::convert(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t rows) const
{
    const Engine& e = *engine_;
    const Raster& image = e.image;
    const int bytesPerSample = image.bitsPerComponent / 8;
    const int outputBytesPerSample = e.result.bitsPerComponent / 8;
    // These are the byte sizes of one source pixel with alpha, of its colour part alone and of one
    // output pixel. For 8-bit RGB with alpha converted to 8-bit CMYK with kept alpha, they are 4,
    // 3 and 5.
    const std::size_t sourcePixelBytes = std::size_t(image.componentsPerPixel()) * std::size_t(bytesPerSample);
    const std::size_t colourPixelBytes = std::size_t(image.colorComponentCount()) * std::size_t(bytesPerSample);
    const std::size_t outputPixelBytes = std::size_t(e.result.componentsPerPixel()) * std::size_t(outputBytesPerSample);
    const bool hasAlpha = image.alpha != RasterAlpha::none;
    // Each thread has its own buffer, grown but never shrunk, so concurrent calls on pool workers
    // share no scratch memory and a thread reuses its buffer across calls. 16-bit RGB needs
    // 16384·6 = 98304 bytes.
    thread_local std::vector<std::uint8_t> prepared;
    if (hasAlpha && prepared.size() < stepPixels * colourPixelBytes) {
        prepared.resize(stepPixels * colourPixelBytes);
    }
    // Rows are packed without gaps, so a band is one run of pixels.
    const std::size_t pixels = std::size_t(image.width) * rows;
    // The last step takes the rest: 40000 pixels go as 16384, 16384 and 7232.
    for (std::size_t done = 0; done < pixels; done += stepPixels) {
        const std::size_t count = std::min(stepPixels, pixels - done);
        // Source and output advance by their own pixel sizes, since depth and alpha may differ
        // between them.
        const std::uint8_t* const sourcePixels = source + done * sourcePixelBytes;
        std::uint8_t* const out = destination + done * outputPixelBytes;
        const std::uint8_t* in = sourcePixels;
        if (hasAlpha) {
            // Kept alpha needs straight colour for the engine, and attachAlpha premultiplies it
            // again afterwards; dropped alpha is flattened onto paper.
            const auto prepare = [&](const auto* from, auto* to) {
                if (e.keepAlpha) {
                    straighten(from, to, count, image.colorComponentCount(), image.alpha);
                } else {
                    composite(from, to, count, image.colorComponentCount(), image.alpha, e.paper);
                }
            };
            if (bytesPerSample == 1) {
                prepare(sourcePixels, prepared.data());
            } else {
                prepare(reinterpret_cast<const std::uint16_t*>(sourcePixels), reinterpret_cast<std::uint16_t*>(prepared.data()));
            }
            in = prepared.data();
        }
        // Without a table the engine converts the run; with one, each input colour indexes the
        // table directly.
        if (!lookup_) {
            cmsDoTransform(e.transform.get(), in, out, cmsUInt32Number(count));
        } else {
            const std::uint32_t* const table = lookup_->data();
            std::uint8_t* pixel = out;
            for (std::size_t index = 0; index < count; ++index, pixel += outputPixelBytes) {
                // The key is the input bytes with the first sample highest: 8-bit RGB (10, 20, 30)
                // gives 10·65536 + 20·256 + 30 = 660510, and gray uses its one byte. Only 1 or 3
                // colour bytes occur when a table exists.
                std::uint32_t key = *in++;
                if (colourPixelBytes == 3) {
                    key = key << 16 | std::uint32_t(in[0]) << 8 | in[1];
                    in += 2;
                }
                // Only the output's bytes are copied from the 32-bit entry, 4 for CMYK and 3 for
                // RGB, since a table never has kept alpha.
                std::memcpy(pixel, &table[key], outputPixelBytes);
            }
        }
        // This runs after either path, because the engine left the alpha slot alone.
        if (e.keepAlpha) {
            attachAlpha(sourcePixels, bytesPerSample, out, outputBytesPerSample, count, image.colorComponentCount(),
                        e.result.colorComponentCount());
        }
    }
}

void ColorProcessor::BandConverter::buildLookupTable(WorkerPool& pool, LookupTables* tables)
{
    const Engine& e = *engine_;
    const int colours = e.image.colorComponentCount();
    // A table needs 8-bit input and output, no kept alpha and at most three colours; for RGB that
    // is 2^24 entries of 4 bytes, or 64 MiB. An existing table is kept.
    if (e.image.bitsPerComponent != 8 || e.result.bitsPerComponent != 8 || e.keepAlpha || colours > 3 || lookup_) {
        return;
    }
    const auto make = [&] {
        const std::size_t outputPixelBytes = std::size_t(e.result.colorComponentCount());
        // There is one 32-bit entry per input colour, 256 for gray and 16777216 for RGB, and an
        // output pixel of up to 4 bytes fits in one entry.
        auto table = std::make_shared<std::vector<std::uint32_t>>(std::size_t(1) << (8 * colours));
        // One task per value of the first sample, each with every value of the others.
        const std::size_t perTask = table->size() >> 8;
        pool.forEach(256, [&](std::size_t first) {
            std::vector<std::uint8_t> in(perTask * std::size_t(colours));
            std::vector<std::uint8_t> out(perTask * outputPixelBytes);
            for (std::size_t rest = 0; rest < perTask; ++rest) {
                // index puts `first` in the top byte, and the loop below splits it back into
                // samples with the first sample highest, the order convert uses to build its key.
                const std::size_t index = first << (8 * (colours - 1)) | rest;
                for (int c = 0; c < colours; ++c) {
                    in[rest * std::size_t(colours) + std::size_t(c)] = std::uint8_t(index >> (8 * (colours - 1 - c)));
                }
            }
            cmsDoTransform(e.transform.get(), in.data(), out.data(), cmsUInt32Number(perTask));
            for (std::size_t rest = 0; rest < perTask; ++rest) {
                // Each task writes only its own range, from first·perTask onward, so the tasks
                // need no lock.
                std::memcpy(&(*table)[first * perTask + rest], out.data() + rest * outputPixelBytes, outputPixelBytes);
            }
        });
        return std::shared_ptr<const std::vector<std::uint32_t>>(std::move(table));
    };
    // Without a registry or a key, as for conversions made from profile handles, the converter
    // builds a table of its own.
    if (!tables || e.tableKey.isEmpty()) {
        lookup_ = make();
        return;
    }
    // The first converter of a conversion makes its table; the others wait for it.
    std::promise<std::shared_ptr<const std::vector<std::uint32_t>>> made;
    std::shared_future<std::shared_ptr<const std::vector<std::uint32_t>>> table;
    bool maker = false;
    {
        LookupTables::State& shared = *tables->state_;
        // The map is only searched and filled under the lock, and the table is built outside it,
        // so other keys can proceed meanwhile.
        const std::lock_guard lock(shared.mutex);
        const auto found = shared.tables.find(e.tableKey);
        if (found != shared.tables.end()) {
            table = found->second;
        } else {
            table = made.get_future().share();
            shared.tables.emplace(e.tableKey, table);
            maker = true;
        }
    }
    // A failure while building is stored in the future, so both the maker and any waiter rethrow
    // it from get() below.
    if (maker) {
        try {
            made.set_value(make());
        } catch (...) {
            made.set_exception(std::current_exception());
        }
    }
    // This blocks until the maker has finished; converters share the table by pointer.
    lookup_ = table.get();
}

Raster ColorProcessor::BandConverter::convertAll(const Raster& image) const
{
    const std::size_t sourceRowBytes = this->sourceRowBytes();
    // A raster without pixels, or with fewer bytes than its rows need, is rejected; the product is
    // taken in 64 bits.
    if (!image.pixels || std::uint64_t(sourceRowBytes) * image.height > image.pixels->size()) {
        throw std::invalid_argument("the raster holds fewer pixel bytes than its size needs");
    }
    // A copy of the result layout, which carries no pixels until they are filled below.
    Raster result = output();
    const std::size_t outputRowBytes = result.bytesPerRow();
    try {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(outputRowBytes * image.height);
        for (std::uint32_t y = 0; y < image.height; y += bandRows) {
            const std::uint32_t rows = std::min(bandRows, image.height - y);
            convert(image.pixels->data() + std::size_t(y) * sourceRowBytes, pixels->data() + std::size_t(y) * outputRowBytes,
                    rows);
        }
        result.pixels = std::move(pixels);
    } catch (const std::bad_alloc&) {
        throw allocationError();
    }
    return result;
}

// Any other ICC model gives nothing, which never equals an image's model, so prepare reports a
// mismatch.
std::optional<RasterColorModel> ColorProcessor::rasterModel(IccColorModel model)
{
    switch (model) {
    case IccColorModel::gray:
        return RasterColorModel::gray;
    case IccColorModel::rgb:
        return RasterColorModel::rgb;
    case IccColorModel::cmyk:
        return RasterColorModel::cmyk;
    default:
        return std::nullopt;
    }
}

VaskelError ColorProcessor::profileMismatchError()
{
    return VaskelError::invalid(localizedText("源 ICC 与已解码图像的色彩空间不一致，已停止转换以避免错误指派配置。",
                                              "The source ICC does not match the decoded image color space. Conversion was stopped to avoid assigning the wrong profile."));
}

std::unique_ptr<ColorProcessor::BandConverter> ColorProcessor::prepare(const Raster& image, const SourceColorProfile& sourceProfile,
                                                                       const ColorWorkflow& workflow,
                                                                       const std::optional<QByteArray>& outputICC)
{
    // Driver-managed colour converts nothing, and apply then returns the image unchanged.
    if (workflow.mode == ColorManagementMode::driverManaged) {
        return nullptr;
    }
    // The checks run in this order, so the first unmet precondition is the one reported.
    if (!workflow.driverColorCorrectionDisabledConfirmed) {
        throw VaskelError::invalid(localizedText(
            "为避免双重色彩管理，请先在佳能打印设置中关闭颜色校正，并在应用中记录已核对。此记录不会修改或验证驱动。",
            "To avoid double color management, first turn off color correction in Canon print settings and record your confirmation in the app. This record does not change or verify the driver."));
    }
    if (!sourceProfile.embeddedICCData) {
        throw VaskelError::invalid(localizedText(
            "原图未报告嵌入的 ICC，不能猜测源色彩空间。请先用创作软件正确标记原图，或使用驱动管理颜色。",
            "The source reports no embedded ICC profile. Its color space cannot be guessed. Tag it correctly in your creative software or use driver-managed color."));
    }
    if (!outputICC) {
        throw VaskelError::invalid(localizedText("应用管理颜色需要选择匹配介质与质量的输出 ICC。",
                                                 "App-managed color requires an output ICC profile matching the media and quality."));
    }
    ParsedICC source = parseICC(*sourceProfile.embeddedICCData, false);
    ParsedICC output = parseICC(*outputICC, true);
    // The image must carry exactly the embedded profile bytes and decode to that profile's model.
    if (image.colorProfile != sourceProfile.embeddedICCData || rasterModel(source.colorModel) != image.model) {
        throw profileMismatchError();
    }
    if (image.bitsPerComponent != 8 && image.bitsPerComponent != 16) {
        throw VaskelError::invalid(localizedText(
            "此版 ICC 转换支持 8/16 位整数图像；浮点或更高位深图像请先在创作软件中转换，应用不会静默降为 8 位。",
            "ICC conversion supports 8/16-bit integer images. Convert floating-point or higher-bit-depth images in creative software first. The app will not silently reduce them to 8 bits."));
    }
    // 16-bit CMYK is refused here even though the depth check above lets 16 bits through.
    if (image.model == RasterColorModel::cmyk && image.bitsPerComponent == 16) {
        throw VaskelError::invalid(localizedText(
            "当前无法安全标准化此 16 位 CMYK 源图；请使用驱动管理颜色或在创作软件中转换。应用不会静默降低位深。",
            "This 16-bit CMYK source cannot currently be normalized safely. Use driver-managed color or convert it in creative software. The app will not silently lower bit depth."));
    }

    // The source comes first, so the transform is made in the source profile's engine context.
    void* const profiles[] = {source.profile.get(), output.profile.get()};
    // The output depth equals the source's and alpha is flattened onto paper, so the result never
    // carries alpha.
    auto engine = makeEngine(image, profiles, *rasterModel(output.colorModel), image.bitsPerComponent,
                             workflow.intent.lcmsIntent(), AlphaTreatment::flattenOntoPaper);
    engine->result.colorProfile = outputICC;
    // Digests of fixed size, so that no two pairs of profiles read as the same bytes.
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QCryptographicHash::hash(*sourceProfile.embeddedICCData, QCryptographicHash::Sha256));
    key.addData(QCryptographicHash::hash(*outputICC, QCryptographicHash::Sha256));
    const std::uint8_t shape[] = {std::uint8_t(workflow.intent.lcmsIntent()), std::uint8_t(image.model),
                                  std::uint8_t(engine->result.model)};
    key.addData(QByteArrayView(reinterpret_cast<const char*>(shape), sizeof shape));
    engine->tableKey = key.result();
    // The parsed profiles move into the engine after the transform is made, so they live as long
    // as the engine does.
    engine->source = std::move(source);
    engine->output = std::move(output);
    return std::make_unique<BandConverter>(std::move(engine));
}

Raster ColorProcessor::apply(const Raster& image, const SourceColorProfile& sourceProfile, const ColorWorkflow& workflow,
                             const std::optional<QByteArray>& outputICC)
{
    const std::unique_ptr<BandConverter> converter = prepare(image, sourceProfile, workflow, outputICC);
    // Without a converter, in driver-managed mode, the input raster comes back as it is.
    return converter ? converter->convertAll(image) : image;
}

Raster ColorProcessor::convertPixels(const Raster& image, std::span<void* const> profiles, RasterColorModel outputModel,
                                     int outputBitsPerComponent, cmsUInt32Number intent, AlphaTreatment alphaTreatment)
{
    requireConvertibleDepths(profiles, image.bitsPerComponent, outputBitsPerComponent);
    // A one-off engine and converter, with no lookup table.
    return BandConverter(makeEngine(image, profiles, outputModel, outputBitsPerComponent, intent, alphaTreatment))
        .convertAll(image);
}

ColorProcessor::PixelConversion::PixelConversion(const Raster& layout, std::span<void* const> profiles,
                                                 RasterColorModel outputModel, int outputBitsPerComponent,
                                                 cmsUInt32Number intent, AlphaTreatment alphaTreatment)
    : bitsPerComponent_(layout.bitsPerComponent),
      model_(layout.model),
      alpha_(layout.alpha),
      outputModel_(outputModel),
      outputBitsPerComponent_(outputBitsPerComponent),
      keepAlpha_(keepsAlpha(layout, alphaTreatment))
{
    requireConvertibleDepths(profiles, layout.bitsPerComponent, outputBitsPerComponent);
    // Made once from the layout, and reused by convert for every image of that layout, whatever
    // its size.
    transform_ = makeTransform(layout, profiles, outputModel, outputBitsPerComponent, intent, keepAlpha_);
}

Raster ColorProcessor::PixelConversion::convert(const Raster& image) const
{
    // The transform's formats were fixed from the layout, so depth, model and alpha must match it;
    // width and height may differ.
    if (image.bitsPerComponent != bitsPerComponent_ || image.model != model_ || image.alpha != alpha_) {
        throw std::invalid_argument("the raster is not of the layout the conversion was made for");
    }
    // A new engine per image sizes the result and checks for overflow while sharing the one
    // transform.
    return BandConverter(sizedEngine(image, transform_, outputModel_, outputBitsPerComponent_, keepAlpha_)).convertAll(image);
}

} // namespace vaskel
