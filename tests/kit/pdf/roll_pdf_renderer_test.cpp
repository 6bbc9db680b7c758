/*
 * Exercises the roll PDF renderer end to end. Each test writes image files into a temporary folder
 * and places them on a RollLayout. It renders through RollPDFRenderer::detail::render, or through
 * the public render where the destination itself is under test, then reads the PDF back through
 * StrictPDF, a page rasterizer or the returned audits. StageHooks let a test act at fixed points
 * of an export (after preflight, while the writer reads an artwork, after each band, after close)
 * to change a source, stop or throw, and they carry the compression settings. Many tests seed the
 * destination with earlier bytes and check that a refused or interrupted export leaves them intact
 * and leaves no hidden staged file.
 */
#include "kit/pdf/roll_pdf_renderer.h"

#include "base/operation_cancelled.h"
#include "base/worker_pool.h"
#include "kit/color/color_processor.h"
#include "kit/image/image_source.h"
#include "kit/pdf/file_stamp.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "icc_fixtures.h"
#include "image_bytes.h"
#include "image_writers.h"
#include "qstring_printer.h"
#include "rendered_pdf.h"
#include "test_files.h"
#include "thrown_message.h"
#include "tiff_heif_writers.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using RollPDFRenderer::detail::StageHooks;

// The two workflows the tests switch between: the printer driver handles colour with a
// relative-colorimetric intent, or the app converts to an output profile with a perceptual intent;
// the third field is false for one and true for the other.
const ColorWorkflow driverManaged{ColorManagementMode::driverManaged, ColorRenderingIntent::relativeColorimetric, false};
const ColorWorkflow appManaged{ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, true};

// Colours in 8-bit range held as 16-bit vectors, so they can feed both the image writers and the
// near() comparisons.
const std::vector<std::uint16_t> red{255, 0, 0};
const std::vector<std::uint16_t> green{0, 255, 0};
const std::vector<std::uint16_t> blue{0, 0, 255};
const std::vector<std::uint16_t> yellow{255, 255, 0};

// 20 × 30 pixels, a different colour in each quadrant: a picture whose every turn looks different.
QByteArray quadrantPng()
{
    // The four colours fill the top-left, top-right, bottom-left and bottom-right quadrants in
    // that order, as the unturned case of the quarter-turn test reads them back.
    return testing::writePng({.width = 20, .height = 30, .samples = testing::quadrants(20, 30, {red, green, blue, yellow})});
}

QByteArray solidPng(std::uint32_t width, std::uint32_t height)
{
    // One colour over every pixel, for tests that care about size or placement but not content.
    return testing::writePng({.width = width, .height = height, .samples = testing::solid({200, 120, 40})});
}

QByteArray taggedTiff(std::uint32_t width, std::uint32_t height, std::uint16_t photometric, std::uint16_t bits, const QByteArray& profile)
{
    testing::TiffFixture fixture{.width = width, .height = height, .photometric = photometric, .bitsPerSample = bits};
    // Every sample gets the same value, 40000 at 16 bits or 150 otherwise, over width × height ×
    // samples-per-pixel entries; e.g. 30 × 20 RGB gives 1800 samples.
    fixture.samples.assign(std::size_t(width) * height * fixture.samplesPerPixel(), bits == 16 ? 40000 : 150);
    fixture.iccProfile = profile;
    return testing::writeTiff(fixture);
}

// Printed `widthInches` wide with its trim frame at (x, y); the originals keep the pixels' aspect.
RollArtwork placed(const char* title, const FileURL& source, std::int64_t pixelWidth, std::int64_t pixelHeight,
                   double widthInches, double x = 0, double y = 0, std::int64_t turns = 0)
{
    // Original size is the pixel size divided by 100, e.g. 20 × 30 pixels gives 0.2 × 0.3 inches;
    // only the printed width is chosen, and the frame's origin and quarter turns pass through
    // unchanged.
    return RollArtwork::make(QUuid::createUuid(), source, QString::fromUtf8(title), pixelWidth, pixelHeight,
                             double(pixelWidth) / 100, double(pixelHeight) / 100, widthInches, x, y, turns);
}

// Wraps the artworks in a layout of the given roll width (60 inches unless stated); the layout's
// length comes from the artworks, not from here.
RollLayout roll(std::vector<RollArtwork> items, double widthInches = 60)
{
    RollLayout layout;
    layout.items = std::move(items);
    layout.widthInches = widthInches;
    return layout;
}

// Each colour channel within `tolerance` of the expected one.
::testing::AssertionResult near(const std::array<int, 3>& pixel, const std::vector<std::uint16_t>& expected, int tolerance = 60)
{
    // Checks the three colour channels only; the first channel out of tolerance ends the loop with
    // a failure that prints both the seen and the expected colours.
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(pixel[i] - int(expected[i])) > tolerance) {
            return ::testing::AssertionFailure() << "pixel " << pixel[0] << "," << pixel[1] << "," << pixel[2] << " expected "
                                                 << expected[0] << "," << expected[1] << "," << expected[2];
        }
    }
    return ::testing::AssertionSuccess();
}

// Each test gets a fresh temporary folder that holds its sources and the destination, so hidden
// staged files can be found beside the PDF.
class RollPDFRendererTest : public ::testing::Test {
protected:
    // The folder as a filesystem path, which the directory scan and the path arithmetic below
    // need.
    fs::path folder() const { return folder_.path().toStdString(); }
    FileURL save(const char* name, const QByteArray& bytes) const
    {
        // Writes the fixture bytes into the test folder and hands back a file URL to them.
        return url(testing::saveFixture(folder_, QString::fromUtf8(name), bytes));
    }
    // Dereferences the optional URL directly, so it relies on every path passed here converting.
    static FileURL url(const fs::path& path) { return *FileURL::fromPath(path); }
    // The destination sits in the same folder as the sources, which is where stagedFiles() looks.
    fs::path destination() const { return folder() / "roll.pdf"; }

    std::vector<RollSourceAudit> render(const RollLayout& layout, const ColorWorkflow& workflow = driverManaged,
                                        const std::optional<QByteArray>& outputICC = std::nullopt, const StageHooks& hooks = {}) const
    {
        // Every test render uses the same title; the page-size test reads it back from the PDF's
        // info dictionary.
        return RollPDFRenderer::detail::render(layout, QStringLiteral("Spring canvas"), url(destination()), workflow, outputICC, hooks);
    }

