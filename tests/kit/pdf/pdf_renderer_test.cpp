/*
 * Runs PDFRenderer::render end to end on a 40 × 20 red PNG that the fixture saves in a temporary
 * folder. The PNG is rendered onto a 5-inch square page, read back with a strict PDF reader and
 * rasterised to check where the picture lands for fit and fill. Other tests check that page
 * settings and recorded pixel sizes are checked before anything is written, and that a failed
 * render keeps an earlier file and leaves no stray files. They also check that destinations
 * resolving to the source are refused, and that creation and full-disk failures are reported. The
 * fixture keeps every message in English and lists the folder's files other than the source.
 */
#include "kit/pdf/pdf_renderer.h"

#include "kit/color/color_processor.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "full_file_system.h"
#include "icc_fixtures.h"
#include "image_writers.h"
#include "qstring_printer.h"
#include "rendered_pdf.h"
#include "test_files.h"
#include "thrown_message.h"
#include "tiff_heif_writers.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;

// The driver-managed workflow is used without an output profile. The app-managed one is paired
// with a CMYK printer profile so that the colour engine runs.
const ColorWorkflow driverManaged{ColorManagementMode::driverManaged, ColorRenderingIntent::relativeColorimetric, false};
const ColorWorkflow appManaged{ColorManagementMode::appManaged, ColorRenderingIntent::perceptual, true};

// A 5 × 5 inch page (127 mm) with half-inch margins.
DocumentSettings squarePage(Placement placement)
{
    DocumentSettings settings;
    // 127 mm is 5 inches, the 360 points the media box checks expect. 12.7 mm margins leave a 4 ×
    // 4 inch content area.
    settings.widthMM = settings.heightMM = 127;
    settings.marginMM = 12.7;
    settings.placement = placement;
    return settings;
}

bool isWhite(const std::array<int, 3>& pixel)
{
    // Thresholds rather than exact values, so a rendered pixel counts as white or red if it is
    // close.
    return pixel[0] > 250 && pixel[1] > 250 && pixel[2] > 250;
}

bool isRed(const std::array<int, 3>& pixel)
{
    return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
}

class PDFRendererTest : public ::testing::Test {
protected:
    PDFRendererTest()
    {
        // 40 × 20 pixels: twice as wide as high, so fit and fill differ on a square page.
        source_ = *FileURL::fromPath(testing::saveFixture(folder_, QStringLiteral("wide.png"),
                                                          testing::writePng({.width = 40, .height = 20, .samples = testing::solid({255, 0, 0})})));
    }

    fs::path destination() const { return fs::path(folder_.path().toStdString()) / "page.pdf"; }

    // The defaults match the fixture image's 40 × 20 pixels, so the recorded-size check passes
    // unless a case overrides it. The title "Study" is what the info check expects.
    void render(const DocumentSettings& settings, const ColorWorkflow& workflow = driverManaged,
                const std::optional<QByteArray>& outputICC = std::nullopt, std::optional<std::int64_t> expectedWidth = 40,
                std::optional<std::int64_t> expectedHeight = 20) const
    {
        PDFRenderer::render(source_, settings, QStringLiteral("Study"), *FileURL::fromPath(destination()), workflow, outputICC,
                            expectedWidth, expectedHeight);
    }

