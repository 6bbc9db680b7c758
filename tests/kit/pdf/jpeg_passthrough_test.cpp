/*
 * Tests jpegPassthrough, which reads JPEG header bytes and reports whether a file can be embedded
 * in a PDF unchanged, with its colour model, Adobe CMYK inversion and colour-transform flag.
 * Synthetic 24 × 16 JPEGs come from the test writers, and helpers edit their segments in place.
 * segment finds a marker, while withAdobeTransform and withComponentIDs change what a decoder
 * would infer. The tests compare the reported flags with ImageSource decoding and refuse headers a
 * reader could take another way. They also render PDFs with poppler to compare an embedded file
 * against the same picture drawn from its decoded raster.
 */
#include "kit/pdf/jpeg_passthrough.h"

#include "icc_fixtures.h"
#include "image_bytes.h"
#include "image_writers.h"
#include "kit/image/image_source.h"
#include "kit/pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/QPDF.hh>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::JpegColors;

// 24 × 16 pixels of four colours and a ramp, every corner different.
testing::SampleFunction picture(JpegColors colors)
{
    // Example: pixel (20, 3) lies in quadrant 1 with ramp 2·20 + 3 = 43, so channel 0 is 20 + 43 =
    // 63. The ramp tops out at 2·23 + 15 = 61, clamping keeps every sample within 0–255, and gray
    // files subtract the ramp from the first column instead.
    return [colors](std::uint32_t x, std::uint32_t y, int c) -> std::uint16_t {
        const int quadrant = (x < 12 ? 0 : 1) + (y < 8 ? 0 : 2);
        static constexpr int corners[4][4] = {{250, 20, 20, 0}, {20, 240, 30, 60}, {30, 40, 230, 120}, {240, 220, 30, 200}};
        const int ramp = int(x * 2 + y);
        return std::uint16_t(std::clamp(colors == JpegColors::gray ? corners[quadrant][0] - ramp : corners[quadrant][c] + ramp, 0, 255));
    };
}

// A JFIF density segment is always written; an EXIF block is added only when an orientation is
// given.
QByteArray jpeg(JpegColors colors, std::optional<std::uint16_t> orientation = {}, bool progressive = false)
{
    testing::JpegImage image{.width = 24, .height = 16, .colors = colors, .samples = picture(colors), .quality = 100,
                             .jfif = testing::JfifDensity{}};
    image.progressive = progressive;
    if (orientation) {
        image.exif = testing::ExifBlock{.orientation = orientation};
    }
    return testing::writeJpeg(image);
}

// The first segment of `marker` in the header, or -1.
qsizetype segment(const QByteArray& bytes, std::uint8_t marker)
{
    // Starts after the two-byte start marker and steps over each segment by its big-endian length,
    // which counts its own two bytes but not the marker: a length of 16 at 2 moves the walk to 20.
    // It expects every position it lands on to hold 0xFF, a marker and a length, as in the
    // writer's files it is used on.
    for (qsizetype at = 2; at + 4 <= bytes.size();) {
        if (std::uint8_t(bytes[at + 1]) == marker) {
            return at;
        }
        at += 2 + (qsizetype(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]));
    }
    return -1;
}

QByteArray withAdobeTransform(QByteArray bytes, std::uint8_t transform)
{
    // Inserting at 2 places the Adobe segment directly after the start marker, ahead of any JFIF
    // segment; applied twice, the later call's segment comes first.
    return bytes.insert(2, testing::jpegAdobe(transform));
}

// `bytes` with the frame's components named `ids`, in the scan too.
QByteArray withComponentIDs(QByteArray bytes, const char (&ids)[4])
{
    // In the frame, marker 2, length 2, precision 1, height 2, width 2 and count 1 bytes put the
    // first component ID at 10, each component taking 3 bytes. In the scan, the count sits at 4
    // and each component takes 2 bytes from 5. Only three components are renamed.
    const qsizetype frame = segment(bytes, 0xC0);
    const qsizetype scan = segment(bytes, 0xDA);
    for (int component = 0; component < 3; ++component) {
        bytes[frame + 10 + 3 * component] = ids[component];
        bytes[scan + 5 + 2 * component] = ids[component];
    }
    return bytes;
}