    // Hidden files the renderer left in the destination's folder.
    std::vector<std::string> stagedFiles() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder())) {
            // Only names with this prefix count, so the sources, the destination and other files
            // in the folder are ignored.
            if (entry.path().filename().string().starts_with(".tolve-roll-")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Declared before the folder, so it is built first; it keeps the thrown messages compared
    // below in English whatever the machine's language.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
};

TEST_F(RollPDFRendererTest, PageMeasuresTheRollAndLongRollsCarryAUserUnit)
{
    // Each case pairs a roll length with the user unit the page should carry; a unit of 1 stands
    // for no UserUnit entry.
    struct LengthCase {
        double lengthInches;
        double userUnit;
    };
    // Page length at user unit 1 is 150 × 72 = 10800 and 200 × 72 = 14400 points; at 300 inches it
    // would be 21600, and with unit 1.5 the box reads 21600 / 1.5 = 14400.
    for (const auto [lengthInches, userUnit] : {LengthCase{150, 1}, {200, 1}, {300, 1.5}}) {
        SCOPED_TRACE(lengthInches);
        // 10 pixels wide, printed 50 inches wide: the artwork plus its border spans the roll's length.
        const auto pixelHeight = std::int64_t(lengthInches - 5) / 5;
        const RollLayout layout = roll({placed("long", save("long.png", solidPng(10, std::uint32_t(pixelHeight))), 10, pixelHeight, 50)});
        // Asserted so a wrong border assumption fails here, before the render's results are
        // judged.
        ASSERT_NEAR(layout.lengthInches(), lengthInches, 1e-9);

        const std::vector<RollSourceAudit> audits = render(layout);

        EXPECT_EQ(audits.size(), 1u);
        // Both sides are divided by the user unit, so with 60 inches and unit 1.5 the width is
        // 4320 / 1.5 = 2880.
        const double width = 60 * 72 / userUnit;
        const double length = lengthInches * 72 / userUnit;
        testing::StrictPDF pdf(destination());
        ASSERT_EQ(pdf.pageCount(), 1u);
        const QPDFObjectHandle::Rectangle box = pdf.mediaBox();
        EXPECT_NEAR(box.llx, 0, 1e-9);
        EXPECT_NEAR(box.lly, 0, 1e-9);
        EXPECT_NEAR(box.urx, width, 1e-6);
        EXPECT_NEAR(box.ury, length, 1e-6);
        // A unit appears only when the length needs it; at 1 the key must be absent, not merely
        // equal to 1.
        if (userUnit > 1) {
            ASSERT_TRUE(pdf.userUnit().has_value());
            EXPECT_NEAR(*pdf.userUnit(), userUnit, 1e-9);
        } else {
            EXPECT_FALSE(pdf.userUnit().has_value());
        }
        EXPECT_EQ(pdf.info("/Title"), "Spring canvas");
        EXPECT_EQ(pdf.info("/Creator"), "velko print vaskel 0.8.4 · Roll Layout");
        EXPECT_FALSE(pdf.anyWarnings());

        // A second reader measures the page, so the sizes must come out the same whether or not it
        // applies the UserUnit the PDF carries.
        const std::vector<std::array<double, 2>> popplerSizes = testing::popplerPageSizes(destination());
        ASSERT_EQ(popplerSizes.size(), 1u);
        EXPECT_NEAR(popplerSizes[0][0], width, 0.01);
        EXPECT_NEAR(popplerSizes[0][1], length, 0.01);
        // Even a successful render must leave no staged file behind.
        EXPECT_TRUE(stagedFiles().empty());
    }
}

TEST_F(RollPDFRendererTest, QuarterTurnsTurnThePictureClockwiseAboutItsCentre)
{
    // One case per quarter turn from 0 to 3; each lists where the four source colours must land.
    struct TurnCase {
        std::int64_t turns;
        // The colours seen at the artwork's top left, top right, bottom left and bottom right.
        std::array<std::vector<std::uint16_t>, 4> corners;
    };
    const FileURL source = save("quadrants.png", quadrantPng());
    constexpr int dpi = 20;
    // Clockwise turns move top left to top right: at one turn the blue that was bottom left is now
    // top left, and red moves to top right.
    for (const auto& [turns, corners] : {TurnCase{0, {red, green, blue, yellow}}, TurnCase{1, {blue, red, yellow, green}},
                                         TurnCase{2, {yellow, blue, green, red}}, TurnCase{3, {green, yellow, red, blue}}}) {
        SCOPED_TRACE(turns);
        // On the page the artwork is 4 × 6 inches upright and 6 × 4 inches turned.
        const double width = turns % 2 == 0 ? 4 : 6;
        const double height = 24 / width;
        render(roll({placed("turned", source, 20, 30, width, 0, 0, turns)}, 20));

        const testing::RenderedPage page = testing::renderFirstPage(destination(), dpi);
        // The page is the 20-inch roll wide, 400 pixels at 20 dpi, and as long as the artwork plus
        // 5 inches of border, e.g. (6 + 5) × 20 = 220 pixels upright.
        ASSERT_EQ(page.width, 20 * dpi);
        ASSERT_EQ(page.height, int((height + 5) * dpi));
        // Each probe sits at a quarter or three quarters across the artwork, offset by the
        // 2.5-inch border: upright, left = 2.5 + 1 = 3.5 and right = 2.5 + 3 = 5.5 inches.
        const double left = 2.5 + width / 4, right = 2.5 + width * 3 / 4;
        const double top = 2.5 + height / 4, bottom = 2.5 + height * 3 / 4;
        EXPECT_TRUE(near(page.at(left, top, dpi), corners[0]));
        EXPECT_TRUE(near(page.at(right, top, dpi), corners[1]));
        EXPECT_TRUE(near(page.at(left, bottom, dpi), corners[2]));
        EXPECT_TRUE(near(page.at(right, bottom, dpi), corners[3]));
        // Both probes lie in the top border, 1.25 inches down, one near the corner and one midway
        // across, and must stay white within 2 levels.
        EXPECT_TRUE(near(page.at(1.25, 1.25, dpi), {255, 255, 255}, 2));
        EXPECT_TRUE(near(page.at(10, 1.25, dpi), {255, 255, 255}, 2));
    }
}

TEST_F(RollPDFRendererTest, JpegArtworksGoInAsTheyAreTurnedAsTheirFileSays)
{
    // Stored 30 × 20, shown 20 × 30 (EXIF orientation 6: the stored top row becomes the right column).
    testing::JpegImage image{.width = 30, .height = 20, .samples = testing::quadrants(30, 20, {red, green, blue, yellow}),
                             .quality = 100};
    // The file itself is stored 30 × 20; only the EXIF orientation tag makes it 20 × 30, which the
    // layout is told.
    image.exif = testing::ExifBlock{.orientation = 6};
    const QByteArray jpeg = testing::writeJpeg(image);
    // Printed 4 inches wide on a 20-inch roll, so the artwork spans 2.5 to 6.5 inches across and
    // 2.5 to 8.5 down.
    const std::vector<RollSourceAudit> audits = render(roll({placed("turned", save("turned.jpg", jpeg), 20, 30, 4)}, 20));

    EXPECT_EQ(audits.at(0).pixelWidth, 20);
    EXPECT_EQ(audits.at(0).pixelHeight, 30);
    EXPECT_EQ(audits.at(0).renderedBitsPerComponent, 8);
    testing::StrictPDF pdf(destination());
    // Only one artwork is placed, so the first image in the PDF is the photo.
    QPDFObjectHandle drawn = pdf.images().begin()->second;
    EXPECT_EQ(drawn.getDict().getKey("/Filter").getName(), "/DCTDecode");
    const auto raw = drawn.getRawStreamData();
    // The stream must hold the JPEG file byte for byte, so the orientation has to be applied when
    // drawing rather than by re-encoding.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())), jpeg);

    constexpr int dpi = 20;
    const testing::RenderedPage page = testing::renderFirstPage(destination(), dpi);
    // Shown turned: blue and red across the top, yellow and green across the bottom.
    EXPECT_TRUE(near(page.at(2.5 + 1, 2.5 + 1.5, dpi), blue));
    EXPECT_TRUE(near(page.at(2.5 + 3, 2.5 + 1.5, dpi), red));
    EXPECT_TRUE(near(page.at(2.5 + 1, 2.5 + 4.5, dpi), yellow));
    EXPECT_TRUE(near(page.at(2.5 + 3, 2.5 + 4.5, dpi), green));
}

TEST_F(RollPDFRendererTest, TrimLinesAreDashedGreyStrokesOnTopOfEveryArtwork)
{
    const FileURL source = save("quadrants.png", quadrantPng());
    // Two trim frames of 15 × 20 inches side by side: the roll is 20 inches (1440 points) long.
    render(roll({placed("left", source, 20, 30, 10), placed("right", source, 20, 30, 10, 15)}));

    const std::vector<testing::ContentOperator> operators = testing::StrictPDF(destination()).operators();
    // After the loop these hold the index of the last image draw and of the last dash-pattern
    // operator in the content stream.
    std::size_t lastImage = 0;
    std::size_t dash = 0;
    for (std::size_t i = 0; i < operators.size(); ++i) {
        lastImage = operators[i].name == "Do" ? i : lastImage;
        dash = operators[i].name == "d" ? i : dash;
    }
    // The dash pattern must come after every image draw, so the trim lines are painted over the
    // artworks.
    ASSERT_GT(dash, lastImage);
    const auto& pattern = operators[dash];
    ASSERT_EQ(pattern.operands.size(), 2u);
    std::vector<QPDFObjectHandle> lengths = QPDFObjectHandle(pattern.operands[0]).getArrayAsVector();
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_EQ(lengths[0].getNumericValue(), 6);
    EXPECT_EQ(lengths[1].getNumericValue(), 4);
    // The second operand of the dash operator is the phase, which must be zero.
    EXPECT_EQ(pattern.number(1), 0);

    // The stroke settings between the last image and the dash pattern.
    std::map<std::string, double> settings;
    // Only single-operand operators between the last image and the dash are collected, which picks
    // up the stroke grey, width and line cap.
    for (std::size_t i = lastImage + 1; i < dash; ++i) {
        if (operators[i].operands.size() == 1) {
            settings[operators[i].name] = operators[i].number(0);
        }
    }
    EXPECT_EQ(settings["G"], 0.45);
    EXPECT_EQ(settings["w"], 0.5);
    // map::operator[] would invent a zero for a missing key, so the cap's presence is checked
    // apart from its value.
    EXPECT_EQ(settings.count("J"), 1u);
    EXPECT_EQ(settings["J"], 0);

    std::vector<std::array<double, 4>> strokes;
    // Collects each rectangle that is stroked directly after it is drawn, after the dash pattern
    // is set.
    for (std::size_t i = dash + 1; i + 1 < operators.size(); ++i) {
        if (operators[i].name == "re" && operators[i + 1].name == "S") {
            strokes.push_back({operators[i].number(0), operators[i].number(1), operators[i].number(2), operators[i].number(3)});
        }
    }
    // Each frame is 15 × 20 inches, the 10 × 15-inch artwork with 2.5 inches of border on each
    // side, so 1080 × 1440 points; the second starts at 15 inches, 1080 points across.
    const std::vector<std::array<double, 4>> frames{{0, 0, 1080, 1440}, {1080, 0, 1080, 1440}};
    EXPECT_EQ(strokes, frames);
}

TEST_F(RollPDFRendererTest, SourceChangedDuringTheExportKeepsTheEarlierFileAndLeavesNoHiddenFile)
{
    // Three points at which the second source changes, combined with two ways of changing it; each
    // case carries the message that must be thrown.
    enum class Stage { afterPreflight, whileReading, afterClose };
    enum class Change { touched, replacedByCopy };
    struct StageCase {
        Stage stage;
        Change change;
        const char* message;
    };
    const RollLayout layout = roll({placed("A", save("a.png", quadrantPng()), 20, 30, 10),
                                    placed("B", save("b.png", quadrantPng()), 20, 30, 10, 15)});
    // Only the second artwork, B, is changed, so each message has to name B.
    const fs::path changing = layout.items[1].sourceURL.path();
    const std::string earlier = "%PDF-1.4 an earlier export";
    for (const auto& [stage, change, message] :
         {StageCase{Stage::afterPreflight, Change::touched, "Artwork changed after preflight: B. Import it again."},
          StageCase{Stage::afterPreflight, Change::replacedByCopy, "Artwork changed after preflight: B. Import it again."},
          StageCase{Stage::whileReading, Change::touched, "Artwork changed while being read: B. Import it again."},
          StageCase{Stage::afterClose, Change::touched,
                    "Artwork changed during roll export: B. The previous export was not replaced. Import the artwork again."}}) {
        SCOPED_TRACE(message);
        // Restores the earlier bytes before each case, so a case that wrongly replaced the file
        // would be caught in the next check.
        std::ofstream(destination(), std::ios::binary | std::ios::trunc) << earlier;
        // The init-capture gives the lambda its own copy of the structured binding.
        const auto changeSource = [&, change = change] {
            if (change == Change::touched) {
                // Moves the modification time forward by two seconds without touching the
                // contents.
                fs::last_write_time(changing, fs::last_write_time(changing) + std::chrono::seconds(2));
                return;
            }
            // Same size and time, another file: what cp -p or rsync leave behind.
            const fs::path copy = folder() / "copy.png";
            fs::copy_file(changing, copy);
            fs::last_write_time(copy, fs::last_write_time(changing));
            // Rename replaces the source path in one step, so there is no moment with the source
            // missing.
            fs::rename(copy, changing);
        };
        StageHooks hooks;
        if (stage == Stage::afterPreflight) {
            hooks.afterPreflight = changeSource;
        } else if (stage == Stage::whileReading) {
            hooks.whileReading = [&](std::size_t index) {
                if (index == 1) {
                    changeSource();
                }
            };
        } else {
            hooks.afterClose = changeSource;
        }

        // The hook chosen for the case fires during the render, so the failure comes from the
        // renderer's own checks, not from the test.
        EXPECT_EQ(thrownMessage<VaskelError>([&] { render(layout, driverManaged, std::nullopt, hooks); }), message);
        // In every case, even a failure found after the PDF is closed, the earlier export must
        // stay as it was.
        EXPECT_EQ(fileBytes(destination()), earlier);
        EXPECT_TRUE(stagedFiles().empty());
    }
}

// A JPEG goes into the PDF as its preflight decoded it, without a second decode: rewritten in place
// behind its stamp's back (same file, size and time), it is another file, whether it still
// decodes or not; written again with the same bytes, it is the same. That holds whether the
// rewrite comes before its draw or once its draw is done and the writer, busy with the artwork
// before it, has yet to copy it.
TEST_F(RollPDFRendererTest, JpegRewrittenInPlaceAfterThePreflightIsRefusedAsChanged)
{
    const QByteArray jpeg =
        testing::writeJpeg({.width = 30, .height = 20, .samples = testing::quadrants(30, 20, {red, green, blue, yellow}), .quality = 90});
    // Positions of the two markers this test edits near; both must be found for the edits below to
    // land inside the file.
    const qsizetype quantization = jpeg.indexOf("\xFF\xDB");
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    ASSERT_TRUE(quantization > 0 && scan > 0);
    // Another step for the first table's DC coefficients: the file decodes, to other colours.
    QByteArray otherColours = jpeg;
    // Writes 51 if the byte was 50 and 50 otherwise, so the byte always changes while the file
    // keeps its length.
    otherColours[quantization + 5] = char(std::uint8_t(jpeg[quantization + 5]) == 50 ? 51 : 50);
    // A restart marker amid the coded data of a file without restart intervals.
    QByteArray damaged = jpeg;
    // A two-byte marker replaces two bytes at the midpoint between the scan and the end of the
    // file, so the size stays the same.
    damaged.replace((scan + jpeg.size()) / 2, 2, "\xFF\xD3");
    enum class Stage { afterPreflight, beforeTheCopy };
    struct RewriteCase {
        const char* name;
        QByteArray bytes;
        bool refused;
    };
    const std::string earlier = "%PDF-1.4 an earlier export";
    // Large enough to keep the writer busy while the photo's draw is done.
    const FileURL before = save("before.png", solidPng(600, 400));
    for (const Stage stage : {Stage::afterPreflight, Stage::beforeTheCopy}) {
        for (const auto& [name, bytes, refused] :
             {RewriteCase{"same bytes", jpeg, false}, {"other colours", otherColours, true}, {"damaged", damaged, true}}) {
            SCOPED_TRACE(std::string(name) + (stage == Stage::afterPreflight ? " after the preflight" : " before the copy"));
            std::ofstream(destination(), std::ios::binary | std::ios::trunc) << earlier;
            const FileURL source = save("photo.jpg", jpeg);
            // Binds the structured binding by reference through an init-capture.
            const auto rewrite = [&, &bytes = bytes] {
                const FileStamp stamp = FileStamp::read(source);
                const fs::file_time_type modified = fs::last_write_time(source.path());
                // Opening for both input and output writes over the bytes without truncating;
                // every rewrite is as long as the original, so the size is unchanged.
                std::fstream(source.path(), std::ios::in | std::ios::out | std::ios::binary).write(bytes.constData(), bytes.size());
                // Puts the earlier time back, so size and time both match the preflight's view of
                // the file.
                fs::last_write_time(source.path(), modified);
                // Proves the stamp alone cannot see the change; the renderer has to compare what
                // it copies.
                ASSERT_EQ(FileStamp::read(source), stamp);
            };
            StageHooks hooks;
            if (stage == Stage::afterPreflight) {
                hooks.afterPreflight = rewrite;
            } else {
                // Index 0 is the large PNG: the rewrite happens while the writer is busy with it
                // and before it reaches the photo.
                hooks.whileReading = [&](std::size_t index) {
                    if (index == 0) {
                        rewrite();
                    }
                };
            }
            // Two 6-inch frames side by side on a 24-inch roll, with the photo's frame starting at
            // 12 inches.
            const RollLayout layout = roll({placed("before", before, 600, 400, 6), placed("photo", source, 30, 20, 6, 12)}, 24);
            if (!refused) {
                render(layout, driverManaged, std::nullopt, hooks);
                // The photo is the second image in the PDF; its raw stream must be the original
                // JPEG, unchanged by the identical rewrite.
                const auto raw = testing::StrictPDF(destination()).images().at("/Im2").getRawStreamData();
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())), jpeg);
                continue;
            }
            // Either stage reports the same message, which names the photo.
            EXPECT_EQ(thrownMessage<VaskelError>([&] { render(layout, driverManaged, std::nullopt, hooks); }),
                      "Artwork changed after preflight: photo. Import it again.");
            EXPECT_EQ(fileBytes(destination()), earlier);
            EXPECT_TRUE(stagedFiles().empty());
        }
    }
}

