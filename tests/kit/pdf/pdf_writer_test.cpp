/*
 * Tests PDFWriter, which writes one page of content operators and images to a PDF, and
 * PDFImageStream, which feeds an image's rows to it from other threads. Each test writes a file
 * into a temporary folder and reads it back three ways: qpdf without recovery (StrictPDF), poppler
 * rendering at 72 dpi so that one point is one pixel, and the raw bytes. Helpers build Raster
 * values, lay out 16-bit samples in native or big-endian order, and inflate image streams with
 * zlib to read the PNG filter chosen for each row. Compression variants change engine, level,
 * threads, band height and mask buffering, while the decoded samples must stay the same.
 */
#include "kit/pdf/pdf_writer.h"

#include "icc_fixtures.h"
#include "image_bytes.h"
#include "kit/image/raster_builder.h"

#include <gtest/gtest.h>

#include "base/file_bytes.h"
#include "base/operation_cancelled.h"
#include "base/worker_pool.h"
#include "qstring_printer.h"
#include "scoped_default_locale.h"

#include <QTemporaryDir>

#include <clocale>
#include <cstring>
#include <functional>
#include <iostream>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <zlib.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
namespace icc = testing::icc;

using Bytes = std::vector<std::uint8_t>;

// The fields are in the Raster aggregate's order. The pixels move into a shared buffer, so copies
// of the result share their samples.
Raster raster(std::uint32_t width, std::uint32_t height, std::uint8_t bits, RasterColorModel model, RasterAlpha alpha,
              Bytes pixels, std::optional<QByteArray> profile = {})
{
    return {width, height, bits, model, alpha, std::move(profile), std::make_shared<const Bytes>(std::move(pixels))};
}

Bytes nativeBytes(const std::vector<std::uint16_t>& samples)
{
    // Copies the samples in the machine's byte order, the layout the writer is handed. bigEndian
    // builds the order the PDF must hold: on a little-endian machine 0x1234 is {0x34, 0x12} here
    // and {0x12, 0x34} there.
    Bytes bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

Bytes bigEndian(const std::vector<std::uint16_t>& samples)
{
    Bytes bytes;
    for (const std::uint16_t sample : samples) {
        bytes.push_back(std::uint8_t(sample >> 8));
        bytes.push_back(std::uint8_t(sample & 0xFF));
    }
    return bytes;
}

std::vector<std::uint16_t> randomSamples(std::size_t count)
{
    // Seeded with the count, so the same count gives the same samples on every run; each 32-bit
    // draw is cut to its low 16 bits.
    std::mt19937 random{unsigned(count)};
    std::vector<std::uint16_t> samples(count);
    for (auto& sample : samples) {
        sample = std::uint16_t(random());
    }
    return samples;
}

// Every second sample from `first` on: the split of a one-colour-plus-alpha image.
std::vector<std::uint16_t> everySecond(const std::vector<std::uint16_t>& samples, std::size_t first)
{
    std::vector<std::uint16_t> picked;
    for (std::size_t index = first; index < samples.size(); index += 2) {
        picked.push_back(samples[index]);
    }
    return picked;
}

Bytes streamData(QPDFObjectHandle stream)
{
    // qpdf_dl_all undoes every filter, both Flate and the PNG predictor, so the result is the
    // plain samples.
    const auto buffer = stream.getStreamData(qpdf_dl_all);
    return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// The PNG filter byte of every row of a Flate stream with the predictor, inflated by zlib itself,
// which checks the stream's structure and its Adler-32.
std::vector<int> filterBytes(QPDFObjectHandle stream, std::size_t rowBytes, std::uint32_t height)
{
    // The raw, still compressed data. Inflated, each row is one filter byte and then rowBytes of
    // samples, so 5 rows of 4 bytes must fill exactly 25 bytes.
    const auto raw = stream.getRawStreamData();
    Bytes rows(std::size_t(height) * (rowBytes + 1));
    uLongf size = uLongf(rows.size());
    // Requiring both Z_OK and an exactly filled buffer refuses a stream that holds too much data
    // as well as one that holds too little.
    const int result = uncompress(rows.data(), &size, raw->getBuffer(), uLong(raw->getSize()));
    EXPECT_EQ(result, Z_OK);
    EXPECT_EQ(size, rows.size());
    std::vector<int> filters;
    // After a failure no filter bytes are returned, so the callers' size checks fail instead of
    // reading zeroed rows.
    for (std::uint32_t row = 0; row < height && result == Z_OK; ++row) {
        filters.push_back(rows[row * (rowBytes + 1)]);
    }
    return filters;
}

// Every row filtered with None, Sub or Up, and the first row of every band without Up.
void expectPredictedRows(QPDFObjectHandle stream, std::size_t rowBytes, std::uint32_t height, std::uint32_t bandRows)
{
    const std::vector<int> filters = filterBytes(stream, rowBytes, height);
    ASSERT_EQ(filters.size(), height);
    // Filter types 0, 1 and 2 are None, Sub and Up. A band's top row may not use Up: with bands of
    // 7 that is rows 0, 7, 14 and so on, and a band as tall as the image leaves only row 0.
    for (std::uint32_t row = 0; row < height; ++row) {
        EXPECT_LE(filters[row], 2) << "row " << row;
        if (row % bandRows == 0) {
            EXPECT_NE(filters[row], 2) << "row " << row;
        }
    }
}

std::vector<PDFCompression> compressionVariants()
{
    // The tests read bandRows 0 as one band for the whole image; 3 threads over bands of 7 rows
    // run the compression in parallel.
    std::vector<PDFCompression> variants{{.engine = DeflateEngine::zlib, .level = 1, .threads = 3, .bandRows = 7},
                                         {.engine = DeflateEngine::zlib, .level = 6, .threads = 1, .bandRows = 0}};
    // ISA-L variants are added only when that engine is built in. Otherwise a failure is recorded,
    // but the zlib variants still run.
    if (deflateEngineAvailable(DeflateEngine::isal)) {
        variants.push_back({.engine = DeflateEngine::isal, .level = 1, .threads = 4, .bandRows = 3});
        // Soft masks beyond their first chunk wait in a file.
        variants.push_back({.engine = DeflateEngine::isal, .level = 1, .threads = 2, .bandRows = 0, .maskBytesInMemory = 1});
    } else {
        ADD_FAILURE() << "this build has no ISA-L";
    }
    return variants;
}

std::string describe(const PDFCompression& compression)
{
    return std::string(compression.engine == DeflateEngine::isal ? "ISA-L" : "zlib") + " level "
        + std::to_string(compression.level) + ", " + std::to_string(compression.threads) + " threads, bands of "
        + std::to_string(compression.bandRows) + " rows, " + std::to_string(compression.maskBytesInMemory) + " mask bytes held";
}

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The file opened as the program's first reader does: without recovery. Tests call
// expectNoWarnings() after their last look, as qpdf reads objects lazily.
class StrictPDF {
public:
    explicit StrictPDF(const fs::path& path)
    {
        pdf_.setSuppressWarnings(true);
        pdf_.setAttemptRecovery(false);
        pdf_.processFile(path.c_str());
    }

    QPDF& pdf() { return pdf_; }
    QPDFObjectHandle page()
    {
        // Every file these tests write has exactly one page.
        const auto pages = pdf_.getAllPages();
        EXPECT_EQ(pages.size(), 1u);
        return pages.at(0);
    }
    QPDFObjectHandle image(const std::string& name) { return page().getKey("/Resources").getKey("/XObject").getKey(name); }
    std::string content() { return text(streamData(page().getKey("/Contents"))); }
    void expectNoWarnings() { EXPECT_FALSE(pdf_.anyWarnings()); }

private:
    QPDF pdf_;
};

class PDFWriterTest : public ::testing::Test {
protected:
    fs::path path(const char* name) const { return fs::path(folder_.filePath(QString::fromLatin1(name)).toStdString()); }

    // A 100 × 200 page holding whatever `draw` puts on it.
    fs::path written(const std::function<void(PDFWriter&)>& draw, const char* name = "page.pdf",
                     const PDFCompression& compression = {})
    {
        // Title "t" and creator "c" are fixed, so a file written here can be compared byte for
        // byte with one written the same way elsewhere.
        PDFWriter writer(path(name), 100, 200, QStringLiteral("t"), QStringLiteral("c"), compression);
        draw(writer);
        // finish completes the file before it is read; the last test shows that without it the
        // file stays unfinished.
        writer.finish();
        return path(name);
    }

    QTemporaryDir folder_;
};

TEST_F(PDFWriterTest, BothReadersSeeOnePageWithItsInformationAndUprightPicture)
{
    const QString title = QStringLiteral("卷纸 ✓");
    const QString creator = QStringLiteral("velko print vaskel 0.8.4 · Roll Layout");
    // Four pixels across, two down: red, green, blue, white over black, grey, yellow, cyan.
    const Bytes pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128, 255, 255, 0, 0, 255, 255};
    const fs::path file = path("roll.pdf");
    {
        // A 40 × 20 page with the 4 × 2 image stretched over it, so each picture pixel covers 10 ×
        // 10 points.
        PDFWriter writer(file, 40, 20, title, creator);
        writer.drawImage(raster(4, 2, 8, RasterColorModel::rgb, RasterAlpha::none, pixels), {0, 0, 40, 20});
        writer.finish();
    }

    StrictPDF read(file);
    std::vector<double> box;
    for (QPDFObjectHandle number : read.page().getKey("/MediaBox").getArrayAsVector()) {
        box.push_back(number.getNumericValue());
    }
    EXPECT_EQ(box, (std::vector<double>{0, 0, 40, 20}));
    QPDFObjectHandle info = read.pdf().getTrailer().getKey("/Info");
    EXPECT_EQ(QString::fromStdString(info.getKey("/Title").getUTF8Value()), title);
    EXPECT_EQ(QString::fromStdString(info.getKey("/Creator").getUTF8Value()), creator);
    read.expectNoWarnings();
    // The non-ASCII title appears as a hex string in the raw bytes.
    EXPECT_TRUE(readFileBytes(file).contains("/Title <FEFF53777EB800202713>"));

    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    ASSERT_TRUE(document);
    ASSERT_FALSE(document->is_locked());
    ASSERT_EQ(document->pages(), 1);
    const std::unique_ptr<poppler::page> page(document->create_page(0));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page_rect().width(), 40);
    EXPECT_EQ(page->page_rect().height(), 20);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    // At 72 dpi one point is one pixel, so the render is 40 × 20, and image row 0 must appear at
    // the top.
    const poppler::image shown = renderer.render_page(page.get(), 72, 72);
    ASSERT_EQ(shown.width(), 40);
    ASSERT_EQ(shown.height(), 20);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The middle of each picture pixel, ten page pixels wide; 0xAARRGGBB words in the
            // machine's byte order.
            std::uint32_t word = 0;
            // Reads the centre of each 10 × 10 block, away from the block's edges.
            std::memcpy(&word, shown.const_data() + (y * 10 + 5) * shown.bytes_per_row() + (x * 10 + 5) * 4, 4);
            const std::uint8_t* expected = pixels.data() + (y * 4 + x) * 3;
            // Only the low 24 bits, the RGB, are compared; alpha is ignored.
            EXPECT_EQ(word & 0xFFFFFF, std::uint32_t(expected[0] << 16 | expected[1] << 8 | expected[2])) << x << ", " << y;
        }
    }
}