TEST(JpegPassthrough, ReadsTheComponentsAsTheDecoderDoes)
{
    struct ReadingCase {
        const char* name;
        QByteArray file;
        RasterColorModel model;
        bool invertedCMYK;
        bool colorTransform;
    };
    QByteArray namedRGB = jpeg(JpegColors::rgb);
    ASSERT_GT(segment(namedRGB, 0xE0), 0);
    // The JFIF segment, 18 bytes with its marker and length, is removed so that only the component
    // IDs decide the colour space.
    namedRGB.remove(segment(namedRGB, 0xE0), 18);
    namedRGB = withComponentIDs(namedRGB, "RGB");
    const ReadingCase cases[] = {
        {"JFIF YCbCr", jpeg(JpegColors::rgb), RasterColorModel::rgb, false, true},
        {"progressive", jpeg(JpegColors::rgb, {}, true), RasterColorModel::rgb, false, true},
        {"gray", jpeg(JpegColors::gray), RasterColorModel::gray, false, false},
        {"Adobe CMYK", jpeg(JpegColors::cmyk), RasterColorModel::cmyk, true, false},
        {"Adobe YCCK", jpeg(JpegColors::ycck), RasterColorModel::cmyk, true, true},
        {"components named R, G, B", namedRGB, RasterColorModel::rgb, false, false},
        {"Adobe RGB without JFIF", withAdobeTransform(namedRGB, 0), RasterColorModel::rgb, false, false},
        // libjpeg keeps the last Adobe segment's transform.
        {"two Adobe segments", withAdobeTransform(withAdobeTransform(namedRGB, 0), 1), RasterColorModel::rgb, false, false},
        {"fill bytes before a marker", QByteArray("\xFF\xD8\xFF\xFF", 4) + jpeg(JpegColors::rgb).sliced(2),
         RasterColorModel::rgb, false, true},
    };
    // 0xC2 marks a progressive frame; without this check the progressive case could pass as a
    // second baseline case.
    ASSERT_GT(segment(cases[1].file, 0xC2), 0) << "the progressive file has no progressive frame";
    for (const auto& [name, file, model, invertedCMYK, colorTransform] : cases) {
        SCOPED_TRACE(name);
        // Every case must be accepted, and the decoder's model for the same bytes must match what
        // the header walk reports.
        const std::optional<JpegPassthrough> passthrough = jpegPassthrough(file);
        ASSERT_TRUE(passthrough);
        EXPECT_EQ(passthrough->model, model);
        EXPECT_EQ(passthrough->invertedCMYK, invertedCMYK);
        EXPECT_EQ(passthrough->colorTransform, colorTransform);
        EXPECT_EQ(ImageSource::fromBytes(file).raster(24).model, model);
    }
}

TEST(JpegPassthrough, RefusesWhatAReaderCouldReadOtherwise)
{
    const QByteArray baseline = jpeg(JpegColors::rgb);
    const qsizetype frame = segment(baseline, 0xC0);
    const auto withFrameType = [&](char type) {
        QByteArray bytes = baseline;
        // Byte 1 of the frame is its marker byte, so this swaps the frame type and leaves the rest
        // untouched.
        bytes[frame + 1] = type;
        return bytes;
    };
    const auto inserted = [&](qsizetype at, QByteArrayView bytes) { return QByteArray(baseline).insert(at, bytes); };
    QByteArray noHeight = baseline;
    // Frame bytes 5 and 6 hold the height; zeroing them leaves a frame libjpeg rejects.
    noHeight[frame + 5] = 0;
    noHeight[frame + 6] = 0;
    QByteArray longFrame = inserted(frame + 2 + 17, QByteArray(3, '\1'));
    // Three bytes go after the 17-byte three-component frame, and the low length byte is raised to
    // 20 to cover them.
    longFrame[frame + 3] = char(17 + 3);
    QByteArray strangerInScan = baseline;
    // Byte 9 of the scan is its third component ID, and 7 matches none of the frame's.
    strangerInScan[segment(baseline, 0xDA) + 9] = 7;
    // Without JFIF, so that libjpeg takes the Adobe segment as it is.
    const QByteArray plain = testing::writeJpeg({.width = 24, .height = 16, .samples = picture(JpegColors::rgb), .quality = 100});
    const std::pair<const char*, QByteArray> refused[] = {
        {"extended sequential", withFrameType('\xC1')},
        {"arithmetic coding", withFrameType('\xC9')},
        {"lossless", withFrameType('\xC3')},
        {"JFIF with an Adobe RGB transform", withAdobeTransform(baseline, 0)},
        {"unknown Adobe transform", withAdobeTransform(baseline, 7)},
        {"truncated header", baseline.first(frame + 6)},
        {"no frame before the scan", baseline.first(frame) + baseline.sliced(segment(baseline, 0xC4))},
        {"no JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"nothing", QByteArray()},
        // Readers that do not know a marker without a length refuse it or read a length after it.
        {"TEM hiding an Adobe segment", testing::jpegWithAdobeBehindTem(plain, 1, 0)},
        {"restart marker before the frame", inserted(frame, "\xFF\xD3")},
        {"a byte between two segments", inserted(frame, QByteArray(1, '\0'))},
        // What the walk reads, libjpeg refuses.
        {"frame without a height", noHeight},
        {"frame longer than its components", longFrame},
        {"scan naming a component the frame lacks", strangerInScan},
    };
    for (const auto& [name, file] : refused) {
        // Refusal is an empty optional, not an exception.
        EXPECT_FALSE(jpegPassthrough(file)) << name;
    }
    // The crafted file is sound: it is refused for its TEM marker, not for damage.
    EXPECT_EQ(ImageSource::fromBytes(testing::jpegWithAdobeBehindTem(plain, 1, 0)).raster(24).model, RasterColorModel::rgb);
}

// The page as poppler shows it, 0xRRGGBB at the centre of every cell of 4 × 4 page pixels: one
// picture pixel each, away from edges where readers may place a mirrored image half a pixel apart.
std::vector<std::uint32_t> shown(const fs::path& file)
{
    // load_from_file returns null when poppler cannot open the file, so the pointer is checked
    // before use.
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    if (!document) {
        throw std::runtime_error("poppler cannot open " + file.string());
    }
    const std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    // At 72 dpi one rendered pixel is one point, and the rect gives each picture pixel 4 × 4
    // points. Sampling from 2 in steps of 4 therefore hits each cell's centre: a 24 × 16 picture
    // renders as 96 × 64 pixels and yields 384 samples.
    const poppler::image image = renderer.render_page(page.get(), 72, 72);
    std::vector<std::uint32_t> pixels;
    for (int y = 2; y < image.height(); y += 4) {
        for (int x = 2; x < image.width(); x += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, image.const_data() + y * image.bytes_per_row() + x * 4, 4);
            // The argb32 word keeps alpha in its top byte; the mask leaves 0xRRGGBB.
            pixels.push_back(word & 0xFFFFFF);
        }
    }
    return pixels;
}