TEST_F(RollPDFRendererTest, DestinationResolvingToASourceIsRefusedBeforeAnySourceIsRead)
{
    const FileURL art = save("art.png", quadrantPng());
    const fs::path artPath = art.path();
    // Two links to the artwork: one named like a PDF, to serve as the destination, and one used as
    // a source path.
    fs::create_symlink(artPath, folder() / "link.pdf");
    fs::create_symlink(artPath, folder() / "linked-art.png");
    // Gives the path through ".." a real folder to pass through.
    fs::create_directory(folder() / "sub");
    // Were the sources read, the missing one would fail first.
    const FileURL missing = url(folder() / "missing.png");
    struct DestinationCase {
        const char* name;
        FileURL destination;
        FileURL source;
    };
    // Covers the source path itself, a link to it, a path through "..", the source reached through
    // a link, and a destination that is not a local file; each must get the same refusal.
    for (const auto& [name, destination, source] :
         {DestinationCase{"the source itself", art, art}, DestinationCase{"a link to the source", url(folder() / "link.pdf"), art},
          DestinationCase{"a path through ..", url(folder() / "sub" / ".." / "art.png"), art},
          DestinationCase{"the source through a link", art, url(folder() / "linked-art.png")},
          DestinationCase{"no local file", *FileURL::fromString("https://example.com/roll.pdf"), art}}) {
        SCOPED_TRACE(name);
        // The art is placed second, behind the missing file, so the order of the checks is what
        // this test settles.
        const RollLayout layout = roll({placed("missing", missing, 20, 30, 10), placed("art", source, 20, 30, 10, 15)});
        EXPECT_EQ(thrownMessage<VaskelError>([&] {
                      RollPDFRenderer::render(layout, QStringLiteral("roll"), destination, driverManaged, std::nullopt);
                  }),
                  "The export location cannot overwrite any source artwork. Choose a separate PDF file.");
        // The artwork file must still hold exactly the bytes it was saved with.
        EXPECT_EQ(QByteArray::fromStdString(fileBytes(artPath)), quadrantPng());
    }
    // The same refusal under the simplified Chinese override must come out translated, so the
    // message is localized rather than fixed English text.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(thrownMessage<VaskelError>([&] {
                  RollPDFRenderer::render(roll({placed("art", art, 20, 30, 10)}), QStringLiteral("roll"), art, driverManaged,
                                          std::nullopt);
              }),
              "导出位置不能覆盖任何作品原图；请选择单独的 PDF 文件。");
}