TEST_F(PDFWriterTest, FileHasThePlainShapeTheUserUnitUpdateAccepts)
{
    const fs::path file = written([](PDFWriter& writer) {
        writer.drawImage(raster(1, 1, 8, RasterColorModel::rgb, RasterAlpha::straight, {1, 2, 3, 4},
                                icc::saved(cmsCreate_sRGBProfile())),
                         {0, 0, 10, 10});
    });
    const QByteArray bytes = readFileBytes(file);
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));

    ASSERT_GE(all.size(), 15u);
    // A header line, then a comment line of four bytes that are each 128 or more.
    EXPECT_EQ(all.substr(0, 10), "%PDF-1.5\n%");
    for (const char byte : all.substr(10, 4)) {
        EXPECT_GE(std::uint8_t(byte), 128);
    }
    EXPECT_EQ(all[14], '\n');

    const std::string ending = "%%EOF\n";
    ASSERT_TRUE(all.ends_with(ending));
    const std::size_t startxref = all.rfind("\nstartxref\n");
    ASSERT_NE(startxref, std::string_view::npos);
    // The offset 11 skips the newline, "startxref" and the newline after it, to reach the offset
    // of the xref table.
    const std::size_t xref = std::stoul(std::string(all.substr(startxref + 11)));
    ASSERT_LT(xref, startxref);
    const std::string_view section = all.substr(xref);
    ASSERT_TRUE(section.starts_with("xref\n0 "));
    // The offset 7 skips "xref", its newline, "0" and a space, to read the object count. Entries
    // start after that line, each exactly 20 bytes, and entry 0 is the head of the free list.
    const std::size_t count = std::stoul(std::string(section.substr(7)));
    std::string_view entries = section.substr(section.find('\n', 7) + 1);
    EXPECT_EQ(entries.substr(0, 20), "0000000000 65535 f \n");

    // Each object starts where its entry says and ends where the next one in file order starts.
    std::set<std::size_t> starts{xref};
    std::vector<std::size_t> offsets(count);
    for (std::size_t number = 1; number < count; ++number) {
        const std::string_view entry = entries.substr(number * 20, 20);
        ASSERT_TRUE(entry.ends_with(" 00000 n \n")) << entry;
        offsets[number] = std::stoul(std::string(entry.substr(0, 10)));
        EXPECT_TRUE(all.substr(offsets[number]).starts_with(std::to_string(number) + " 0 obj\n")) << number;
        starts.insert(offsets[number]);
    }
    // The set sorts the starts and includes the xref offset, so every object, the last one too,
    // must end with endobj right before the next start, with no gap or stray bytes.
    for (auto start = starts.begin(); std::next(start) != starts.end(); ++start) {
        EXPECT_TRUE(all.substr(0, *std::next(start)).ends_with("\nendobj\n")) << "object at " << *start;
    }
    // The trailer follows the last entry exactly, with the catalogue as object 1 and the info as
    // object 4.
    const std::string trailer = "trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n"
                                + std::to_string(xref) + "\n" + ending;
    EXPECT_EQ(entries.substr(count * 20), trailer);

    // Object 3 is the page, with parent 2. Its own bytes hold no stream, so the page is a plain
    // dictionary and its content lives in a separate object.
    EXPECT_TRUE(all.substr(offsets.at(3)).starts_with("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 200] "));
    const std::size_t pageEnd = *std::next(starts.find(offsets.at(3)));
    EXPECT_EQ(all.substr(offsets.at(3), pageEnd - offsets.at(3)).find("stream"), std::string_view::npos);
    StrictPDF(file).expectNoWarnings();
}

