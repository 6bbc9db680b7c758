/*
 * Checks RasterDisplay::toDisplayImage, which turns a Raster of any colour model, depth, alpha
 * layout and optional ICC tag into an untagged 8-bit RGB raster with a new pixel buffer. The
 * helpers build one-row sources from sample lists, compute expected sRGB levels from linear light,
 * and make RGB profiles of a chosen gamma through Little CMS. The tests compare reference pixels
 * within one level and the refusal message for each unusable tag. They also check that results
 * stay tied to each tag and each model while conversions are kept between calls. Finally they
 * require identical pixels whether a raster is converted whole, in pieces or on several threads at
 * once.
 */
#include "kit/image/raster_display.h"

#include "icc_fixtures.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

#include <cmath>
#include <cstring>
#include <future>
#include <random>
#include <vector>

namespace vaskel {
namespace {

namespace icc = testing::icc;
using Samples = std::vector<std::uint16_t>;

// A one-row raster holding `samples` (8 or 16 bits each).
Raster row(RasterColorModel model, std::uint8_t bits, RasterAlpha alpha, std::optional<QByteArray> profile,
           const Samples& samples)
{
    // Width starts at 0 so componentsPerPixel can be asked of the finished description, and the
    // next line derives it: eight straight-alpha RGB samples at four per pixel give width 2.
    Raster image{0, 1, bits, model, alpha, std::move(profile), nullptr};
    image.width = std::uint32_t(samples.size()) / image.componentsPerPixel();
    std::vector<std::uint8_t> bytes;
    // 16-bit samples are copied as their in-memory bytes, so the raster holds them in machine byte
    // order.
    if (bits == 16) {
        bytes.resize(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    } else {
        // Each 8-bit sample is narrowed to one byte, and callers pass values no larger than 255.
        bytes.assign(samples.begin(), samples.end());
    }
    // The source keeps its own buffer, which the tests compare before and after conversion.
    image.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return image;
}

// The 8-bit sRGB level of a linear-light value, by the sRGB formula.
std::uint16_t srgb(double linear)
{
    // Piecewise sRGB encoding uses a straight segment up to 0.0031308 and a 1/2.4 power above it.
    // For example, 0.5 encodes to 0.7354, and 255 × 0.7354 = 187.5 rounds to 188.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return std::uint16_t(std::lround(255 * encoded));
}

// The 8-bit sRGB level of a CIE L* lightness (a neutral grey).
std::uint16_t srgbOfLightness(double lightness)
{
    // Inverts L* = 116 Y^(1/3) − 16 for Y, which holds above L* 8. For example, L* 49.8 gives Y =
    // (65.8 / 116)^3 ≈ 0.183.
    return srgb(std::pow((lightness + 16) / 116, 3));
}

// A grey profile whose samples are gamma-2.2 encoded.
std::uint16_t gamma22(std::uint16_t sample16)
{
    // Scales the 16-bit sample to 0–1, decodes it with a 2.2 power and re-encodes it as sRGB:
    // 16384 → 0.25 → 0.0474 linear → level 61.
    return srgb(std::pow(sample16 / 65535.0, 2.2));
}

// sRGB primaries and white with a tone curve of `gamma`.
QByteArray gammaRGB(double gamma)
{
    // CIE xy chromaticities of red, green and blue, each with luminance 1.
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsCIExyY white;
    // White point of 6504 K daylight.
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // One curve serves all three channels, so it is freed only once below.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return icc::saved(icc::described(profile, L"Test gamma RGB"));
}

// sRGB primaries and white with a linear tone curve: converting it differs from copying samples,
// and converting premultiplied samples as if they were colours gives far other levels.
QByteArray linearRGB()
{
    return gammaRGB(1.0);
}

TEST(RasterDisplay, EverySourceMatchesItsReferencePixels)
{
    using enum RasterColorModel;
    using enum RasterAlpha;
    const QByteArray cmykProfile = icc::cmykPrinter();
    const QByteArray grayProfile = icc::grayDisplay();
    const QByteArray linear = linearRGB();
    // The CMYK fixture prints neutral greys of lightness 100 (1 - K) where no colorant is used.
    const std::uint16_t k128 = srgbOfLightness(100 * (1 - 128 / 255.0));
    const std::uint16_t k64 = srgbOfLightness(100 * (1 - 64 / 255.0));
    // 32 premultiplied by 128 is the linear straight colour 64 / 255, premultiplied again in sRGB.
    const auto linearQuarter = std::uint16_t(std::lround(srgb(64 / 255.0) * 128 / 255.0));
    // Expected holds three 8-bit samples per pixel without alpha and four with it.
    struct Case { const char* name; RasterColorModel model; std::uint8_t bits; RasterAlpha alpha; std::optional<QByteArray> profile; Samples samples; Samples expected; };
    // The untagged rows use plain arithmetic. Straight RGB is premultiplied (200 × 51 / 255 = 40),
    // and 16-bit levels scale to 8 bits (16384 → 64, or 65535 at alpha 32768 → 128). Untagged CMYK
    // maps by (255 − C)(255 − K) / 255, so 128, 64, 0, 128 gives 63, 95, 127.
    const Case cases[] = {
        {"tagged CMYK", cmyk, 8, none, cmykProfile, {0, 0, 0, 0, 0, 0, 0, 128, 0, 0, 0, 64, 0, 0, 0, 255},
         {255, 255, 255, k128, k128, k128, k64, k64, k64, 0, 0, 0}},
        {"tagged 16-bit CMYK", cmyk, 16, none, cmykProfile, {0, 0, 0, 128 * 257}, {k128, k128, k128}},
        {"tagged 16-bit grey", gray, 16, none, grayProfile, {0, 16384, 49152, 65535},
         {0, 0, 0, gamma22(16384), gamma22(16384), gamma22(16384), gamma22(49152), gamma22(49152), gamma22(49152), 255, 255, 255}},
        {"tagged premultiplied RGB", rgb, 8, premultiplied, linear, {32, 32, 32, 128, 0, 0, 0, 0, 255, 0, 0, 255},
         {linearQuarter, linearQuarter, linearQuarter, 128, 0, 0, 0, 0, 255, 0, 0, 255}},
        {"untagged straight RGB", rgb, 8, straight, std::nullopt, {200, 100, 50, 51, 7, 8, 9, 255},
         {40, 20, 10, 51, 7, 8, 9, 255}},
        {"untagged 16-bit straight RGB", rgb, 16, straight, std::nullopt, {65535, 32768, 0, 32768}, {128, 64, 0, 128}},
        {"untagged 16-bit grey", gray, 16, none, std::nullopt, {0, 16384, 65535}, {0, 0, 0, 64, 64, 64, 255, 255, 255}},
        {"untagged CMYK", cmyk, 8, none, std::nullopt, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 128, 64, 0, 128},
         {255, 255, 255, 0, 255, 255, 0, 0, 0, 63, 95, 127}},
    };
    for (const auto& [name, model, bits, alpha, profile, samples, expected] : cases) {
        SCOPED_TRACE(name);
        const Raster source = row(model, bits, alpha, profile, samples);
        // The copy lets the test prove that conversion leaves the source bytes untouched.
        const std::vector<std::uint8_t> before = *source.pixels;
        const Raster shown = RasterDisplay::toDisplayImage(source);
        EXPECT_EQ(shown.width, source.width);
        EXPECT_EQ(shown.height, 1u);
        EXPECT_EQ(shown.bitsPerComponent, 8);
        EXPECT_EQ(shown.model, RasterColorModel::rgb);
        // Straight and premultiplied sources both come back premultiplied, and sources without
        // alpha stay without.
        EXPECT_EQ(shown.alpha, alpha == none ? none : premultiplied);
        EXPECT_EQ(shown.colorProfile, std::nullopt);
        EXPECT_EQ(*source.pixels, before);
        ASSERT_TRUE(shown.pixels);
        // The result must have its own buffer, never the source's.
        EXPECT_NE(shown.pixels, source.pixels);
        ASSERT_EQ(shown.pixels->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // One level of slack absorbs rounding differences between the colour engine and the
            // formulas above.
            EXPECT_LE(std::abs(int((*shown.pixels)[i]) - int(expected[i])), 1) << "sample " << i;
        }
    }
}

TEST(RasterDisplay, UnusableTagsAreRefusedWithTheGatesMessage)
{
    // Messages are compared word for word, so the language is pinned to English for the whole
    // test.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct Case { RasterColorModel model; QByteArray profile; const char* message; };
    // The cases are 200 bytes with no valid header, an sRGB display profile on a grey raster, and
    // a Lab-space profile on an RGB raster.
    const Case cases[] = {
        {RasterColorModel::rgb, QByteArray(200, 'x'), "Invalid ICC header or signature."},
        {RasterColorModel::gray, icc::srgbDisplay(), "The source ICC does not match the decoded image color space. Conversion was stopped to avoid assigning the wrong profile."},
        {RasterColorModel::rgb, icc::labSpace(), "This source ICC class or color space is not currently supported for safe conversion."},
    };
    for (const auto& [model, profile, message] : cases) {
        const Raster source = row(model, 8, RasterAlpha::none, profile, Samples(4, 100));
        // thrownMessage runs the call and yields the text of the VaskelError it throws.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { RasterDisplay::toDisplayImage(source); }), message);
    }
}

// Conversions are kept between calls: each source must still get the one its own tag and layout
// make, also after others pushed it out, and a tag never vouches for a raster of another model.
TEST(RasterDisplay, EachTagKeepsItsOwnConversionAcrossCalls)
{
    std::vector<double> gammas;
    // Gammas start at 1.0, which is linear, and step by 0.2 while below 3.0; each gets its own
    // profile.
    for (double gamma = 1.0; gamma < 3.0; gamma += 0.2) {
        gammas.push_back(gamma);
    }
    std::vector<QByteArray> profiles;
    for (const double gamma : gammas) {
        profiles.push_back(gammaRGB(gamma));
    }
    // The second pass meets every tag again after the later tags of the first pass were converted,
    // so a kept conversion must still belong to its own tag.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t index = 0; index < gammas.size(); ++index) {
            SCOPED_TRACE(gammas[index]);
            const Raster tagged = RasterDisplay::toDisplayImage(row(RasterColorModel::rgb, 8, RasterAlpha::none, profiles[index], {128, 128, 128}));
            // A mid grey of 128 decodes through the tag's gamma and re-encodes as sRGB. At gamma
            // 1.0 that is 128/255 ≈ 0.502 linear, level 188.
            const auto expected = int(srgb(std::pow(128 / 255.0, gammas[index])));
            for (const std::uint8_t sample : *tagged.pixels) {
                EXPECT_LE(std::abs(int(sample) - expected), 1);
            }
            // An untagged raster between tagged ones is copied unchanged, so no kept tagged
            // conversion may be applied to it.
            const Raster untagged = RasterDisplay::toDisplayImage(row(RasterColorModel::rgb, 8, RasterAlpha::none, std::nullopt, {128, 128, 128}));
            EXPECT_EQ(*untagged.pixels, std::vector<std::uint8_t>(3, 128));
            // The same tag with a straight-alpha layout needs its own conversion; alpha 255 leaves
            // the premultiplied colours unchanged.
            const Raster straight = RasterDisplay::toDisplayImage(row(RasterColorModel::rgb, 8, RasterAlpha::straight, profiles[index], {128, 128, 128, 255}));
            EXPECT_EQ(straight.alpha, RasterAlpha::premultiplied);
            EXPECT_EQ(straight.pixels->size(), 4u);
            // An RGB tag on a grey raster is refused every time, even after conversions for that
            // tag exist.
            const Raster gray = row(RasterColorModel::gray, 8, RasterAlpha::none, profiles[index], {128});
            EXPECT_THROW(RasterDisplay::toDisplayImage(gray), VaskelError);
        }
    }
}