TEST_F(RollPDFRendererTest, AuditsRecordTheDecodeAndTheImageDrawn)
{
    const QByteArray display = testing::icc::srgbDisplay();
    const RollLayout layout = roll({
        placed("plain", save("plain.png", solidPng(20, 30)), 20, 30, 10),
        placed("tagged", save("tagged.tif", taggedTiff(30, 20, PHOTOMETRIC_RGB, 16, display)), 30, 20, 15, 15),
        placed("gray", save("gray.png", testing::writePng({.width = 8, .height = 8, .colors = testing::PngColors::gray,
                                                            .samples = testing::solid({90})})),
               8, 8, 10, 0, 25),
    });

    // Three sources that differ in tag, depth and channels: an untagged 8-bit PNG, a 16-bit RGB
    // TIFF with an embedded profile, and an untagged grey PNG.
    const std::vector<RollSourceAudit> audits = render(layout);

    // The audit names a profile by the lowercase hex SHA-256 of its embedded bytes.
    const QString displaySHA = QString::fromLatin1(QCryptographicHash::hash(display, QCryptographicHash::Sha256).toHex());
    const QString untagged = SourceColorProfile::untagged().name;
    // Each expected audit lists the artwork id, source URL, profile name, profile hash, pixel
    // width and height, rendered bits per component and colour model.
    const std::vector<RollSourceAudit> expected{
        {layout.items[0].id, layout.items[0].sourceURL, untagged, std::nullopt, 20, 30, 8, QStringLiteral("RGB")},
        {layout.items[1].id, layout.items[1].sourceURL, QStringLiteral("Test sRGB display"), displaySHA, 30, 20, 16, QStringLiteral("RGB")},
        {layout.items[2].id, layout.items[2].sourceURL, untagged, std::nullopt, 8, 8, 8, QStringLiteral("Gray")},
    };
    EXPECT_EQ(audits, expected);
    // An audit without a hash leaves the key out of its JSON entirely rather than writing it
    // empty.
    EXPECT_FALSE(audits[0].toJson().contains("sourceProfileSHA256"));
    EXPECT_EQ(audits[1].toJson().value("sourceProfileSHA256", ""), displaySHA.toStdString());
}