TEST_F(PDFWriterTest, OperatorsWriteTheirContentText)
{
    struct OperatorCase {
        const char* name;
        std::function<void(PDFWriter&)> draw;
        std::string content;
    };
    const Raster pixel = raster(1, 1, 8, RasterColorModel::gray, RasterAlpha::none, {7});
    // Numbers are written with as many digits as 1/1.5 needs and never in exponent form, as the
    // translate case with 1e-7 and -1e20 shows.
    const OperatorCase cases[] = {
        {"nothing", [](PDFWriter&) {}, ""},
        {"save and restore",
         [](PDFWriter& w) {
             w.saveState();
             w.saveState();
             w.restoreState();
             w.restoreState();
         },
         "q\nq\nQ\nQ\n"},
        {"scale", [](PDFWriter& w) { w.scale(1 / 1.5, 2); }, "0.6666666666666666 0 0 2 0 0 cm\n"},
        {"translate, no exponents",
         [](PDFWriter& w) { w.translate(1e-7, -1e20); },
         "1 0 0 1 0.0000001 -100000000000000000000 cm\n"},
        {"quarter turns",
         [](PDFWriter& w) {
             // Turns are counted modulo 4, with negatives wrapping around: 4 gives the identity
             // again, -1 gives three turns and -6 gives two.
             for (const int turns : {0, 1, 2, 3, 4, -1, -6}) {
                 w.rotateQuarterTurns(turns);
             }
         },
         "1 0 0 1 0 0 cm\n0 1 -1 0 0 0 cm\n-1 0 0 -1 0 0 cm\n0 -1 1 0 0 0 cm\n1 0 0 1 0 0 cm\n0 -1 1 0 0 0 cm\n"
         "-1 0 0 -1 0 0 cm\n"},
        {"grays",
         [](PDFWriter& w) {
             w.setFillGray(1);
             w.setStrokeGray(0.45);
         },
         "1 g\n0.45 G\n"},
        {"line width and caps",
         [](PDFWriter& w) {
             w.setLineWidth(0.5);
             w.setLineCap(PDFLineCap::butt);
             w.setLineCap(PDFLineCap::round);
             w.setLineCap(PDFLineCap::projectingSquare);
         },
         "0.5 w\n0 J\n1 J\n2 J\n"},
        {"dashes",
         [](PDFWriter& w) {
             // An empty array is a solid line; {0, 2.5} is allowed because not every length is 0.
             w.setDash({6, 4}, 0);
             w.setDash({0, 2.5}, 1.25);
             w.setDash({}, 0);
         },
         "[6 4] 0 d\n[0 2.5] 1.25 d\n[] 0 d\n"},
        {"rectangles",
         [](PDFWriter& w) {
             w.fillRect({0, 0, 4320, 10800});
             w.strokeRect({-0.25, 36.5, 10, 20});
             w.clipRect({1, 2, 3, 4});
         },
         "0 0 4320 10800 re f\n-0.25 36.5 10 20 re S\n1 2 3 4 re W n\n"},
        {"images",
         [&pixel](PDFWriter& w) {
             // Each image is wrapped in q and Q, with its rectangle as the matrix: width and
             // height on the diagonal, x and y as the translation. Drawing the same raster twice
             // still makes two resources.
             w.drawImage(pixel, {36, 100, 720, 1080});
             w.drawImage(pixel, {0, 0, 1, 1});
         },
         "q 720 0 0 1080 36 100 cm /Im1 Do Q\nq 1 0 0 1 0 0 cm /Im2 Do Q\n"},
    };
    for (const auto& [name, draw, content] : cases) {
        // Each case gets its own file, named after the case.
        StrictPDF read(written(draw, name));
        EXPECT_EQ(read.content(), content) << name;
        read.expectNoWarnings();
    }
}

