/*
 * Checks ColorProcessor, which converts a decoded Raster from its source ICC profile to an output
 * profile with Little CMS, or returns it untouched under driver-managed color. It covers the order
 * and wording of each refusal, pixel-exact agreement with a transform built directly on the
 * engine, flattening of alpha onto paper, splitting into bands, and band converters, with or
 * without lookup tables, run across threads. The helpers build rasters of random samples and an
 * independent per-pixel reference conversion, and most expected pixels come from that reference
 * rather than from fixed numbers.
 */
#include "kit/color/color_processor.h"

#include "base/worker_pool.h"

#include "icc_fixtures.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

namespace icc = testing::icc;

// App-managed, relative colorimetric, with the third field true; the refusal cases show that a
// false value there stops conversion and asks for confirmation first.
const ColorWorkflow appManaged{ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, true};

SourceColorProfile tagged(const QByteArray& profile)
{
    return {profile, QStringLiteral("test source")};
}

// Copies samples as raw bytes in machine order, which is the order the engine's 16-bit formats
// read.
template <typename Sample>
std::vector<std::uint8_t> bytesOf(const std::vector<Sample>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(Sample));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

Raster raster(std::uint32_t width, std::uint32_t height, std::uint8_t bits, RasterColorModel model, RasterAlpha alpha,
              std::optional<QByteArray> profile, std::vector<std::uint8_t> bytes)
{
    // Pixels are left null in the aggregate and attached afterwards as a shared, read-only buffer.
    Raster image{width, height, bits, model, alpha, std::move(profile), nullptr};
    image.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return image;
}

// Random samples for every byte of an image of that size and layout.
Raster noise(std::uint32_t width, std::uint32_t height, std::uint8_t bits, RasterColorModel model, RasterAlpha alpha,
             const QByteArray& profile)
{
    // An empty raster is made first only so that bytesPerRow() can size the buffer for this
    // layout.
    Raster image = raster(width, height, bits, model, alpha, profile, {});
    std::vector<std::uint8_t> bytes(image.bytesPerRow() * height);
    // The seed depends only on the size, so runs repeat and equal-sized images get the same
    // samples.
    std::mt19937 random(width * 31 + height);
    for (auto& byte : bytes) {
        byte = std::uint8_t(random());
    }
    image.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return image;
}

cmsUInt32Number engineFormat(RasterColorModel model, int bits)
{
    // Rows follow the enum's order gray, RGB, CMYK; a depth of 16 picks the second column and any
    // other depth the 8-bit one.
    const cmsUInt32Number formats[3][2] = {{TYPE_GRAY_8, TYPE_GRAY_16}, {TYPE_RGB_8, TYPE_RGB_16}, {TYPE_CMYK_8, TYPE_CMYK_16}};
    return formats[int(model)][bits == 16];
}

// Each pixel of `image` (which has no alpha) converted on its own by a transform built directly
// with the engine.
std::vector<std::uint8_t> reference(const Raster& image, const QByteArray& outputICC, RasterColorModel outputModel,
                                    ColorRenderingIntent intent)
{
    // The profiles can be closed as soon as the transform exists, since the engine's transform
    // keeps what it needs.
    cmsHPROFILE source = cmsOpenProfileFromMem(image.colorProfile->constData(), cmsUInt32Number(image.colorProfile->size()));
    cmsHPROFILE output = cmsOpenProfileFromMem(outputICC.constData(), cmsUInt32Number(outputICC.size()));
    cmsHTRANSFORM transform = cmsCreateTransform(source, engineFormat(image.model, image.bitsPerComponent), output,
                                                 engineFormat(outputModel, image.bitsPerComponent), intent.lcmsIntent(), 0);
    cmsCloseProfile(source);
    cmsCloseProfile(output);
    if (!transform) {
        throw std::runtime_error("no reference transform");
    }
    const std::size_t sampleBytes = image.bitsPerComponent / 8;
    const std::size_t inputPixel = std::size_t(image.colorComponentCount()) * sampleBytes;
    // Only RGB or CMYK output is compared; any model other than RGB is taken as four samples.
    const std::size_t outputPixel = (outputModel == RasterColorModel::rgb ? 3 : 4) * sampleBytes;
    const std::size_t pixels = std::size_t(image.width) * image.height;
    std::vector<std::uint8_t> result(pixels * outputPixel);
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        // One pixel per call, so no batching or table inside ColorProcessor can hide a difference.
        cmsDoTransform(transform, image.pixels->data() + pixel * inputPixel, result.data() + pixel * outputPixel, 1);
    }
    cmsDeleteTransform(transform);
    return result;
}