TEST_F(RollPDFRendererTest, AppManagedExportDrawsEveryArtworkInTheOutputProfile)
{
    const QByteArray printer = testing::icc::cmykPrinter();
    const RollLayout layout = roll({
        placed("rgb", save("rgb.tif", taggedTiff(30, 20, PHOTOMETRIC_RGB, 8, testing::icc::srgbDisplay())), 30, 20, 15),
        placed("gray", save("gray.tif", taggedTiff(20, 20, PHOTOMETRIC_MINISBLACK, 8, testing::icc::grayDisplay())), 20, 20, 10, 20),
    });

    // With app-managed colour the output profile is handed in, and each artwork, RGB or grey, must
    // be drawn in its CMYK space.
    const std::vector<RollSourceAudit> audits = render(layout, appManaged, printer);

    ASSERT_EQ(audits.size(), 2u);
    for (const RollSourceAudit& audit : audits) {
        EXPECT_EQ(audit.renderedColorModel, QStringLiteral("CMYK"));
        EXPECT_EQ(audit.renderedBitsPerComponent, 8);
    }
    testing::StrictPDF pdf(destination());
    const std::map<std::string, QPDFObjectHandle> images = pdf.images();
    ASSERT_EQ(images.size(), 2u);
    // Iterates by value so each handle can be used with the non-const QPDF accessors.
    for (auto [name, image] : images) {
        SCOPED_TRACE(name);
        QPDFObjectHandle dictionary = image.getDict();
        QPDFObjectHandle space = dictionary.getKey("/ColorSpace");
        ASSERT_TRUE(space.isArray());
        EXPECT_EQ(space.getArrayItem(0).getName(), "/ICCBased");
        EXPECT_EQ(space.getArrayItem(1).getDict().getKey("/N").getIntValue(), 4);
        EXPECT_EQ(dictionary.getKey("/BitsPerComponent").getIntValue(), 8);
        // The intent and interpolation match the app-managed workflow's perceptual intent and its
        // third field, set to true.
        EXPECT_EQ(dictionary.getKey("/Intent").getName(), "/Perceptual");
        EXPECT_TRUE(dictionary.getKey("/Interpolate").getBoolValue());
    }
}

// What the image streams of an artwork must hold: its samples as decoded (or converted), colour
// and alpha apart, 16-bit samples big-endian.
struct Planes {
    // Colour samples in pixel order, one byte per 8-bit sample or two big-endian bytes per 16-bit
    // sample.
    std::vector<std::uint8_t> colour;
    // The alpha samples, laid out like the colour ones; empty for an image without alpha.
    std::vector<std::uint8_t> alpha;
};

// Splits an interleaved raster into colour and alpha planes: components below the colour count go
// to colour and the rest to alpha.
Planes planesOf(const Raster& image)
{
    Planes planes;
    // Bits per component of 8 give one byte per sample and 16 give two; other depths are not
    // handled here.
    const std::size_t sampleBytes = image.bitsPerComponent / 8;
    const std::size_t colours = std::size_t(image.colorComponentCount());
    const std::size_t pixelBytes = std::size_t(image.componentsPerPixel()) * sampleBytes;
    for (std::size_t at = 0; at < image.pixels->size(); at += pixelBytes) {
        for (std::size_t component = 0; component < std::size_t(image.componentsPerPixel()); ++component) {
            std::vector<std::uint8_t>& plane = component < colours ? planes.colour : planes.alpha;
            const std::uint8_t* sample = image.pixels->data() + at + component * sampleBytes;
            // Reads each 16-bit sample in the machine's byte order and writes its high byte first,
            // so 40000 becomes the bytes 0x9C then 0x40.
            if (sampleBytes == 2) {
                std::uint16_t wide = 0;
                std::memcpy(&wide, sample, 2);
                plane.push_back(std::uint8_t(wide >> 8));
                plane.push_back(std::uint8_t(wide));
            } else {
                plane.push_back(*sample);
            }
        }
    }
    return planes;
}

std::vector<std::uint8_t> decodedStream(QPDFObjectHandle stream)
{
    // Decodes every filter on the stream, so the bytes compared are the image samples, however the
    // writer compressed them.
    const auto buffer = stream.getStreamData(qpdf_dl_all);
    return {buffer->getBuffer(), buffer->getBuffer() + buffer->getSize()};
}

QByteArray noisyTiff(std::uint32_t width, std::uint32_t height, std::uint16_t photometric, std::uint16_t bits, bool alpha,
                     const QByteArray& profile)
{
    testing::TiffFixture fixture{.width = width, .height = height, .photometric = photometric, .bitsPerSample = bits};
    if (alpha) {
        fixture.extraSample = EXTRASAMPLE_UNASSALPHA;
    }
    // The seed is fixed by the file's width, depth and alpha, so each fixture is the same on every
    // run; at width 9 the four used here get 72, 79, 80 and 71.
    std::mt19937 random(width * 7 + bits + alpha);
    fixture.samples.resize(std::size_t(width) * height * fixture.samplesPerPixel());
    for (std::uint16_t& sample : fixture.samples) {
        // The mask keeps each sample in range for its depth: 0 to 255 at 8 bits, 0 to 65535 at 16.
        sample = std::uint16_t(random() & ((1u << bits) - 1));
    }
    fixture.iccProfile = profile;
    return testing::writeTiff(fixture);
}