TEST_F(PDFWriterTest, RefusedCallsLeaveNoTrace)
{
    const fs::path file = path("refused.pdf");
    PDFWriter writer(file, 100, 200, {}, {});
    // 2 × 1 pixels of 16-bit gray need exactly 4 bytes. The variants below each differ from this
    // in one respect.
    const Raster good = raster(2, 1, 16, RasterColorModel::gray, RasterAlpha::none, {1, 2, 3, 4});
    const auto withPixels = [&good](Bytes pixels) {
        Raster image = good;
        image.pixels = std::make_shared<const Bytes>(std::move(pixels));
        return image;
    };
    const auto withBits = [&good](std::uint8_t bits) {
        Raster image = good;
        image.bitsPerComponent = bits;
        return image;
    };
    Raster nothing = good;
    nothing.pixels = nullptr;
    Raster empty = raster(0, 1, 8, RasterColorModel::gray, RasterAlpha::none, {});
    // Every call here is refused with invalid_argument, and the checks after the loop show that
    // none of them left anything in the content or the resources.
    const std::pair<const char*, std::function<void()>> invalid[] = {
        {"scale NaN", [&] { writer.scale(NAN, 1); }},
        {"translate infinity", [&] { writer.translate(0, INFINITY); }},
        {"fill gray", [&] { writer.setFillGray(NAN); }},
        {"stroke gray", [&] { writer.setStrokeGray(-INFINITY); }},
        {"line width", [&] { writer.setLineWidth(NAN); }},
        {"negative dash", [&] { writer.setDash({6, -1}, 0); }},
        {"NaN dash", [&] { writer.setDash({NAN}, 0); }},
        {"dash all 0", [&] { writer.setDash({0, 0}, 0); }},
        {"dash phase", [&] { writer.setDash({6, 4}, INFINITY); }},
        {"rectangle", [&] { writer.fillRect({0, 0, NAN, 1}); }},
        {"image rectangle", [&] { writer.drawImage(good, {0, 0, 1, INFINITY}); }},
        {"pixels short", [&] { writer.drawImage(withPixels({1, 2, 3}), {0, 0, 1, 1}); }},
        {"pixels long", [&] { writer.drawImage(withPixels({1, 2, 3, 4, 5}), {0, 0, 1, 1}); }},
        {"no pixels", [&] { writer.drawImage(nothing, {0, 0, 1, 1}); }},
        {"no width", [&] { writer.drawImage(empty, {0, 0, 1, 1}); }},
        {"4 bits", [&] { writer.drawImage(withBits(4), {0, 0, 1, 1}); }},
        {"unknown intent", [&] { writer.drawImage(good, {0, 0, 1, 1}, {false, "Colorimetric"}); }},
    };
    for (const auto& [name, call] : invalid) {
        EXPECT_THROW(call(), std::invalid_argument) << name;
    }
    // Misuse of state is a logic_error. A finish refused because a save is open leaves the writer
    // usable: after the restore it finishes, and after that any call is refused, a second finish
    // included.
    EXPECT_THROW(writer.restoreState(), std::logic_error);
    writer.saveState();
    EXPECT_THROW(writer.finish(), std::logic_error);
    writer.restoreState();
    writer.finish();
    EXPECT_THROW(writer.saveState(), std::logic_error);
    EXPECT_THROW(writer.finish(), std::logic_error);

    StrictPDF read(file);
    // Only the one balanced save and restore reached the content, and no refused image left a
    // resource.
    EXPECT_EQ(read.content(), "q\nQ\n");
    EXPECT_TRUE(read.page().getKey("/Resources").getKeys().empty());
    read.expectNoWarnings();

    // Page sides must be positive and finite. They are checked before the file is created, as the
    // absence of never.pdf shows.
    for (const double side : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        EXPECT_THROW(PDFWriter(path("never.pdf"), side, 10, {}, {}), std::invalid_argument) << side;
        EXPECT_THROW(PDFWriter(path("never.pdf"), 10, side, {}, {}), std::invalid_argument) << side;
    }
    // Level 10 is out of range for zlib, and ISA-L refuses levels 2 and 4, while level 1 is used
    // in the variants.
    EXPECT_THROW(PDFWriter(path("never.pdf"), 10, 10, {}, {}, {.engine = DeflateEngine::zlib, .level = 10}), std::invalid_argument);
    for (const int level : {2, 4}) {
        EXPECT_THROW(PDFWriter(path("never.pdf"), 10, 10, {}, {}, {.engine = DeflateEngine::isal, .level = level}),
                     std::invalid_argument) << level;
    }
    EXPECT_FALSE(fs::exists(path("never.pdf")));
}