// A display profile that differs from sRGB in primaries and tone curve, and whose bluish media
// white sets the absolute intent apart from the relative one.
QByteArray wideDisplay()
{
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(gamma);
    // With a media white other than D50, absolute colorimetric keeps that tint and relative maps
    // it to white, so the two intents give different pixels.
    const cmsCIEXYZ bluishWhite{0.93, 1.0, 0.95};
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &bluishWhite);
    return icc::saved(icc::described(profile, L"Test wide display"));
}

// After conversion the raster has no alpha, keeps size and depth, carries the output profile, and
// holds exactly bytesPerRow() × height bytes.
void expectConverted(const Raster& result, const Raster& image, const QByteArray& outputICC, RasterColorModel outputModel)
{
    EXPECT_EQ(result.width, image.width);
    EXPECT_EQ(result.height, image.height);
    EXPECT_EQ(result.bitsPerComponent, image.bitsPerComponent);
    EXPECT_EQ(result.model, outputModel);
    EXPECT_EQ(result.alpha, RasterAlpha::none);
    EXPECT_EQ(result.colorProfile, outputICC);
    ASSERT_TRUE(result.pixels);
    EXPECT_EQ(result.pixels->size(), result.bytesPerRow() * result.height);
}

TEST(ColorConversionChecks, EachRefusalComesInItsTurnWithItsMessage)
{
    // The messages below are compared as English text, so the language is pinned for the scope of
    // the test.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QByteArray srgb = icc::srgbDisplay();
    const QByteArray cmyk = icc::cmykPrinter();
    const QByteArray gray = icc::grayDisplay();
    const Raster rgbImage = noise(2, 2, 8, RasterColorModel::rgb, RasterAlpha::none, srgb);
    // Takes a copy, changes it, and returns it, so each case varies one field of the shared image.
    const auto with = [](Raster image, auto change) { change(image); return image; };
    const ColorWorkflow unconfirmed{ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, false};
    // UINT32_MAX by UINT32_MAX with no pixels: its size overflows before any buffer could be read.
    const Raster huge = raster(UINT32_MAX, UINT32_MAX, 8, RasterColorModel::rgb, RasterAlpha::none, srgb, {});

    const std::string confirmation = "To avoid double color management, first turn off color correction in Canon print settings and record your confirmation in the app. This record does not change or verify the driver.";
    const std::string untagged = "The source reports no embedded ICC profile. Its color space cannot be guessed. Tag it correctly in your creative software or use driver-managed color.";
    const std::string noOutput = "App-managed color requires an output ICC profile matching the media and quality.";
    const std::string header = "Invalid ICC header or signature.";
    const std::string sourceUse = "This source ICC class or color space is not currently supported for safe conversion.";
    const std::string outputUse = "The output ICC must be an RGB/CMYK printer, display or color-space profile. Device-link, abstract and named-color profiles are not accepted.";
    const std::string mismatch = "The source ICC does not match the decoded image color space. Conversion was stopped to avoid assigning the wrong profile.";
    const std::string depth = "ICC conversion supports 8/16-bit integer images. Convert floating-point or higher-bit-depth images in creative software first. The app will not silently reduce them to 8 bits.";
    const std::string cmyk16 = "This 16-bit CMYK source cannot currently be normalized safely. Use driver-managed color or convert it in creative software. The app will not silently lower bit depth.";
    const std::string validation = "The colour engine could not validate this ICC profile. It may be damaged or unsupported.";
    const std::string overflow = "Image buffer dimensions overflow.";

    struct Case { const char* name; Raster image; SourceColorProfile source; ColorWorkflow workflow; std::optional<QByteArray> output; std::string message; };
    // Pairs of cases fix the order of checks: confirmation before an untagged source, untagged
    // before a missing output, a damaged or unusable source before any output, and a model
    // mismatch before an unsupported depth.
    const Case cases[] = {
        {"unconfirmed before untagged", rgbImage, SourceColorProfile::untagged(), unconfirmed, std::nullopt, confirmation},
        {"untagged before the output", rgbImage, SourceColorProfile::untagged(), appManaged, std::nullopt, untagged},
        {"no output", rgbImage, tagged(srgb), appManaged, std::nullopt, noOutput},
        {"damaged source before the output", rgbImage, tagged(srgb.left(100)), appManaged, QByteArray(), header},
        {"device-link source before the output", rgbImage, tagged(icc::deviceLink()), appManaged, QByteArray(), sourceUse},
        {"damaged output", rgbImage, tagged(srgb), appManaged, QByteArray("junk"), header},
        {"gray output", rgbImage, tagged(srgb), appManaged, gray, outputUse},
        {"output describing no colours", rgbImage, tagged(srgb), appManaged, icc::describingNoColours(), validation},
        {"image untagged", with(rgbImage, [](Raster& r) { r.colorProfile.reset(); }), tagged(srgb), appManaged, cmyk, mismatch},
        {"image tagged otherwise", with(rgbImage, [](Raster& r) { r.colorProfile = icc::srgbDisplay(L"Other"); }), tagged(srgb), appManaged, cmyk, mismatch},
        {"image in another model", with(rgbImage, [](Raster& r) { r.model = RasterColorModel::gray; }), tagged(srgb), appManaged, cmyk, mismatch},
        {"mismatch before depth", with(rgbImage, [](Raster& r) { r.model = RasterColorModel::gray; r.bitsPerComponent = 32; }), tagged(srgb), appManaged, cmyk, mismatch},
        {"32 bits", with(rgbImage, [](Raster& r) { r.bitsPerComponent = 32; }), tagged(srgb), appManaged, cmyk, depth},
        {"4 bits", with(rgbImage, [](Raster& r) { r.bitsPerComponent = 4; }), tagged(srgb), appManaged, cmyk, depth},
        {"16-bit CMYK", noise(2, 2, 16, RasterColorModel::cmyk, RasterAlpha::none, cmyk), tagged(cmyk), appManaged, srgb, cmyk16},
        {"64-bit overflow", huge, tagged(srgb), appManaged, cmyk, overflow},
        {"row beyond 32 bits", with(huge, [](Raster& r) { r.height = 1; }), tagged(srgb), appManaged, cmyk, overflow},
        {"no rows", with(huge, [](Raster& r) { r.width = 2; r.height = 0; }), tagged(srgb), appManaged, cmyk, overflow},
        {"no columns", with(huge, [](Raster& r) { r.width = 0; r.height = 2; }), tagged(srgb), appManaged, cmyk, overflow},
    };
    for (const auto& [name, image, source, workflow, output, message] : cases) {
        // thrownMessage turns the thrown VaskelError into its text, so each case must throw that
        // type, not just any exception.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { ColorProcessor::apply(image, source, workflow, output); }), message) << name;
    }
}