TEST_F(RollPDFRendererTest, ImageStreamsHoldTheDecodedOrConvertedSamples)
{
    const QByteArray srgb = testing::icc::srgbDisplay();
    const QByteArray gray = testing::icc::grayDisplay();
    const QByteArray printer = testing::icc::cmykPrinter();
    const std::vector<FileURL> sources{
        save("rgb-alpha.tif", noisyTiff(9, 13, PHOTOMETRIC_RGB, 8, true, srgb)),
        save("rgb16.tif", noisyTiff(9, 13, PHOTOMETRIC_RGB, 16, false, srgb)),
        save("gray16-alpha.tif", noisyTiff(9, 13, PHOTOMETRIC_MINISBLACK, 16, true, gray)),
        save("gray.tif", noisyTiff(9, 13, PHOTOMETRIC_MINISBLACK, 8, false, gray)),
    };
    std::vector<RollArtwork> artworks;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        // The 9 × 13-pixel artworks are 9 inches wide and 13 tall, stacked every 20 inches so the
        // frames do not overlap.
        artworks.push_back(placed("noise", sources[index], 9, 13, 9, 0, double(index) * 20));
    }
    const RollLayout layout = roll(artworks);

    // The first holds no soft mask in memory: each waits in a file made beside the PDF.
    std::vector<PDFCompression> compressions{{.engine = DeflateEngine::zlib, .threads = 3, .bandRows = 3, .maskBytesInMemory = 0}};
    // The second engine is tried only on builds that have it, with 4-row bands.
    if (deflateEngineAvailable(DeflateEngine::isal)) {
        compressions.push_back({.engine = DeflateEngine::isal, .threads = 2, .bandRows = 4});
    }
    for (const ColorWorkflow& workflow : {driverManaged, appManaged}) {
        for (const PDFCompression& compression : compressions) {
            SCOPED_TRACE(std::string(workflow.mode == ColorManagementMode::appManaged ? "app-managed " : "driver-managed ")
                         + (compression.engine == DeflateEngine::isal ? "ISA-L" : "zlib"));
            StageHooks hooks;
            hooks.compression = compression;
            render(layout, workflow, printer, hooks);

            testing::StrictPDF pdf(destination());
            const std::map<std::string, QPDFObjectHandle> images = pdf.images();
            // One image per artwork, whatever the number of bands.
            ASSERT_EQ(images.size(), sources.size());
            // Pairs the images with the sources in layout order, which relies on the image names
            // sorting in that order.
            std::size_t index = 0;
            for (auto [name, image] : images) {
                SCOPED_TRACE(name);
                const ImageSource source = ImageSource::open(sources[index++].path());
                Raster expected = source.raster(13);
                // App-managed exports are compared with the source converted to the printer
                // profile through its detected declared profile, as the renderer is expected to
                // do.
                if (workflow.mode == ColorManagementMode::appManaged) {
                    expected = ColorProcessor::apply(expected, source.declaredProfile().detectedIn(expected), workflow, printer);
                }
                const Planes planes = planesOf(expected);
                // The colour stream must match the expected samples byte for byte, so band
                // splitting and threading may change how it is compressed but not what it holds.
                EXPECT_EQ(decodedStream(image), planes.colour);
                QPDFObjectHandle dictionary = image.getDict();
                EXPECT_EQ(dictionary.getKey("/BitsPerComponent").getIntValue(), expected.bitsPerComponent);
                // A soft mask must exist exactly when the expected raster has alpha, and must hold
                // the alpha plane.
                EXPECT_EQ(dictionary.hasKey("/SMask"), !planes.alpha.empty());
                if (!planes.alpha.empty()) {
                    EXPECT_EQ(decodedStream(dictionary.getKey("/SMask")), planes.alpha);
                }
            }
            EXPECT_FALSE(pdf.anyWarnings());
        }
    }
}

TEST_F(RollPDFRendererTest, JpegWhoseMarkersAReaderCouldReadOtherwiseGoesInDecoded)
{
    // libjpeg reads the Adobe segment that turns YCbCr into red; a reader that took TEM for a marker
    // with a length would find the hidden one that leaves the components as they are, and show blue.
    const QByteArray jpeg = testing::jpegWithAdobeBehindTem(
        testing::writeJpeg({.width = 20, .height = 30, .samples = testing::solid(red), .quality = 100}), 1, 0);
    // The file is built so that two readers of its markers would disagree on the colours, and the
    // renderer must not copy it as it is.
    const FileURL source = save("crafted.jpg", jpeg);
    render(roll({placed("crafted", source, 20, 30, 4)}, 20));

    testing::StrictPDF pdf(destination());
    QPDFObjectHandle drawn = pdf.images().begin()->second;
    // Decoded and recompressed, not passed through as a JPEG.
    EXPECT_EQ(drawn.getDict().getKey("/Filter").getName(), "/FlateDecode");
    const Raster decoded = ImageSource::open(source.path()).raster(30);
    // The stream must equal the library's own decode of the file, and that decode must show red
    // within 4 levels at the centre.
    EXPECT_EQ(decodedStream(drawn), *decoded.pixels);
    const std::vector<std::uint16_t> centre = testing::rasterPixel(decoded, 10, 15);
    EXPECT_TRUE(near({centre[0], centre[1], centre[2]}, red, 4));
}