TEST_F(PDFWriterTest, ImagesKeepTheirSamplesWithAlphaAsSoftMask)
{
    using enum RasterColorModel;
    using enum RasterAlpha;
    struct ImageCase {
        const char* name;
        Raster image;
        const char* colorSpace;
        Bytes colour;
        std::optional<Bytes> mask;
    };
    // 130 rows are more than one band of a narrow image.
    const std::vector<std::uint16_t> rgb16 = randomSamples(2 * 130 * 3);
    const std::vector<std::uint16_t> grayAlpha16 = randomSamples(1 * 130 * 2);
    // Rows of 4.4 MB, each wider than a band on its own.
    const std::vector<std::uint16_t> wideGrayAlpha16 = randomSamples(1'100'000 * 3 * 2);
    // 390 bytes counting up and wrapping past 255, so that rows differ from one another.
    Bytes gray8(3 * 130);
    std::iota(gray8.begin(), gray8.end(), 0);
    // CMYK with straight alpha keeps its colours as stored and moves the alpha values 200 and 0
    // into the mask. Premultiplied worked: 64 × 255 / 128 = 127.5 rounds to 128, 200 × 255 / 100 =
    // 510 clamps to 255, and 1 × 255 / 100 = 2.55 rounds to 3. In 16 bits, 0x4000 × 65535 / 0x8000
    // = 32767.5 rounds to 0x8000.
    const ImageCase cases[] = {
        {"8-bit gray", raster(3, 130, 8, gray, none, gray8), "/DeviceGray", gray8, {}},
        {"16-bit RGB big-endian", raster(2, 130, 16, rgb, none, nativeBytes(rgb16)), "/DeviceRGB", bigEndian(rgb16), {}},
        {"8-bit CMYK straight alpha", raster(2, 1, 8, cmyk, straight, {1, 2, 3, 4, 200, 5, 6, 7, 8, 0}), "/DeviceCMYK",
         Bytes{1, 2, 3, 4, 5, 6, 7, 8}, Bytes{200, 0}},
        {"16-bit gray straight alpha", raster(1, 130, 16, gray, straight, nativeBytes(grayAlpha16)), "/DeviceGray",
         bigEndian(everySecond(grayAlpha16, 0)), bigEndian(everySecond(grayAlpha16, 1))},
        {"16-bit gray straight alpha, rows wider than a band",
         raster(1'100'000, 3, 16, gray, straight, nativeBytes(wideGrayAlpha16)), "/DeviceGray",
         bigEndian(everySecond(wideGrayAlpha16, 0)), bigEndian(everySecond(wideGrayAlpha16, 1))},
        // Divided back and rounded, clamped where the colour exceeds its alpha, 0 where alpha is 0.
        {"8-bit RGB premultiplied",
         raster(4, 1, 8, rgb, premultiplied, {64, 128, 0, 128, 10, 20, 30, 0, 200, 50, 1, 100, 255, 0, 9, 255}),
         "/DeviceRGB", Bytes{128, 255, 0, 0, 0, 0, 255, 128, 3, 255, 0, 9}, Bytes{128, 0, 100, 255}},
        {"16-bit gray premultiplied",
         raster(3, 1, 16, gray, premultiplied, nativeBytes({0x8000, 0xFFFF, 0x4000, 0x8000, 0x1234, 0})), "/DeviceGray",
         bigEndian({0x8000, 0x8000, 0}), bigEndian({0xFFFF, 0x8000, 0})},
    };
    // Both engines, whole images in one band and in bands of a few rows on several threads.
    for (const PDFCompression& compression : compressionVariants()) {
    // Each variant writes all seven cases into one file, named Im1 to Im7 in drawing order.
    SCOPED_TRACE(describe(compression));
    const fs::path file = written([&cases](PDFWriter& writer) {
        for (const auto& imageCase : cases) {
            writer.drawImage(imageCase.image, {0, 0, 10, 10});
        }
    }, "images.pdf", compression);

    StrictPDF read(file);
    int index = 0;
    for (const auto& [name, image, colorSpace, colour, mask] : cases) {
        QPDFObjectHandle drawn = read.image("/Im" + std::to_string(++index));
        ASSERT_TRUE(drawn.isStreamOfType("/XObject", "/Image")) << name;
        QPDFObjectHandle dictionary = drawn.getDict();
        // Colour and mask share one shape. Predictor 15 lets each row pick its own PNG filter,
        // with Colors 1 for gray and the component count otherwise, and Columns equal to the
        // width.
        const auto expectShape = [&](QPDFObjectHandle entries, const std::string& space) {
            EXPECT_EQ(entries.getKey("/Width").getIntValue(), std::int64_t(image.width)) << name;
            EXPECT_EQ(entries.getKey("/Height").getIntValue(), std::int64_t(image.height)) << name;
            EXPECT_EQ(entries.getKey("/BitsPerComponent").getIntValue(), std::int64_t(image.bitsPerComponent)) << name;
            EXPECT_EQ(entries.getKey("/ColorSpace").getName(), space) << name;
            EXPECT_EQ(entries.getKey("/Filter").getName(), "/FlateDecode") << name;
            QPDFObjectHandle predictor = entries.getKey("/DecodeParms");
            EXPECT_EQ(predictor.getKey("/Predictor").getIntValue(), 15) << name;
            EXPECT_EQ(predictor.getKey("/Colors").getIntValue(), space == "/DeviceGray" ? 1 : image.colorComponentCount()) << name;
            EXPECT_EQ(predictor.getKey("/BitsPerComponent").getIntValue(), std::int64_t(image.bitsPerComponent)) << name;
            EXPECT_EQ(predictor.getKey("/Columns").getIntValue(), std::int64_t(image.width)) << name;
        };
        expectShape(dictionary, colorSpace);
        // bandRows 0 makes the whole image one band, so only its first row is barred from Up.
        const std::uint32_t bandRows = compression.bandRows == 0 ? image.height : compression.bandRows;
        // Row bytes come from the expected stream: 2 pixels × 3 samples × 2 bytes make 12 for the
        // 16-bit RGB case.
        expectPredictedRows(drawn, colour.size() / image.height, image.height, bandRows);
        EXPECT_EQ(streamData(drawn), colour) << name;
        // Only images with alpha get a soft mask.
        EXPECT_EQ(dictionary.hasKey("/SMask"), mask.has_value()) << name;
        if (mask) {
            QPDFObjectHandle softMask = dictionary.getKey("/SMask");
            ASSERT_TRUE(softMask.isStreamOfType("/XObject", "/Image")) << name;
            expectShape(softMask.getDict(), "/DeviceGray");
            expectPredictedRows(softMask, mask->size() / image.height, image.height, bandRows);
            EXPECT_EQ(streamData(softMask), *mask) << name;
        }
    }
    read.expectNoWarnings();
    }
}