TEST(ColorConversionChecks, MessagesFollowTheCurrentLanguage)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const QByteArray srgb = icc::srgbDisplay();
    EXPECT_EQ(thrownMessage<VaskelError>([&] {
                  ColorProcessor::apply(noise(2, 2, 8, RasterColorModel::rgb, RasterAlpha::none, srgb), tagged(srgb), appManaged,
                                        icc::describingNoColours());
              }),
              "色彩引擎无法验证此 ICC；文件可能损坏或不受支持。");
}

TEST(ColorConversionChecks, PixelsShorterThanTheImageAreNeverRead)
{
    const QByteArray srgb = icc::srgbDisplay();
    Raster image = noise(4, 3, 8, RasterColorModel::rgb, RasterAlpha::straight, srgb);
    // The buffer holds 3 rows of 4 straight RGBA pixels but the raster claims 4, so the last row
    // would lie past the end.
    image.height = 4;
    // A buffer that is too short, or missing, is refused as a bad argument before any pixel is
    // read.
    EXPECT_THROW(ColorProcessor::apply(image, tagged(srgb), appManaged, icc::cmykPrinter()), std::invalid_argument);
    image.pixels.reset();
    EXPECT_THROW(ColorProcessor::apply(image, tagged(srgb), appManaged, icc::cmykPrinter()), std::invalid_argument);
}