// An embedded profile the gate refuses never reaches the PDF, not even inside a JPEG copied as it
// is: the artwork is drawn, audited and preflighted as one without a profile. One the gate accepts
// goes in as it is.
TEST_F(RollPDFRendererTest, OnlyAnEmbeddedProfileTheGateAcceptsReachesThePDF)
{
    namespace icc = testing::icc;
    // Two embedded profiles that should be refused and one printer profile that should be
    // accepted.
    const QByteArray tableCannotFit = icc::tableCannotFit();
    const QByteArray link = icc::deviceLink();
    const QByteArray printer = icc::cmykPrinter();
    const QByteArray cmyk = testing::writeJpeg(
        {.width = 20, .height = 30, .colors = testing::JpegColors::cmyk, .samples = testing::solid({0, 200, 200, 0})});
    const QByteArray rgb = solidPng(20, 30);
    // The same CMYK JPEG carries either a refused or the accepted profile, so only the profile
    // differs between the first and last artworks.
    const QByteArray accepted = testing::withJpegProfile(cmyk, printer);
    // Four 4-inch artworks placed 10 inches apart across the 60-inch roll, in the order their
    // images are named below.
    const RollLayout layout = roll({
        placed("refused cmyk", save("refused.jpg", testing::withJpegProfile(cmyk, tableCannotFit)), 20, 30, 4),
        placed("refused rgb", save("refused.png", testing::withPngProfile(rgb, link)),
               20, 30, 4, 10),
        placed("rgb without colours", save("colourless.png", testing::withPngProfile(rgb, icc::describingNoColours())),
               20, 30, 4, 20),
        placed("accepted cmyk", save("accepted.jpg", accepted), 20, 30, 4, 30),
    });

    // Driver-managed, so a refused profile cannot stop the export; the artwork is audited as
    // untagged instead.
    const std::vector<RollSourceAudit> audits = render(layout);

    const QString untagged = SourceColorProfile::untagged().name;
    const QString printerSHA = QString::fromLatin1(QCryptographicHash::hash(printer, QCryptographicHash::Sha256).toHex());
    const std::vector<RollSourceAudit> expected{
        {layout.items[0].id, layout.items[0].sourceURL, untagged, std::nullopt, 20, 30, 8, QStringLiteral("CMYK")},
        {layout.items[1].id, layout.items[1].sourceURL, untagged, std::nullopt, 20, 30, 8, QStringLiteral("RGB")},
        {layout.items[2].id, layout.items[2].sourceURL, untagged, std::nullopt, 20, 30, 8, QStringLiteral("RGB")},
        {layout.items[3].id, layout.items[3].sourceURL, QStringLiteral("Test CMYK canvas"), printerSHA, 20, 30, 8, QStringLiteral("CMYK")},
    };
    EXPECT_EQ(audits, expected);
    testing::StrictPDF pdf(destination());
    const std::map<std::string, QPDFObjectHandle> images = pdf.images();
    ASSERT_EQ(images.size(), 4u);
    // The first three are drawn with bare device colour spaces named after their channel counts,
    // with no profile attached.
    const std::array<std::string, 3> deviceSpaces{"/DeviceCMYK", "/DeviceRGB", "/DeviceRGB"};
    for (std::size_t index = 0; index < deviceSpaces.size(); ++index) {
        // With fewer than ten images, the names /Im1 to /Im3 match layout items 0 to 2.
        QPDFObjectHandle image = images.at("/Im" + std::to_string(index + 1));
        QPDFObjectHandle space = image.getDict().getKey("/ColorSpace");
        ASSERT_TRUE(space.isName()) << index;
        EXPECT_EQ(space.getName(), deviceSpaces[index]);
        ASSERT_EQ(image.getDict().getKey("/Filter").getName(), "/FlateDecode") << index;
        EXPECT_EQ(decodedStream(image), *ImageSource::open(layout.items[index].sourceURL.path()).raster(30).pixels) << index;
    }
    // The accepted JPEG is copied whole, with its profile attached as an ICC-based colour space.
    QPDFObjectHandle copied = images.at("/Im4");
    EXPECT_EQ(copied.getDict().getKey("/Filter").getName(), "/DCTDecode");
    const auto raw = copied.getRawStreamData();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())), accepted);
    QPDFObjectHandle space = copied.getDict().getKey("/ColorSpace");
    ASSERT_TRUE(space.isArray());
    EXPECT_EQ(space.getArrayItem(0).getName(), "/ICCBased");
    const std::vector<std::uint8_t> profile = decodedStream(space.getArrayItem(1));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(profile.data()), qsizetype(profile.size())), printer);
    // The refused profile's bytes must not appear anywhere in the file, not even inside a copied
    // stream.
    EXPECT_EQ(fileBytes(destination()).find(tableCannotFit.toStdString()), std::string::npos);
    EXPECT_FALSE(pdf.anyWarnings());

    // The message converting any untagged raster gives, used as the expected failure for each
    // refused source.
    const std::string untaggedRefusal = thrownMessage<VaskelError>(
        [&] { ColorProcessor::apply(Raster{}, SourceColorProfile::untagged(), appManaged, printer); });
    // Rendered alone under app-managed colour, each source whose profile was refused must fail as
    // an untagged one does.
    for (std::size_t index = 0; index < deviceSpaces.size(); ++index) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] { render(roll({layout.items[index]}), appManaged, printer); }), untaggedRefusal)
            << index;
    }
}

TEST_F(RollPDFRendererTest, StopOrFailureAtAnyPointKeepsTheEarlierFileAndLeavesNoHiddenFile)
{
    // Two artworks, so a stage can fall between them or midway through the second.
    const RollLayout layout = roll({placed("A", save("a.png", quadrantPng()), 20, 30, 10),
                                    placed("B", save("b.png", quadrantPng()), 20, 30, 10, 15)});
    const std::string earlier = "%PDF-1.4 an earlier export";
    enum class Stage { beforeTheCall, afterPreflight, midwayThroughAnArtwork, afterAnArtwork, afterClose };
    // Each stage is tried twice: once with a stop request and once with a thrown error.
    for (const Stage stage : {Stage::beforeTheCall, Stage::afterPreflight, Stage::midwayThroughAnArtwork, Stage::afterAnArtwork,
                              Stage::afterClose}) {
        for (const bool fails : {false, true}) {
            // Gives each case a distinct number, e.g. afterClose with a failure is 4 × 2 + 1 = 9.
            SCOPED_TRACE(int(stage) * 2 + fails);
            std::ofstream(destination(), std::ios::binary | std::ios::trunc) << earlier;
            // Its token is passed into the render, so a stop requested from a hook is seen by the
            // export already running.
            std::stop_source stop;
            // A stop requested, or a decoding failure raised, at the stage.
            const auto interrupt = [&] {
                if (fails) {
                    throw VaskelError::invalid(QStringLiteral("damaged"));
                }
                stop.request_stop();
            };
            StageHooks hooks;
            hooks.compression.bandRows = 2;
            switch (stage) {
            // There is nothing to throw before the call, so the failing case is skipped and the
            // stop is requested up front.
            case Stage::beforeTheCall:
                if (fails) {
                    continue;
                }
                stop.request_stop();
                break;
            case Stage::afterPreflight:
                hooks.afterPreflight = interrupt;
                break;
            case Stage::midwayThroughAnArtwork:
                // With 2-row bands the hook fires when it reports 10 rows of the second artwork,
                // partway through its 30.
                hooks.afterBand = [&](std::size_t index, std::uint32_t rows) {
                    if (index == 1 && rows == 10) {
                        interrupt();
                    }
                };
                break;
            case Stage::afterAnArtwork:
                hooks.whileReading = [&](std::size_t index) {
                    if (index == 0) {
                        interrupt();
                    }
                };
                break;
            case Stage::afterClose:
                hooks.afterClose = interrupt;
                break;
            }
            // Calls the detail entry so the hooks and the stop token both reach the export.
            const auto run = [&] {
                RollPDFRenderer::detail::render(layout, QStringLiteral("roll"), url(destination()), driverManaged, std::nullopt,
                                                hooks, stop.get_token());
            };
            // A failure must pass its own message through, and a stop must surface as
            // OperationCancelled, not as an error.
            if (fails) {
                EXPECT_EQ(thrownMessage<VaskelError>(run), "damaged");
            } else {
                EXPECT_THROW(run(), OperationCancelled);
            }
            EXPECT_EQ(fileBytes(destination()), earlier);
            EXPECT_TRUE(stagedFiles().empty());
        }
    }
}