TEST_F(PDFWriterTest, EachRowTakesTheFilterThatLeavesTheLeast)
{
    // Rows repeating themselves: Up leaves nothing, except at the top of a band of two rows, where a
    // ramp is best left to Sub and an irregular row as it is.
    struct FilterCase {
        const char* name;
        Bytes row;
        std::vector<int> filters;
    };
    // Bands of 2 over 5 rows put band tops at rows 0, 2 and 4. Sub turns the ramp into 100, 10,
    // 10, 10, while the irregular row stays under None. Every other row repeats the one above it
    // and takes Up.
    for (const auto& [name, row, filters] : {FilterCase{"ramp", {100, 110, 120, 130}, {1, 2, 1, 2, 1}},
                                             FilterCase{"irregular", {0, 200, 17, 90}, {0, 2, 0, 2, 0}}}) {
        Bytes pixels;
        for (int y = 0; y < 5; ++y) {
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
        const fs::path file = written([&](PDFWriter& writer) {
            writer.drawImage(raster(4, 5, 8, RasterColorModel::gray, RasterAlpha::none, pixels), {0, 0, 4, 5});
        }, name, {.engine = DeflateEngine::zlib, .bandRows = 2});
        StrictPDF read(file);
        EXPECT_EQ(filterBytes(read.image("/Im1"), 4, 5), filters) << name;
        // Whatever filters are chosen, the samples decode back to the rows as given.
        EXPECT_EQ(streamData(read.image("/Im1")), pixels) << name;
        read.expectNoWarnings();
    }
}

TEST_F(PDFWriterTest, RowsArrivingInBandsMakeTheSameImage)
{
    const std::vector<std::uint16_t> samples = randomSamples(5 * 11 * 4);
    const Raster image = raster(5, 11, 16, RasterColorModel::rgb, RasterAlpha::straight, nativeBytes(samples));
    const fs::path file = path("bands.pdf");
    {
        // Bands of 4 rows. beginImage takes only the layout, with null pixels, and the rows follow
        // later.
        PDFWriter writer(file, 100, 200, {}, {}, {.bandRows = 4});
        writer.beginImage(Raster{5, 11, 16, RasterColorModel::rgb, RasterAlpha::straight, std::nullopt, nullptr}, {0, 0, 5, 11});
        EXPECT_EQ(writer.bandRows(), 4u);
        // While an image is open, other drawing and finish are refused.
        EXPECT_THROW(writer.saveState(), std::logic_error);
        EXPECT_THROW(writer.finish(), std::logic_error);
        const std::size_t rowBytes = image.bytesPerRow();
        // Bands of any height arrive, as a decoder delivers them.
        for (const auto& [first, count] : {std::pair{0, 4}, {4, 1}, {5, 6}}) {
            writer.addImageRows(Bytes(image.pixels->begin() + first * std::ptrdiff_t(rowBytes),
                                      image.pixels->begin() + (first + count) * std::ptrdiff_t(rowBytes)));
        }
        writer.endImage();
        // The same image drawn whole becomes Im2, whose colour and mask must decode equal to those
        // of the streamed Im1.
        writer.drawImage(image, {0, 0, 5, 11});
        writer.finish();
    }
    StrictPDF read(file);
    EXPECT_EQ(streamData(read.image("/Im1")), streamData(read.image("/Im2")));
    EXPECT_EQ(streamData(read.image("/Im1").getDict().getKey("/SMask")),
              streamData(read.image("/Im2").getDict().getKey("/SMask")));
    read.expectNoWarnings();

    // Rows that do not fit leave the file unusable.
    const Raster layout{3, 2, 8, RasterColorModel::gray, RasterAlpha::none, std::nullopt, nullptr};
    // 3 × 2 pixels of 8-bit gray are 3 bytes a row and 6 in all. 4 bytes split a row, 9 bytes make
    // three rows, and a single row leaves one missing at endImage.
    const std::pair<const char*, std::function<void(PDFWriter&)>> misuses[] = {
        {"part of a row", [](PDFWriter& w) { w.addImageRows(Bytes(4)); }},
        {"too many rows", [](PDFWriter& w) { w.addImageRows(Bytes(9)); }},
        {"rows missing", [](PDFWriter& w) {
             w.addImageRows(Bytes(3));
             w.endImage();
         }},
    };
    for (const auto& [name, misuse] : misuses) {
        PDFWriter writer(path("misused.pdf"), 10, 10, {}, {});
        writer.beginImage(layout, {0, 0, 1, 1});
        EXPECT_THROW(misuse(writer), std::invalid_argument) << name;
        // After any of these misuses the writer can no longer finish.
        EXPECT_THROW(writer.finish(), std::logic_error) << name;
    }
    PDFWriter idle(path("idle.pdf"), 10, 10, {}, {});
    // Row calls without an open image are logic errors. Orientation 9 lies outside 1 to 8 and is
    // refused as an argument, and the refused beginImage leaves the idle writer able to finish.
    EXPECT_THROW(idle.addImageRows(Bytes(3)), std::logic_error);
    EXPECT_THROW(idle.endImage(), std::logic_error);
    EXPECT_THROW(idle.beginImage(layout, {0, 0, 1, 1}, {.interpolate = false, .intent = {}, .orientation = 9}), std::invalid_argument);
    idle.finish();
}

// Producers feed their images on threads of their own, the second running ahead while the first is
// written and then waiting for the writer; the file is the one rows handed over in turn make.
TEST_F(PDFWriterTest, ImagesFedOnOtherThreadsMakeTheSameFile)
{
    WorkerPool pool(2);
    // waitingBytes 1 lets a producer get only a little ahead before it waits for the writer to
    // take its rows.
    const PDFCompression compression{.workers = &pool, .bandRows = 2, .waitingBytes = 1};
    const Raster images[] = {
        raster(5, 11, 16, RasterColorModel::rgb, RasterAlpha::straight, nativeBytes(randomSamples(5 * 11 * 4))),
        raster(7, 9, 8, RasterColorModel::gray, RasterAlpha::none, Bytes(7 * 9, 40)),
    };
    // Hands over the image in bands of the stream's height, with a shorter last band: 11 rows at 2
    // a band are 2, 2, 2, 2, 2 and 1. Each buffer comes from newBand and moves into addRows with
    // the span of its filled bytes, and finish marks the end of the rows.
    const auto feed = [](PDFImageStream& stream, const Raster& image) {
        const std::size_t rowBytes = image.bytesPerRow();
        for (std::uint32_t row = 0; row < image.height; row += stream.bandRows()) {
            const std::size_t bytes = std::min(stream.bandRows(), image.height - row) * rowBytes;
            std::shared_ptr<std::uint8_t[]> band = stream.newBand();
            std::memcpy(band.get(), image.pixels->data() + row * rowBytes, bytes);
            const std::span<const std::uint8_t> rows(band.get(), bytes);
            stream.addRows(std::move(band), rows);
        }
        stream.finish();
    };
    const fs::path fed = path("fed.pdf");
    {
        // The streams are declared before the threads, so the jthreads are destroyed and joined
        // first, while the streams they feed still exist.
        std::vector<std::unique_ptr<PDFImageStream>> streams;
        std::vector<std::jthread> producers;
        // Both producers start before the writer exists, so the second can run ahead until its
        // room is used up.
        for (const Raster& image : images) {
            streams.push_back(std::make_unique<PDFImageStream>(image, nullptr, compression, pool));
            producers.emplace_back(feed, std::ref(*streams.back()), std::cref(image));
        }
        PDFWriter writer(fed, 100, 200, QStringLiteral("t"), QStringLiteral("c"), compression);
        for (const std::unique_ptr<PDFImageStream>& stream : streams) {
            writer.drawImage(*stream, {0, 0, 10, 10});
        }
        writer.finish();
    }
    // The same images drawn from memory with the same band height must give the identical file.
    const fs::path handed = written([&](PDFWriter& writer) {
        for (const Raster& image : images) {
            writer.drawImage(image, {0, 0, 10, 10});
        }
    }, "handed.pdf", {.bandRows = 2});
    EXPECT_EQ(readFileBytes(fed), readFileBytes(handed));

    // A producer waiting for the writer is let go when the image is given up, and a producer's
    // failure reaches the writer.
    PDFImageStream abandoned(images[1], nullptr, compression, pool);
    // The producer blocks once its room is full. The loop waits for that, and abandon then makes
    // the blocked feed throw OperationCancelled.
    std::jthread waiting([&] { EXPECT_THROW(feed(abandoned, images[1]), OperationCancelled); });
    while (abandoned.hasRoom()) {
        std::this_thread::yield();
    }
    abandoned.abandon();
    waiting.join();
    PDFImageStream failed(images[1], nullptr, compression, pool);
    // drawImage rethrows a failure recorded by the producer, and after that the writer refuses to
    // finish.
    failed.fail(std::make_exception_ptr(std::runtime_error("damaged")));
    PDFWriter writer(path("failed.pdf"), 100, 200, {}, {}, compression);
    EXPECT_THROW(writer.drawImage(failed, {0, 0, 1, 1}), std::runtime_error);
    EXPECT_THROW(writer.finish(), std::logic_error);
}

TEST_F(PDFWriterTest, ConvertedImagesHoldTheConversionsSamples)
{
    const QByteArray srgb = icc::srgbDisplay();
    const QByteArray cmyk = icc::cmykPrinter();
    // App-managed conversion of sRGB with straight alpha to a CMYK printer profile;
    // ColorProcessor::apply's output is the reference.
    const ColorWorkflow workflow{ColorManagementMode::appManaged, ColorRenderingIntent::relativeColorimetric, true};
    const SourceColorProfile source{srgb, QStringLiteral("source")};
    for (const std::uint8_t bits : {8, 16}) {
        const std::vector<std::uint16_t> samples = randomSamples(7 * 9 * 4);
        // For 8 bits each random sample is cut to one byte, so 7 × 9 pixels × 4 samples give 252
        // bytes. For 16 bits they are 504 bytes in native order.
        Bytes pixels = bits == 16 ? nativeBytes(samples) : Bytes(samples.begin(), samples.end());
        const Raster image = raster(7, 9, bits, RasterColorModel::rgb, RasterAlpha::straight, std::move(pixels), srgb);
        const Raster converted = ColorProcessor::apply(image, source, workflow, cmyk);
        const fs::path file = written([&](PDFWriter& writer) {
            // drawImage gets the raw image with the prepared conversion, and its stream must hold
            // exactly what apply makes of the same image.
            writer.drawImage(image, {0, 0, 7, 9}, {}, ColorProcessor::prepare(image, source, workflow, cmyk));
        }, "converted.pdf", {.bandRows = 2});

        StrictPDF read(file);
        QPDFObjectHandle drawn = read.image("/Im1");
        // The converted image is written with no soft mask, in an ICC colour space of 4
        // components.
        EXPECT_FALSE(drawn.getDict().hasKey("/SMask"));
        EXPECT_EQ(drawn.getDict().getKey("/ColorSpace").getArrayItem(1).getDict().getKey("/N").getIntValue(), 4);
        Bytes expected(converted.pixels->begin(), converted.pixels->end());
        // 16-bit converted samples are read in native order and expected in big-endian order in
        // the PDF.
        if (bits == 16) {
            std::vector<std::uint16_t> wide(expected.size() / 2);
            std::memcpy(wide.data(), expected.data(), expected.size());
            expected = bigEndian(wide);
        }
        EXPECT_EQ(streamData(drawn), expected) << int(bits);
        read.expectNoWarnings();
    }
}

TEST_F(PDFWriterTest, StoredRowsShowAsTheirOrientationSays)
{
    // Three pixels across, two down, every one a different colour.
    const Bytes pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
    // For each of the 8 orientations, RasterBuilder gives the upright pixels as the reference. The
    // writer gets the stored rows with the orientation and must show the same picture.
    for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(int(orientation));
        RasterBuilder builder(3, 2, 8, RasterColorModel::rgb, RasterAlpha::none, {3, 2, orientation});
        builder.addRow({pixels.data(), 9});
        builder.addRow({pixels.data() + 9, 9});
        const Raster upright = builder.finish();
        // The page takes the upright size at 10 points a pixel: 30 × 20 when the stored shape is
        // kept, 20 × 30 when the sides swap.
        const double width = upright.width * 10.0;
        const double height = upright.height * 10.0;
        const fs::path file = path("oriented.pdf");
        {
            PDFWriter writer(file, width, height, {}, {});
            writer.drawImage(raster(3, 2, 8, RasterColorModel::rgb, RasterAlpha::none, pixels), {0, 0, width, height},
                             {.interpolate = false, .intent = {}, .orientation = orientation});
            writer.finish();
        }
        const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
        ASSERT_TRUE(document);
        const std::unique_ptr<poppler::page> page(document->create_page(0));
        poppler::page_renderer renderer;
        renderer.set_image_format(poppler::image::format_argb32);
        const poppler::image shown = renderer.render_page(page.get(), 72, 72);
        for (std::uint32_t y = 0; y < upright.height; ++y) {
            for (std::uint32_t x = 0; x < upright.width; ++x) {
                std::uint32_t word = 0;
                // The centre of each 10 × 10 block, compared as RGB.
                std::memcpy(&word, shown.const_data() + (y * 10 + 5) * std::size_t(shown.bytes_per_row()) + (x * 10 + 5) * 4, 4);
                const std::uint8_t* expected = upright.pixels->data() + (y * upright.width + x) * 3;
                EXPECT_EQ(word & 0xFFFFFF, std::uint32_t(expected[0] << 16 | expected[1] << 8 | expected[2])) << x << ", " << y;
            }
        }
    }
}