TEST(JpegPassthrough, EmbeddedFileShowsAsItsDecodedRaster)
{
    std::vector<std::pair<std::string, QByteArray>> files;
    // All eight EXIF orientations, including the four that swap width and height.
    for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
        files.emplace_back("orientation " + std::to_string(orientation), jpeg(JpegColors::rgb, orientation));
    }
    files.emplace_back("Adobe CMYK", jpeg(JpegColors::cmyk, 6));
    files.emplace_back("Adobe YCCK", jpeg(JpegColors::ycck));
    files.emplace_back("gray", jpeg(JpegColors::gray, 3));
    files.emplace_back("progressive", jpeg(JpegColors::rgb, {}, true));
    const QTemporaryDir folder;
    const fs::path embedded = folder.filePath(QStringLiteral("embedded.pdf")).toStdString();
    const fs::path decoded = folder.filePath(QStringLiteral("decoded.pdf")).toStdString();
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const ImageSource source = ImageSource::fromBytes(file);
        const ImageProperties& stored = source.properties();
        // Shown upright: rows turned by the decoder in one file, by the placement in the other.
        const Raster upright = source.raster(24);
        const Rect rect{0, 0, upright.width * 4.0, upright.height * 4.0};
        // layout keeps the upright raster's colour fields but takes the stored, unturned pixel
        // size, because the embedded JPEG's bytes stay in stored order and the orientation is
        // applied by placement.
        Raster layout = upright;
        layout.width = stored.pixelWidth;
        layout.height = stored.pixelHeight;
        const std::optional<JpegPassthrough> passthrough = jpegPassthrough(file);
        ASSERT_TRUE(passthrough);
        {
            PDFWriter writer(embedded, rect.width, rect.height, {}, {});
            writer.drawJpeg(layout, file, *passthrough, rect,
                            {.interpolate = false, .intent = {}, .orientation = std::uint8_t(stored.orientation)});
            writer.finish();
        }
        {
            PDFWriter writer(decoded, rect.width, rect.height, {}, {});
            writer.drawImage(upright, rect);
            writer.finish();
        }
        QPDF pdf;
        pdf.processFile(embedded.c_str());
        QPDFObjectHandle page = pdf.getAllPages().at(0);
        // The image must carry the DCT filter, showing that the JPEG bytes went in as they were
        // and not as a re-encoded raster.
        EXPECT_EQ(page.getKey("/Resources").getKey("/XObject").getKey("/Im1").getDict().getKey("/Filter").getName(),
                  "/DCTDecode");
        const std::vector<std::uint32_t> expected = shown(decoded);
        const std::vector<std::uint32_t> actual = shown(embedded);
        ASSERT_EQ(actual.size(), expected.size());
        int worst = 0;
        // Compares the three 8-bit channels of every sample, and the largest difference must be at
        // most 4.
        for (std::size_t i = 0; i < actual.size(); ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                worst = std::max(worst, std::abs(int(actual[i] >> shift & 0xFF) - int(expected[i] >> shift & 0xFF)));
            }
        }
        EXPECT_LE(worst, 4);
    }

    PDFWriter writer(embedded, 10, 10, {}, {});
    const QByteArray rgb = jpeg(JpegColors::rgb);
    Raster gray{24, 16, 8, RasterColorModel::gray, RasterAlpha::none, std::nullopt, nullptr};
    // drawJpeg refuses a layout whose colour model differs from the file's (gray against an RGB
    // file), and likewise the deep layout with 16 in place of 8.
    EXPECT_THROW(writer.drawJpeg(gray, rgb, *jpegPassthrough(rgb), {0, 0, 1, 1}), std::invalid_argument);
    Raster deep{24, 16, 16, RasterColorModel::rgb, RasterAlpha::none, std::nullopt, nullptr};
    EXPECT_THROW(writer.drawJpeg(deep, rgb, *jpegPassthrough(rgb), {0, 0, 1, 1}), std::invalid_argument);
}

} // namespace
} // namespace vaskel