// The artworks are drawn at once, but the failure reported is the first artwork's in layout order,
// though a later one fails sooner.
TEST_F(RollPDFRendererTest, TheFirstFailingArtworkInLayoutOrderIsReported)
{
    // Both artworks are drawn at once with 2-row bands.
    const RollLayout layout = roll({placed("A", save("a.png", quadrantPng()), 20, 30, 10),
                                    placed("B", save("b.png", quadrantPng()), 20, 30, 10, 15)});
    StageHooks hooks;
    hooks.compression.bandRows = 2;
    // B fails on its first band; A fails only when the hook reports 20 rows, later than B's
    // failure.
    hooks.afterBand = [](std::size_t index, std::uint32_t rows) {
        if (index == 1) {
            throw VaskelError::invalid(QStringLiteral("B is damaged"));
        }
        if (rows == 20) {
            throw VaskelError::invalid(QStringLiteral("A is damaged"));
        }
    };
    // Though B's error is raised first, A's is reported, since A comes first in the layout.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { render(layout, driverManaged, std::nullopt, hooks); }), "A is damaged");
    EXPECT_TRUE(stagedFiles().empty());
}

// The staged job, the checks and any audit rely on one layout giving one file, however the work
// falls on the workers: here they are shared with a writer at another engine and level, and with
// work that holds them up.
TEST_F(RollPDFRendererTest, SameRollGivesTheSameBytesWhileItsWorkersAreBusy)
{
    // Sources with alpha, with 16-bit samples and a PNG, so masks, wide samples and plain images
    // all go through the workers.
    const QByteArray srgb = testing::icc::srgbDisplay();
    const RollLayout layout = roll({placed("alpha", save("alpha.tif", noisyTiff(40, 60, PHOTOMETRIC_RGB, 8, true, srgb)), 40, 60, 8),
                                    placed("deep", save("deep.tif", noisyTiff(40, 60, PHOTOMETRIC_RGB, 16, false, srgb)), 40, 60, 8, 0, 20),
                                    placed("quadrants", save("quadrants.png", quadrantPng()), 20, 30, 8, 0, 40)});
    // The whole destination file is hashed, so any byte that differs between runs changes the
    // digest.
    const auto digest = [&] {
        return QCryptographicHash::hash(QByteArray::fromStdString(fileBytes(destination())), QCryptographicHash::Sha256).toHex();
    };
    StageHooks hooks;
    hooks.compression.bandRows = 3;
    hooks.compression.threads = 1;
    // The baseline: one thread, 3-row bands, no other work on the pool.
    render(layout, driverManaged, std::nullopt, hooks);
    const QByteArray alone = digest();

    // Three workers shared between this test's renders and the thread below.
    WorkerPool shared(3);
    std::atomic<bool> done = false;
    // Keeps writing another PDF at level 9 with 1-row bands and submitting yield tasks on the
    // shared pool until the renders finish.
    std::thread other([&] {
        const PDFCompression elsewhere{.engine = DeflateEngine::zlib, .level = 9, .workers = &shared, .bandRows = 1};
        const Raster noise = ImageSource::open(folder() / "alpha.tif").raster(60);
        while (!done) {
            PDFWriter writer(folder() / "other.pdf", 100, 100, QStringLiteral("other"), QStringLiteral("test"), elsewhere);
            writer.drawImage(noise, {0, 0, 100, 100});
            writer.finish();
            shared.submit([] { std::this_thread::yield(); });
        }
    });
    // From here the renders draw on the shared, busy pool; the rest of the compression settings
    // are unchanged.
    hooks.compression.workers = &shared;
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        render(layout, driverManaged, std::nullopt, hooks);
        // Each of the six runs must give exactly the baseline's bytes.
        EXPECT_EQ(digest(), alone);
    }
    // Set only after all the renders, so the other thread competes with every one of them; join
    // waits for its last loop.
    done = true;
    other.join();
}

// A draw that has handed all its rows to its stream leaves its thread to the next artwork, but
// draws wait for the writer: a long roll holds the bands of a few artworks at a time, not of all.
TEST_F(RollPDFRendererTest, DrawsRunOnlyAFewArtworksAheadOfTheWriter)
{
    // Twelve identical artworks stacked 20 inches apart, enough to see whether draws outrun the
    // writer.
    const FileURL source = save("a.png", quadrantPng());
    std::vector<RollArtwork> artworks;
    for (int index = 0; index < 12; ++index) {
        artworks.push_back(placed("A", source, 20, 30, 10, 0, index * 20.0));
    }
    // The most artwork indices the draws may reach past the first while the writer holds it.
    constexpr std::size_t drawsAhead = 4;
    std::mutex mutex;
    std::condition_variable drawn;
    std::size_t furthest = 0;
    StageHooks hooks;
    // Records the highest artwork index that has finished a band; the lock is released before
    // notifying so the waiter can take it at once.
    hooks.afterBand = [&](std::size_t index, std::uint32_t) {
        {
            const std::lock_guard lock(mutex);
            furthest = std::max(furthest, index);
        }
        drawn.notify_all();
    };
    // The writer, done with the first artwork, holds on until the draws have run past the few that
    // may follow it, or have had ample time to.
    hooks.whileReading = [&](std::size_t index) {
        if (index == 0) {
            std::unique_lock lock(mutex);
            // Wakes as soon as the draws pass the limit, or after two seconds; either way the
            // check below reads the furthest index reached.
            drawn.wait_for(lock, std::chrono::seconds(2), [&] { return furthest > drawsAhead; });
            // If draws ran ahead freely, artworks past index 4 would finish bands while the writer
            // is held here.
            EXPECT_LE(furthest, drawsAhead);
        }
    };
    // Twelve artworks under the default roll width; the test's only outcome is the check made in
    // the hook.
    render(roll(artworks), driverManaged, std::nullopt, hooks);
}

TEST_F(RollPDFRendererTest, PreflightFailureCreatesNoFile)
{
    // A single untagged PNG, which app-managed colour cannot convert.
    const RollLayout layout = roll({placed("plain", save("plain.png", solidPng(20, 30)), 20, 30, 10)});
    const std::string earlier = "%PDF-1.4 an earlier export";
    // Earlier bytes to prove the failed preflight does not touch the destination.
    std::ofstream(destination(), std::ios::binary) << earlier;
    const QByteArray printer = testing::icc::cmykPrinter();
    // An untagged source cannot be converted; the colour engine's message passes through.
    const std::string refusal = thrownMessage<VaskelError>(
        [&] { ColorProcessor::apply(Raster{}, SourceColorProfile::untagged(), appManaged, printer); });
    // Ensures a refusal message was actually captured before it is used as the expected one.
    ASSERT_NE(refusal, "no error");

    // The colour engine's message must reach the caller unchanged.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { render(layout, appManaged, printer); }), refusal);
    EXPECT_EQ(fileBytes(destination()), earlier);
    EXPECT_TRUE(stagedFiles().empty());
}

TEST_F(RollPDFRendererTest, UncreatablePDFIsReportedAsSuch)
{
    const RollLayout layout = roll({placed("plain", save("plain.png", solidPng(20, 30)), 20, 30, 10)});
    // The parent folder does not exist, so the PDF cannot be created there.
    const FileURL nowhere = url(folder() / "no such folder" / "roll.pdf");

    // Goes through the public entry point, which must turn the failure to create the file into
    // this message.
    EXPECT_EQ(thrownMessage<VaskelError>(
                  [&] { RollPDFRenderer::render(layout, QStringLiteral("roll"), nowhere, driverManaged, std::nullopt); }),
              "Cannot create the roll PDF. Check permissions at the save location.");
}

} // namespace
} // namespace vaskel