TEST_F(PDFWriterTest, EachDistinctProfileIsWrittenOnce)
{
    const QByteArray srgb = icc::saved(cmsCreate_sRGBProfile());
    // Equal bytes in a separate buffer: the writer compares content, not identity.
    const QByteArray srgbAgain(srgb.constData(), srgb.size());
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const QByteArray gray = icc::saved(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    // The curve is freed once the gray profile has been built and saved from it.
    cmsFreeToneCurve(gamma);
    const fs::path file = written([&](PDFWriter& writer) {
        // The first two images carry equal profile bytes although they differ in bits and alpha;
        // the third carries a gray profile.
        writer.drawImage(raster(1, 1, 8, RasterColorModel::rgb, RasterAlpha::none, {1, 2, 3}, srgb), {0, 0, 1, 1});
        writer.drawImage(raster(1, 1, 16, RasterColorModel::rgb, RasterAlpha::straight, {1, 2, 3, 4, 5, 6, 7, 8}, srgbAgain),
                         {0, 0, 1, 1});
        writer.drawImage(raster(1, 1, 8, RasterColorModel::gray, RasterAlpha::none, {9}, gray), {0, 0, 1, 1});
    });

    StrictPDF read(file);
    const auto profileOf = [&read](const char* image) {
        QPDFObjectHandle space = read.image(image).getDict().getKey("/ColorSpace");
        EXPECT_EQ(space.getArrayNItems(), 2);
        EXPECT_EQ(space.getArrayItem(0).getName(), "/ICCBased");
        return space.getArrayItem(1);
    };
    QPDFObjectHandle first = profileOf("/Im1");
    QPDFObjectHandle second = profileOf("/Im2");
    QPDFObjectHandle third = profileOf("/Im3");
    // Equal profile bytes share one stream object, and different bytes get a stream of their own.
    EXPECT_EQ(first.getObjGen(), second.getObjGen());
    EXPECT_NE(first.getObjGen(), third.getObjGen());
    // Each profile stream carries N for its component count, the matching device space as
    // Alternate, and Flate compression. Decoded, it holds the profile bytes unchanged.
    EXPECT_EQ(first.getDict().getKey("/N").getIntValue(), 3);
    EXPECT_EQ(first.getDict().getKey("/Alternate").getName(), "/DeviceRGB");
    EXPECT_EQ(first.getDict().getKey("/Filter").getName(), "/FlateDecode");
    EXPECT_EQ(text(streamData(first)), srgb.toStdString());
    EXPECT_EQ(third.getDict().getKey("/N").getIntValue(), 1);
    EXPECT_EQ(third.getDict().getKey("/Alternate").getName(), "/DeviceGray");
    EXPECT_EQ(text(streamData(third)), gray.toStdString());

    int profileStreams = 0;
    for (QPDFObjectHandle object : read.pdf().getAllObjects()) {
        // Counts every stream with an N key: exactly the two profiles, so no profile is written
        // twice.
        profileStreams += object.isStream() && object.getDict().hasKey("/N");
    }
    EXPECT_EQ(profileStreams, 2);
    read.expectNoWarnings();
}

TEST_F(PDFWriterTest, IntentAndInterpolationOnlyWhenAsked)
{
    struct OptionsCase {
        PDFImageOptions options;
        bool interpolate;
        const char* intent;
    };
    // Options are {interpolate, intent}. An intent is given without a slash and written as a name.
    const OptionsCase cases[] = {
        {{}, false, nullptr},
        {{true, {}}, true, nullptr},
        {{false, "Perceptual"}, false, "/Perceptual"},
        {{true, "AbsoluteColorimetric"}, true, "/AbsoluteColorimetric"},
    };
    const Raster withAlpha = raster(1, 1, 8, RasterColorModel::gray, RasterAlpha::straight, {1, 2});
    const fs::path file = written([&](PDFWriter& writer) {
        for (const auto& optionsCase : cases) {
            writer.drawImage(withAlpha, {0, 0, 1, 1}, optionsCase.options);
        }
    });

    StrictPDF read(file);
    int index = 0;
    for (const auto& [options, interpolate, intent] : cases) {
        QPDFObjectHandle image = read.image("/Im" + std::to_string(++index)).getDict();
        QPDFObjectHandle mask = image.getKey("/SMask").getDict();
        for (QPDFObjectHandle dictionary : {image, mask}) {
            // Interpolate appears only when asked, and then on both the image and its soft mask.
            EXPECT_EQ(dictionary.hasKey("/Interpolate"), interpolate) << index;
            if (interpolate) {
                EXPECT_TRUE(dictionary.getKey("/Interpolate").getBoolValue()) << index;
            }
        }
        EXPECT_EQ(image.hasKey("/Intent"), intent != nullptr) << index;
        if (intent) {
            EXPECT_EQ(image.getKey("/Intent").getName(), intent) << index;
        }
        // The rendering intent is never put on the soft mask.
        EXPECT_FALSE(mask.hasKey("/Intent")) << index;
    }
    read.expectNoWarnings();
}

TEST_F(PDFWriterTest, NumbersIgnoreTheUsersDecimalComma)
{
    // Qt's default locale, and the C library's numeric locale where it is installed, are both
    // German, which writes decimals with a comma.
    const ScopedDefaultLocale german("de_DE");
    // setlocale's result points to storage that a later call may overwrite, so it is copied before
    // the locale changes.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool cLibraryGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const fs::path file = path("komma.pdf");
    {
        PDFWriter writer(file, 595.5, 842.25, {}, {});
        writer.setLineWidth(0.5);
        writer.finish();
    }
    // The C locale is restored right after writing; the Qt one stays German until german goes out
    // of scope.
    std::setlocale(LC_NUMERIC, previous.c_str());

    const QByteArray bytes = readFileBytes(file);
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 595.5 842.25]"));
    EXPECT_TRUE(bytes.contains("0.5 w\n"));
    EXPECT_FALSE(bytes.contains("0,5"));
    // Without the German C locale only the Qt side was tested, and a note says so rather than
    // failing.
    if (!cLibraryGerman) {
        std::cout << "[   NOTE   ] de_DE.UTF-8 is not installed; only the Qt default locale was German\n";
    }
}