// Rows 256 and beyond are converted in a second band, whose alpha must come from its own rows.
TEST(RasterDisplay, BandsAndThreadsGiveTheSamePixels)
{
    // A fixed seed keeps the random pixels the same on every run.
    std::mt19937 random(7);
    // Five pixels by 300 rows of four 8-bit samples; row() first makes this one long row, and the
    // next lines reshape it.
    Samples samples(5 * 300 * 4);
    for (auto& sample : samples) {
        sample = std::uint16_t(random() & 0xFF);
    }
    Raster source = row(RasterColorModel::rgb, 8, RasterAlpha::straight, linearRGB(), samples);
    source.width = 5;
    source.height = 300;
    const std::vector<std::uint8_t> whole = *RasterDisplay::toDisplayImage(source).pixels;

    std::vector<std::uint8_t> pieces;
    // The three 100-row pieces never reach row 256, so each is converted in one band. A row is 5 ×
    // 4 = 20 samples, so row y starts at sample y × 20 and a piece spans 2000 samples.
    for (std::uint32_t y = 0; y < 300; y += 100) {
        const auto first = samples.begin() + std::ptrdiff_t(y * 20);
        // Each piece carries the source's tag, so it gets the same conversion.
        Raster piece = row(RasterColorModel::rgb, 8, RasterAlpha::straight, source.colorProfile, {first, first + 2000});
        piece.width = 5;
        piece.height = 100;
        const Raster converted = RasterDisplay::toDisplayImage(piece);
        pieces.insert(pieces.end(), converted.pixels->begin(), converted.pixels->end());
    }
    EXPECT_EQ(whole, pieces);

    // Six conversions of one source run at once, and each must match the single-threaded result.
    std::vector<std::future<std::vector<std::uint8_t>>> results;
    for (int thread = 0; thread < 6; ++thread) {
        // The source is captured by reference; it outlives the futures, which are all waited on
        // below.
        results.push_back(std::async(std::launch::async, [&source] { return *RasterDisplay::toDisplayImage(source).pixels; }));
    }
    for (auto& result : results) {
        EXPECT_EQ(result.get(), whole);
    }
}

} // namespace
} // namespace vaskel