TEST(ColorConversion, DriverManagedHandsBackTheSameImageUnchecked)
{
    // 16-bit premultiplied CMYK with a profile that is not ICC: the app-managed checks would
    // refuse all of it.
    const Raster image = noise(3, 2, 16, RasterColorModel::cmyk, RasterAlpha::premultiplied, QByteArray("not a profile"));
    const Raster result = ColorProcessor::apply(image, SourceColorProfile::untagged(), ColorWorkflow{}, std::nullopt);
    // The same shared buffer comes back, not a copy, and profile, alpha and depth are passed
    // through as given.
    EXPECT_EQ(result.pixels, image.pixels);
    EXPECT_EQ(result.colorProfile, image.colorProfile);
    EXPECT_EQ(result.alpha, image.alpha);
    EXPECT_EQ(result.bitsPerComponent, 16);
}

TEST(ColorConversion, MatchesTheEnginePixelByPixel)
{
    struct Case { const char* name; QByteArray source; RasterColorModel model; std::uint8_t bits; QByteArray output; RasterColorModel outputModel; ColorRenderingIntent intent; };
    const Case cases[] = {
        {"8-bit RGB to a CMYK printer", systemSRGBProfile(), RasterColorModel::rgb, 8, icc::cmykPrinter(), RasterColorModel::cmyk, ColorRenderingIntent::perceptual},
        {"16-bit RGB to an RGB display", icc::srgbDisplay(), RasterColorModel::rgb, 16, wideDisplay(), RasterColorModel::rgb, ColorRenderingIntent::relativeColorimetric},
        {"16-bit RGB to a CMYK printer", icc::srgbDisplay(), RasterColorModel::rgb, 16, icc::cmykPrinter(), RasterColorModel::cmyk, ColorRenderingIntent::saturation},
        {"8-bit gray to an RGB display", icc::grayDisplay(), RasterColorModel::gray, 8, wideDisplay(), RasterColorModel::rgb, ColorRenderingIntent::absoluteColorimetric},
        {"16-bit gray to an RGB display", icc::grayDisplay(), RasterColorModel::gray, 16, icc::srgbDisplay(), RasterColorModel::rgb, ColorRenderingIntent::relativeColorimetric},
        {"8-bit CMYK to an RGB display", icc::cmykPrinter(), RasterColorModel::cmyk, 8, wideDisplay(), RasterColorModel::rgb, ColorRenderingIntent::relativeColorimetric},
    };
    for (const auto& [name, source, model, bits, output, outputModel, intent] : cases) {
        // Two bands, the second one short.
        const Raster image = noise(7, 300, bits, model, RasterAlpha::none, source);
        const ColorWorkflow workflow{ColorManagementMode::appManaged, intent, true};
        const Raster result = ColorProcessor::apply(image, tagged(source), workflow, output);
        expectConverted(result, image, output, outputModel);
        // Compared byte for byte with the engine's own per-pixel conversion, so each intent, depth
        // and model pair must match exactly.
        EXPECT_EQ(*result.pixels, reference(image, output, outputModel, intent)) << name;
    }
}