    // The names in the destination's folder besides the source.
    std::vector<std::string> otherFiles() const
    {
        std::vector<std::string> names;
        // Only direct entries are listed, so a subfolder appears by name, and any temporary file
        // left beside the PDF shows up here.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path().toStdString())) {
            if (entry.path().filename() != "wide.png") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Members are built in declaration order: the English override first, so every message in a
    // test is English, then the folder that the constructor body saves the PNG into.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
    FileURL source_ = *FileURL::fromString("file:///");
};

TEST_F(PDFRendererTest, FitShowsTheWholeImageAndFillCoversTheContentCroppedAtTheMargins)
{
    constexpr int dpi = 20;
    struct PlacementCase {
        Placement placement;
        // Inside the margins, above the middle band where a fitted image sits.
        bool coveredAboveTheMiddle;
    };
    // Fit scales 40 × 20 to the 4-inch content width, giving 4 × 2 inches. Fill scales it to the
    // content height, 8 × 4 inches, cropped at the margins. So only fill reaches 1 and 4 inches
    // down.
    for (const auto [placement, coveredAboveTheMiddle] : {PlacementCase{Placement::fit, false}, {Placement::fill, true}}) {
        SCOPED_TRACE(std::string(placement.rawValue()));
        render(squarePage(placement));

        testing::StrictPDF pdf(destination());
        ASSERT_EQ(pdf.pageCount(), 1u);
        EXPECT_NEAR(pdf.mediaBox().urx, 360, 1e-9);
        EXPECT_NEAR(pdf.mediaBox().ury, 360, 1e-9);
        EXPECT_EQ(pdf.info("/Title"), "Study");
        EXPECT_EQ(pdf.info("/Creator"), "velko print vaskel 0.8.4");

        // The fitted image spans the content's width, 4 × 2 inches from 1.5 to 3.5 inches down.
        const testing::RenderedPage page = testing::renderFirstPage(destination(), dpi);
        // page.at takes inches. The points are the centre, 0.6 inches just inside the left content
        // edge, and the half-inch margins at 0.25 and 4.75.
        EXPECT_TRUE(isRed(page.at(2.5, 2.5, dpi)));
        EXPECT_TRUE(isRed(page.at(0.6, 2.5, dpi)));
        EXPECT_EQ(isRed(page.at(2.5, 1, dpi)), coveredAboveTheMiddle);
        EXPECT_EQ(isRed(page.at(2.5, 4, dpi)), coveredAboveTheMiddle);
        EXPECT_TRUE(isWhite(page.at(2.5, 0.25, dpi)));
        EXPECT_TRUE(isWhite(page.at(0.25, 2.5, dpi)));
        EXPECT_TRUE(isWhite(page.at(4.75, 2.5, dpi)));
        // Only the PDF is left beside the source; no temporary file remains.
        EXPECT_EQ(otherFiles(), std::vector<std::string>{"page.pdf"});
    }
}

TEST_F(PDFRendererTest, PageOutOfRangeFailsBeforeTheImageIsOpened)
{
    // A 40 mm width fails the settings' own validation. render must throw that message before it
    // reaches the missing source, and must write nothing.
    DocumentSettings narrow = squarePage(Placement::fit);
    narrow.widthMM = 40;
    const FileURL missing = *FileURL::fromPath(fs::path(folder_.path().toStdString()) / "missing.png");

    EXPECT_EQ(thrownMessage<VaskelError>([&] {
                  PDFRenderer::render(missing, narrow, QStringLiteral("Study"), *FileURL::fromPath(destination()), driverManaged,
                                      std::nullopt, std::nullopt, std::nullopt);
              }),
              narrow.validationError()->toStdString());
    EXPECT_TRUE(otherFiles().empty());
}

TEST_F(PDFRendererTest, RecordedPixelSizeMustMatchWhereGiven)
{
    const std::string changed = "The source dimensions changed after import. Import the artwork again to recalculate its page "
                                "ratio and 2.5-inch borders.";
    struct SizeCase {
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        bool accepted;
    };
    // The image is 40 × 20. A missing value is not checked, a given value must match, and swapped
    // sizes (20 × 40) are refused.
    for (const auto [width, height, accepted] : {SizeCase{std::nullopt, std::nullopt, true}, {40, std::nullopt, true},
                                                 {std::nullopt, 20, true}, {41, 20, false}, {40, 19, false}, {20, 40, false}}) {
        SCOPED_TRACE(width.value_or(-1));
        SCOPED_TRACE(height.value_or(-1));
        // Removing the previous case's PDF lets the existence check tell whether this case wrote
        // one.
        fs::remove(destination());
        const std::string message = thrownMessage<VaskelError>([&] { render(squarePage(Placement::fit), driverManaged, std::nullopt, width, height); });
        EXPECT_EQ(message, accepted ? "no error" : changed);
        EXPECT_EQ(fs::exists(destination()), accepted);
    }
}

TEST_F(PDFRendererTest, FailedRenderKeepsTheEarlierFile)
{
    const std::string earlier = "%PDF-1.4 an earlier page";
    // An existing destination whose bytes must survive the failed render.
    std::ofstream(destination(), std::ios::binary) << earlier;
    const QByteArray printer = testing::icc::cmykPrinter();
    // The source is untagged: the colour engine refuses to convert it, and its message passes through.
    const std::string refusal = thrownMessage<VaskelError>(
        [&] { ColorProcessor::apply(Raster{}, SourceColorProfile::untagged(), appManaged, printer); });
    ASSERT_NE(refusal, "no error");

    // The render's failure carries the colour engine's own message, the PDF keeps its earlier
    // bytes, and no temporary file is left.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { render(squarePage(Placement::fit), appManaged, printer); }), refusal);
    EXPECT_EQ(fileBytes(destination()), earlier);
    EXPECT_EQ(otherFiles(), std::vector<std::string>{"page.pdf"});
}

TEST_F(PDFRendererTest, DestinationResolvingToTheSourceIsRefusedAndTheSourceKept)
{
    const fs::path folder = folder_.path().toStdString();
    const std::string original = fileBytes(source_.path());
    // The link and the sub folder give two more names that resolve to the source.
    fs::create_symlink(source_.path(), folder / "link.pdf");
    fs::create_directory(folder / "sub");
    struct DestinationCase {
        const char* name;
        FileURL destination;
    };
    // Every form is refused with the same message: the source path itself, a link to it, a path
    // that climbs back out of sub, and a URL that is not a local file.
    for (const auto& [name, destination] :
         {DestinationCase{"the source itself", source_}, DestinationCase{"a link to the source", *FileURL::fromPath(folder / "link.pdf")},
          DestinationCase{"a path through ..", *FileURL::fromPath(folder / "sub" / ".." / "wide.png")},
          DestinationCase{"no local file", *FileURL::fromString("https://example.com/page.pdf")}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(thrownMessage<VaskelError>([&] {
                      PDFRenderer::render(source_, squarePage(Placement::fit), QStringLiteral("Study"), destination, driverManaged,
                                          std::nullopt, std::nullopt, std::nullopt);
                  }),
                  "The export location cannot overwrite any source artwork. Choose a separate PDF file.");
        // The source keeps its bytes, and the link is not replaced by a file.
        EXPECT_EQ(fileBytes(source_.path()), original);
        EXPECT_TRUE(fs::is_symlink(folder / "link.pdf"));
    }
    std::vector<std::string> names = otherFiles();
    // Directory order is unspecified, so the names are sorted; no PDF appears among them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.pdf", "sub"}));
}

// A PDF that cannot be made is reported as such, but on a disk without room for a new file the
// file system's own error names the PDF, as every later write that fails there does.
TEST_F(PDFRendererTest, UncreatablePDFIsReportedAsSuch)
{
    const fs::path folder = folder_.path().toStdString();
    const auto renderTo = [&](const fs::path& pdf) {
        PDFRenderer::render(source_, squarePage(Placement::fit), QStringLiteral("Study"), *FileURL::fromPath(pdf),
                            driverManaged, std::nullopt, std::nullopt, std::nullopt);
    };
    // A missing parent folder makes creation fail, and that failure surfaces as this message, not
    // as a file system error.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { renderTo(folder / "no such folder" / "page.pdf"); }),
              "Cannot create the PDF. Check permissions at the save location.");

    if (const std::optional<std::string> reason = fullFileSystemUnavailable()) {
        GTEST_SKIP() << "no full tmpfs can be had: " << *reason;
    }
    const fs::path out = folder / "out";
    fs::create_directory(out);
    for (const FullFileSystem& disk : fullFileSystems) {
        SCOPED_TRACE(disk.name);
        // The lambda turns a filesystem_error into "path: reason". The expected text therefore
        // checks both that the error names the PDF and that its code is no space on device. A
        // render that completes returns "rendered" and fails the check.
        EXPECT_EQ(resultOnFullFileSystem(disk.mount, out, {}, [&]() -> std::string {
                      try {
                          renderTo(out / "page.pdf");
                      } catch (const fs::filesystem_error& error) {
                          return error.path1().native() + ": " + error.code().message();
                      }
                      return "rendered";
                  }),
                  (out / "page.pdf").native() + ": " + std::make_error_code(std::errc::no_space_on_device).message());
    }
}

} // namespace
} // namespace vaskel