// A JPEG's bytes go in untouched, and the checksum returned is that of the very bytes copied,
// however the copy falls across refills of the writer's buffer.
TEST_F(PDFWriterTest, JpegIsCopiedAsItIsWithTheChecksumOfTheBytesCopied)
{
    // Over three of the writer's buffers, the first begun by an earlier image.
    const QByteArray jpeg = testing::patternBytes(3 * (1 << 20) + 5);
    std::uint32_t checksum = 0;
    const fs::path file = written([&](PDFWriter& writer) {
        // A 1 × 1 image comes first, so the writer's buffer is already partly filled when the
        // JPEG's copy begins.
        writer.drawImage(raster(1, 1, 8, RasterColorModel::gray, RasterAlpha::none, {0}), {0, 0, 1, 1});
        // The raster gives only the JPEG's size and colour model, with no pixels; drawJpeg returns
        // the CRC-32 of what it copied.
        checksum = writer.drawJpeg(raster(7, 5, 8, RasterColorModel::rgb, RasterAlpha::none, {}), jpeg, JpegPassthrough{},
                                   {0, 0, 1, 1});
    });
    EXPECT_EQ(checksum, testing::crc32(jpeg));
    StrictPDF read(file);
    // The JPEG is the second image, and its raw stream, not decoded, must equal the input bytes.
    const auto raw = read.image("/Im2").getRawStreamData();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())), jpeg);
    read.expectNoWarnings();
}

TEST_F(PDFWriterTest, FileErrorsNameThePath)
{
    const fs::path missing = path("no such folder") / "roll.pdf";
    // A missing parent folder makes the constructor throw, naming the path with the no-such-file
    // code.
    try {
        PDFWriter writer(missing, 10, 10, {}, {});
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), missing);
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }

    // The device takes the file open and refuses every byte written to it.
    const fs::path full = "/dev/full";
    // Only where the device exists: opening /dev/full succeeds, the no-space failure shows at
    // finish, and the writer then refuses further calls.
    if (fs::exists(full)) {
        PDFWriter writer(full, 10, 10, {}, {});
        try {
            writer.finish();
            ADD_FAILURE() << "no error";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), full);
            EXPECT_EQ(error.code(), std::errc::no_space_on_device);
        }
        EXPECT_THROW(writer.saveState(), std::logic_error);
    }

    // Without finish() the file stays incomplete for the caller to remove.
    const fs::path abandoned = path("abandoned.pdf");
    // A temporary writer destroyed without finish leaves a file that exists but has no end-of-file
    // marker.
    PDFWriter(abandoned, 10, 10, {}, {}).drawImage(
        raster(1, 1, 8, RasterColorModel::gray, RasterAlpha::none, {0}), {0, 0, 1, 1});
    ASSERT_TRUE(fs::exists(abandoned));
    EXPECT_FALSE(readFileBytes(abandoned).contains("%%EOF"));
}

} // namespace
} // namespace vaskel