TEST(ColorConversion, AlphaIsFlattenedOntoThePaperBeforeConversion)
{
    const QByteArray srgb = icc::srgbDisplay();
    const QByteArray gray = icc::grayDisplay();
    const QByteArray cmyk = icc::cmykPrinter();
    const QByteArray output = wideDisplay();
    using enum RasterAlpha;
    using Samples = std::vector<std::uint16_t>;
    // Transparent, opaque, and 20 % opaque pixels; the last straight ones round to nearest.
    struct Case { const char* name; RasterColorModel model; std::uint8_t bits; RasterAlpha alpha; QByteArray source; Samples samples; Samples flattened; };
    const Case cases[] = {
        {"RGB straight", RasterColorModel::rgb, 8, straight, srgb,
         {200, 100, 50, 0, 200, 100, 50, 255, 200, 100, 50, 51, 203, 102, 54, 51},
         {255, 255, 255, 200, 100, 50, 244, 224, 214, 245, 224, 215}},
        {"RGB premultiplied", RasterColorModel::rgb, 8, premultiplied, srgb,
         {0, 0, 0, 0, 200, 100, 50, 255, 40, 20, 10, 51}, {255, 255, 255, 200, 100, 50, 244, 224, 214}},
        {"16-bit RGB straight", RasterColorModel::rgb, 16, straight, srgb,
         {40000, 20000, 0, 0, 40000, 20000, 0, 65535, 40000, 20000, 0, 13107, 40003, 20001, 2, 13107},
         {65535, 65535, 65535, 40000, 20000, 0, 60428, 56428, 52428, 60429, 56428, 52428}},
        {"16-bit RGB premultiplied", RasterColorModel::rgb, 16, premultiplied, srgb,
         {0, 0, 0, 0, 40000, 20000, 0, 65535, 8000, 4000, 0, 13107}, {65535, 65535, 65535, 40000, 20000, 0, 60428, 56428, 52428}},
        {"gray straight", RasterColorModel::gray, 8, straight, gray, {100, 0, 100, 255, 100, 51}, {255, 100, 224}},
        {"gray premultiplied", RasterColorModel::gray, 8, premultiplied, gray, {0, 0, 100, 255, 20, 51}, {255, 100, 224}},
        {"CMYK straight", RasterColorModel::cmyk, 8, straight, cmyk,
         {200, 100, 50, 150, 0, 200, 100, 50, 150, 255, 200, 100, 50, 150, 51}, {0, 0, 0, 0, 200, 100, 50, 150, 40, 20, 10, 30}},
        {"CMYK premultiplied", RasterColorModel::cmyk, 8, premultiplied, cmyk,
         {0, 0, 0, 0, 0, 200, 100, 50, 150, 255, 40, 20, 10, 30, 51}, {0, 0, 0, 0, 200, 100, 50, 150, 40, 20, 10, 30}},
    };
    const auto packed = [](const Samples& samples, std::uint8_t bits) {
        return bits == 16 ? bytesOf(samples) : bytesOf(std::vector<std::uint8_t>(samples.begin(), samples.end()));
    };
    for (const auto& [name, model, bits, alpha, source, samples, flattened] : cases) {
        // Width starts at 0 and is then derived from the sample count; componentsPerPixel includes
        // alpha, so 16 RGBA samples make 4 pixels.
        Raster image = raster(0, 1, bits, model, alpha, source, packed(samples, bits));
        image.width = std::uint32_t(samples.size()) / image.componentsPerPixel();
        const Raster result = ColorProcessor::apply(image, tagged(source), appManaged, output);
        expectConverted(result, image, output, RasterColorModel::rgb);
        // The expected pixels are the flattened samples, without alpha, sent through the engine on
        // their own.
        const Raster onPaper = raster(image.width, 1, bits, model, none, source, packed(flattened, bits));
        EXPECT_EQ(*result.pixels, reference(onPaper, output, RasterColorModel::rgb, appManaged.intent)) << name;
    }
}

// Rows 256 and beyond come from the second band; each band reads and writes its own rows.
TEST(ColorConversion, BandsConvertLikeOnePass)
{
    const QByteArray srgb = icc::srgbDisplay();
    const QByteArray cmyk = icc::cmykPrinter();
    for (const std::uint8_t bits : {8, 16}) {
        // Heights on and just past 256 rows, plus 513, put band edges at and near the ends of the
        // image.
        for (const std::uint32_t height : {256u, 257u, 300u, 513u}) {
            const Raster image = noise(5, height, bits, RasterColorModel::rgb, RasterAlpha::straight, srgb);
            const Raster whole = ColorProcessor::apply(image, tagged(srgb), appManaged, cmyk);
            std::vector<std::uint8_t> pieces;
            const std::size_t rowBytes = image.bytesPerRow();
            for (std::uint32_t y = 0; y < height; y += 100) {
                // Pieces of 100 rows, the last one shorter, are each converted alone and joined;
                // they must equal the single pass, so no state may carry from one band to the
                // next.
                const std::uint32_t rows = std::min(100u, height - y);
                // y times rowBytes is computed in size_t, since rowBytes is a size_t.
                const auto first = image.pixels->begin() + std::ptrdiff_t(y * rowBytes);
                const Raster piece = raster(5, rows, bits, RasterColorModel::rgb, RasterAlpha::straight, srgb,
                                            {first, first + std::ptrdiff_t(rows * rowBytes)});
                const Raster converted = ColorProcessor::apply(piece, tagged(srgb), appManaged, cmyk);
                pieces.insert(pieces.end(), converted.pixels->begin(), converted.pixels->end());
            }
            EXPECT_EQ(*whole.pixels, pieces) << int(bits) << " bits, " << height << " rows";
        }
    }
}

TEST(ColorConversion, BandConverterOnManyThreadsMatchesTheWholeImage)
{
    const QByteArray cmyk = icc::cmykPrinter();
    struct SourceCase {
        const char* name;
        Raster image;
        QByteArray profile;
    };
    const SourceCase cases[] = {
        {"8-bit RGB", noise(61, 40, 8, RasterColorModel::rgb, RasterAlpha::none, icc::srgbDisplay()), icc::srgbDisplay()},
        {"8-bit RGB with alpha", noise(61, 40, 8, RasterColorModel::rgb, RasterAlpha::straight, icc::srgbDisplay()),
         icc::srgbDisplay()},
        {"8-bit gray", noise(61, 40, 8, RasterColorModel::gray, RasterAlpha::none, icc::grayDisplay()), icc::grayDisplay()},
        {"16-bit RGB premultiplied", noise(61, 40, 16, RasterColorModel::rgb, RasterAlpha::premultiplied, icc::srgbDisplay()),
         icc::srgbDisplay()},
        {"8-bit CMYK", noise(61, 40, 8, RasterColorModel::cmyk, RasterAlpha::none, cmyk), cmyk},
    };
    WorkerPool pool(4);
    for (const auto& [name, image, profile] : cases) {
        SCOPED_TRACE(name);
        const Raster whole = ColorProcessor::apply(image, tagged(profile), appManaged, cmyk);
        // Each source is converted twice, once with no table and once with one, and both must give
        // the same bytes as apply().
        for (const bool lookup : {false, true}) {
            std::unique_ptr<ColorProcessor::BandConverter> converter =
                ColorProcessor::prepare(image, tagged(profile), appManaged, cmyk);
            ASSERT_TRUE(converter);
            if (lookup) {
                converter->buildLookupTable(pool);
            }
            // Only 8-bit sources of up to three samples have a table of every pixel.
            EXPECT_EQ(converter->hasLookupTable(),
                      lookup && image.bitsPerComponent == 8 && image.model != RasterColorModel::cmyk);
            EXPECT_EQ(converter->output().model, whole.model);
            EXPECT_EQ(converter->output().bitsPerComponent, whole.bitsPerComponent);
            EXPECT_EQ(converter->output().colorProfile, cmyk);
            // Bands of three rows, converted on four threads at once.
            const std::size_t sourceRowBytes = image.bytesPerRow();
            const std::size_t outputRowBytes = whole.bytesPerRow();
            // The output buffer is sized from the whole conversion, whose row length differs from
            // the source's once the model changes.
            std::vector<std::uint8_t> converted(whole.pixels->size());
            // (40 + 2) / 3 = 14 bands of three rows; band 13 starts at row 39 and converts min(3,
            // 1) = 1 row.
            pool.forEach((image.height + 2) / 3, [&](std::size_t band) {
                const std::uint32_t first = std::uint32_t(band * 3);
                // Each band writes only its own rows, so the four threads never share output
                // bytes.
                converter->convert(image.pixels->data() + first * sourceRowBytes, converted.data() + first * outputRowBytes,
                                   std::min(3u, image.height - first));
            });
            EXPECT_EQ(converted, *whole.pixels) << "lookup " << lookup;
        }
    }
}

// A shared table serves only converters of the same conversion: another source profile, or another
// layout, gets a table of its own, and every conversion stays exact. The tables are asked for from
// threads of their own at once, as the renderer's draws do, so that a converter may wait for the
// table another one is making.
TEST(ColorConversion, LookupTablesAreSharedOnlyBetweenTheSameConversions)
{
    const QByteArray cmyk = icc::cmykPrinter();
    // The first three share the sRGB source but differ in size or alpha; the fourth and fifth
    // differ in profile or model.
    const Raster images[] = {
        noise(61, 40, 8, RasterColorModel::rgb, RasterAlpha::none, icc::srgbDisplay()),
        noise(17, 9, 8, RasterColorModel::rgb, RasterAlpha::straight, icc::srgbDisplay()),
        noise(29, 5, 8, RasterColorModel::rgb, RasterAlpha::none, icc::srgbDisplay()),
        noise(23, 11, 8, RasterColorModel::rgb, RasterAlpha::none, icc::linearRgbDisplay()),
        noise(31, 7, 8, RasterColorModel::gray, RasterAlpha::none, icc::grayDisplay()),
    };
    WorkerPool pool(4);
    // One store of tables for all converters; the test expects converters of the same conversion
    // to share an entry and all others to get their own.
    ColorProcessor::LookupTables tables;
    std::vector<std::unique_ptr<ColorProcessor::BandConverter>> converters;
    for (const Raster& image : images) {
        converters.push_back(ColorProcessor::prepare(image, tagged(*image.colorProfile), appManaged, cmyk));
    }
    {
        // The threads are jthreads, which join when this block ends, so every table is built
        // before any converter runs.
        std::vector<std::jthread> threads;
        for (const auto& converter : converters) {
            // The lambda keeps a reference into converters, which is not resized while the threads
            // run.
            threads.emplace_back([&pool, &tables, &converter] { converter->buildLookupTable(pool, &tables); });
        }
    }
    for (std::size_t index = 0; index < std::size(images); ++index) {
        const Raster& image = images[index];
        const SourceColorProfile profile = tagged(*image.colorProfile);
        const std::unique_ptr<ColorProcessor::BandConverter>& converter = converters[index];
        ASSERT_TRUE(converter->hasLookupTable());
        std::vector<std::uint8_t> converted(converter->output().bytesPerRow() * image.height);
        // The whole image is converted in one call, as a single band of every row.
        converter->convert(image.pixels->data(), converted.data(), image.height);
        EXPECT_EQ(converted, *ColorProcessor::apply(image, profile, appManaged, cmyk).pixels)
            << image.width << " × " << image.height;
    }
}

TEST(ColorConversion, DriverManagedPreparesNoConverter)
{
    const Raster image = noise(2, 2, 8, RasterColorModel::rgb, RasterAlpha::none, icc::srgbDisplay());
    const ColorWorkflow driverManaged{ColorManagementMode::driverManaged, ColorRenderingIntent::perceptual, false};
    // Driver-managed color needs no converter, so prepare returns null even without an output
    // profile.
    EXPECT_EQ(ColorProcessor::prepare(image, SourceColorProfile::untagged(), driverManaged, std::nullopt), nullptr);
}

} // namespace
} // namespace vaskel
