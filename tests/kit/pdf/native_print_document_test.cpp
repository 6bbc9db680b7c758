/*
 * Tests NativePrintFactory::openDocument, which checks a PDF for direct roll printing and returns
 * a NativePrintSource with its geometry and a readBytes stream. Roll PDFs are made with the
 * program's PDFWriter and RollPDFUserUnit, then altered through qpdf, either by editing page or
 * page-tree keys or with the qpdf tool for encryption and page merging. Each refusal is a
 * localised VaskelError whose English text is held in the constants. The tests pin which check
 * wins when several fail, the tolerances of the size, crop and expected-dimension checks, bounded
 * memory and silent stderr on bad input, and that later reads return exactly the bytes checked.
 */
#include "kit/pdf/native_print_document.h"

#include "base/file_descriptor.h"
#include "kit/pdf/pdf_writer.h"
#include "kit/pdf/roll_pdf_user_unit.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "memory_bound.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::urlOf;
using testing::writeFile;

// English texts; the fixture sets English for every test, so messageOf compares against these
// unless a test overrides the language.
const std::string unreadable = "Cannot read the PDF to print. The original file and job record were kept.";
const std::string encrypted = "This PDF is encrypted or requires a password. Direct printing was not opened.";
const std::string notSinglePage = "Direct printing requires a complete single-page roll PDF. The original file was kept.";
const std::string rotated = "This PDF uses page rotation, so its physical roll orientation cannot be confirmed. Use "
                            "the previously verified print workflow.";
const std::string cropped =
    "The PDF crop area differs from the full page. Direct printing was not opened to avoid cropping the artwork.";
const std::string userUnitNotNumber = "The PDF UserUnit is not a valid number. Print was not opened.";
const std::string invalidDimensions = "The PDF page dimensions or UserUnit are invalid. Print was not opened.";
const std::string tooWide = "The PDF page is wider than 60 inches or has invalid physical dimensions. Check the layout.";
const std::string sizeMismatch = "The saved PDF dimensions do not match the job record. Print was not opened.";

std::string readAll(const NativePrintSource& source)
{
    std::string bytes;
    // readBytes hands over the content in chunks through the callback, and appending them rebuilds
    // the whole stream; a VaskelError raised during the read reaches the caller.
    source.readBytes([&](std::span<const char> chunk) { bytes.append(chunk.data(), chunk.size()); });
    return bytes;
}

struct PageEdit {
    const char* key;
    const char* value; // PDF syntax
    // When set, the key goes on the page's /Parent node, so the page only inherits it.
    bool onPageTree = false;
};

class NativePrintDocumentTest : public ::testing::Test {
protected:
    fs::path path(const char* name) const { return fs::path(directory_.path().toStdString()) / name; }

    // A roll page as the renderer writes it: the program's writer, then its UserUnit update.
    fs::path writeRoll(const char* name, double width, double height, std::optional<double> userUnit = std::nullopt)
    {
        const fs::path file = path(name);
        PDFWriter writer(file, width, height, QStringLiteral("Roll"), QStringLiteral("Tests"));
        writer.setFillGray(0.5);
        writer.fillRect({0, 0, width, height});
        writer.finish();
        // Without a userUnit the file carries none, and openDocument reports a user unit of 1.
        if (userUnit) {
            RollPDFUserUnit::apply(*userUnit, file);
        }
        return file;
    }

    // `source` with the page's (or its page tree's) keys replaced, rewritten by qpdf.
    fs::path edited(const fs::path& source, const std::vector<PageEdit>& edits, const char* name)
    {
        QPDF pdf;
        pdf.processFile(source.c_str());
        QPDFObjectHandle page = pdf.getAllPages().front();
        for (const PageEdit& edit : edits) {
            (edit.onPageTree ? page.getKey("/Parent") : page).replaceKey(edit.key, QPDFObjectHandle::parse(edit.value));
        }
        const fs::path file = path(name);
        // Every table case writes to the same name, so each edit overwrites the previous file.
        QPDFWriter writer(pdf, file.c_str());
        writer.write();
        return file;
    }

    // Runs the qpdf command-line tool with `arguments`, which must not need quoting.
    static void qpdf(const std::string& arguments) { ASSERT_EQ(std::system(("qpdf " + arguments).c_str()), 0); }

    static std::string messageOf(const fs::path& file, std::optional<double> expectedWidth = std::nullopt,
                                 std::optional<double> expectedHeight = std::nullopt)
    {
        // thrownMessage gives "no error" when nothing is thrown, which the tests compare against
        // for accepted files.
        return thrownMessage<VaskelError>(
            [&] { NativePrintFactory::openDocument(urlOf(file), expectedWidth, expectedHeight); });
    }

    QTemporaryDir directory_;
    // Constructed with the fixture, it keeps English for the whole test, and a test's own
    // ScopedOverride nests inside it.
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
};

TEST_F(NativePrintDocumentTest, RollPDFsOfTheRendererOpenAtTheirPhysicalSize)
{
    // 4320 × 10800 points at 72 points per inch are 60 × 150 inches, the expected width and height
    // passed in.
    const NativePrintSource plain =
        NativePrintFactory::openDocument(urlOf(writeRoll("plain.pdf", 4320, 10800)), 60, 150);
    EXPECT_EQ(plain.geometry().physicalSizePoints(), (Size{4320, 10800}));
    EXPECT_EQ(plain.geometry().userUnit(), 1);

    const NativePrintSource scaled =
        NativePrintFactory::openDocument(urlOf(writeRoll("scaled.pdf", 2880, 14400, 1.5)), 60, 300);
    EXPECT_EQ(scaled.geometry().physicalSizePoints(), (Size{4320, 21600}));
    EXPECT_EQ(scaled.geometry().userUnit(), 1.5);
}

TEST_F(NativePrintDocumentTest, PageDictionaryCases)
{
    struct Case {
        const char* name;
        std::vector<PageEdit> edits;
        std::string message; // empty: accepted
        Size physicalSize = {2160, 7200};
    };
    // Width is limited at 4320 points (60 inches), with a tolerance between 0.01 and 0.02 points.
    // UserUnit 2.5 fails by turning 2160 into 5400. UserUnit 75000.5 is refused although its page
    // would be only 3750.025 wide, so that limit lies on the unit itself. Crop tolerance lies
    // between 0.005 and 0.02 points, and crops larger than the page are clipped to it. /Rotate 360
    // and -360 pass while 0.0 and 45 are refused.
    const Case cases[] = {
        // qpdf repairs this page with a warning, and a warning fails its reading; poppler takes it.
        {"page of another type", {{"/Type", "/Paper"}}, unreadable},
        {"user unit as a name", {{"/UserUnit", "/Two"}}, userUnitNotNumber},
        {"user unit as a string", {{"/UserUnit", "(1.5)"}}, userUnitNotNumber},
        {"user unit 0", {{"/UserUnit", "0"}}, invalidDimensions},
        {"negative user unit", {{"/UserUnit", "-1"}}, invalidDimensions},
        {"user unit 75000.5", {{"/UserUnit", "75000.5"}, {"/MediaBox", "[0 0 0.05 0.1]"}}, invalidDimensions},
        {"user unit 75000", {{"/UserUnit", "75000"}, {"/MediaBox", "[0 0 0.05 0.1]"}}, "", {3750, 7500}},
        {"integer user unit", {{"/UserUnit", "2"}}, "", {4320, 14400}},
        {"inherited user unit is not the page's", {{"/UserUnit", "2", true}}, ""},
        {"width 4320.01", {{"/MediaBox", "[0 0 4320.01 7200]"}}, "", {4320.01, 7200}},
        {"width 4320.02", {{"/MediaBox", "[0 0 4320.02 7200]"}}, tooWide},
        {"user unit makes it too wide", {{"/UserUnit", "2.5"}}, tooWide},
        {"corners given the other way round", {{"/MediaBox", "[2160 7200 0 0]"}}, ""},
        {"media box of three numbers", {{"/MediaBox", "[0 0 2160]"}}, invalidDimensions},
        {"crop 0.005 inside", {{"/CropBox", "[0.005 0 2160 7200]"}}, ""},
        {"crop 0.02 inside", {{"/CropBox", "[0.02 0 2160 7200]"}}, cropped},
        {"crop 0.02 short", {{"/CropBox", "[0 0 2160 7199.98]"}}, cropped},
        {"crop beyond the page is clipped", {{"/CropBox", "[-100 -100 3000 8000]"}}, ""},
        {"crop beside the page", {{"/CropBox", "[3000 0 4000 7200]"}}, cropped},
        {"inherited crop", {{"/CropBox", "[0 0 1000 1000]", true}}, cropped},
        {"rotate 90", {{"/Rotate", "90"}}, rotated},
        {"rotate 180", {{"/Rotate", "180"}}, rotated},
        {"rotate 45", {{"/Rotate", "45"}}, rotated},
        {"rotate as a real", {{"/Rotate", "0.0"}}, rotated},
        {"rotate 360", {{"/Rotate", "360"}}, ""},
        {"rotate -360", {{"/Rotate", "-360"}}, ""},
        {"inherited rotation", {{"/Rotate", "90", true}}, rotated},
        // The first failing check wins.
        {"rotation before crop", {{"/Rotate", "90"}, {"/CropBox", "[0 0 10 10]"}}, rotated},
        {"crop before user unit", {{"/CropBox", "[0 0 10 10]"}, {"/UserUnit", "/Two"}}, cropped},
    };
    // The base page is 2160 × 7200 points (30 × 100 inches), the physical size of accepted cases
    // unless a case says otherwise.
    const fs::path base = writeRoll("base.pdf", 2160, 7200);
    for (const Case& c : cases) {
        const fs::path file = edited(base, c.edits, "case.pdf");
        // An empty message marks an accepted file, whose physical size is then checked; reversed
        // MediaBox corners still give 2160 × 7200.
        if (c.message.empty()) {
            const NativePrintSource source = NativePrintFactory::openDocument(urlOf(file), std::nullopt, std::nullopt);
            EXPECT_DOUBLE_EQ(source.geometry().physicalSizePoints().width, c.physicalSize.width) << c.name;
            EXPECT_DOUBLE_EQ(source.geometry().physicalSizePoints().height, c.physicalSize.height) << c.name;
        } else {
            // No expected size is passed here, so only the page's own checks can fail.
            EXPECT_EQ(messageOf(file), c.message) << c.name;
        }
    }
}

TEST_F(NativePrintDocumentTest, ExpectedSizeIsCheckedOnlyWhenGiven)
{
    // 2160.005 points is 30.00007 inches and 2160.02 is 30.00028, so the width check tolerates the
    // first and rejects the second.
    const fs::path nearly = writeRoll("nearly.pdf", 2160.005, 7200);
    const fs::path off = writeRoll("off.pdf", 2160.02, 7200);
    EXPECT_EQ(messageOf(nearly, 30, 100), "no error");
    // An absent dimension is skipped, so the off width passes when only the height is given.
    EXPECT_EQ(messageOf(off, std::nullopt, 100), "no error");
    EXPECT_EQ(messageOf(off, 30, 100), sizeMismatch);
    EXPECT_EQ(messageOf(nearly, 30, 99.5), sizeMismatch);
    // A given 0 or negative dimension is still compared and fails, rather than being treated as
    // absent.
    EXPECT_EQ(messageOf(nearly, 0, std::nullopt), sizeMismatch);
    EXPECT_EQ(messageOf(nearly, std::nullopt, -100), sizeMismatch);
}

TEST_F(NativePrintDocumentTest, EncryptedAndMultiPageFilesAreRefused)
{
    const fs::path roll = writeRoll("roll.pdf", 2160, 7200);
    // An empty user password opens the file without a password, yet the file still counts as
    // encrypted.
    qpdf("--encrypt \"\" owner 256 -- " + roll.string() + " " + path("owner-only.pdf").string());
    qpdf("--encrypt user owner 256 -- " + roll.string() + " " + path("user-password.pdf").string());
    qpdf("--empty --pages " + roll.string() + " " + roll.string() + " -- " + path("two.pdf").string());
    // The builder's two-page file reaches the same refusal by a route independent of the qpdf
    // tool's output.
    writeFile(path("builder-two.pdf"), testing::MinimalPDF{.mediaBox = "0 0 2160 7200", .secondPage = true}.bytes());

    EXPECT_EQ(messageOf(path("owner-only.pdf")), encrypted);
    EXPECT_EQ(messageOf(path("user-password.pdf")), encrypted);
    EXPECT_EQ(messageOf(path("two.pdf")), notSinglePage);
    EXPECT_EQ(messageOf(path("builder-two.pdf")), notSinglePage);
}

TEST_F(NativePrintDocumentTest, UnreadableInputsGiveTheReadMessage)
{
    const fs::path roll = writeRoll("roll.pdf", 2160, 7200);
    const std::string bytes = fileBytes(roll);
    writeFile(path("empty.pdf"), "");
    writeFile(path("text.pdf"), "not a PDF at all\n");
    writeFile(path("truncated.pdf"), bytes.substr(0, bytes.size() / 2));
    // poppler reconstructs such a file; qpdf, reading without recovery, refuses it.
    writeFile(path("bad-xref.pdf"), testing::MinimalPDF{.mediaBox = "0 0 2160 7200", .noXrefAtOffset = true}.bytes());
    fs::create_directory(path("folder.pdf"));
    // The FIFO must give the read message, and the test finishes only if the check does not block
    // on it.
    ASSERT_EQ(mkfifo(path("fifo.pdf").c_str(), 0600), 0);

    for (const char* name : {"missing.pdf", "empty.pdf", "text.pdf", "truncated.pdf", "bad-xref.pdf", "folder.pdf",
                             "fifo.pdf"}) {
        EXPECT_EQ(messageOf(path(name)), unreadable) << name;
    }
    const auto remote = FileURL::fromString("https://example.com/roll.pdf");
    // A remote URL gets the same read message rather than a separate error about the URL.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { NativePrintFactory::openDocument(*remote, {}, {}); }), unreadable);
}

TEST_F(NativePrintDocumentTest, AFileTheFirstReadingRefusesGoesNoFurther)
{
    // Fourteen bytes naming object 20007601: poppler would rebuild a cross-reference table sized
    // for that many objects, about 800 MB.
    writeFile(path("object-number.pdf"), "20007601 0 obj");
    const MeasuredRun run = runMeasuringMemory([&] { return messageOf(path("object-number.pdf")); });
    EXPECT_EQ(run.result, unreadable);
    // The bound is 200 << 20 = 209,715,200 bytes, about a quarter of the table poppler would
    // build, so the file must be refused before poppler reads it.
    EXPECT_LT(run.peakGrowth, 200u << 20);
}

TEST_F(NativePrintDocumentTest, DamageIsReportedOnlyByTheRefusal)
{
    // qpdf finds the page; poppler objects to the page count and finds none.
    const fs::path file = edited(writeRoll("roll.pdf", 2160, 7200), {{"/Count", "/Many", true}}, "count-name.pdf");
    const fs::path captured = path("stderr.txt");
    // The original stderr is duplicated first so it can be put back. stderr is flushed before
    // restoring, so buffered output lands in the capture and not on the terminal.
    const FileDescriptor capture(open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const FileDescriptor standardError(dup(STDERR_FILENO));
    ASSERT_TRUE(capture.isOpen() && standardError.isOpen());
    dup2(capture.get(), STDERR_FILENO);
    const std::string message = messageOf(file);
    std::fflush(stderr);
    dup2(standardError.get(), STDERR_FILENO);
    EXPECT_EQ(message, notSinglePage);
    // An empty capture shows that neither library printed diagnostics while the file was refused.
    EXPECT_EQ(fileBytes(captured), "");
}

TEST_F(NativePrintDocumentTest, DamagedFilesNeverCrash)
{
    // A cut inside the UserUnit update leaves the complete earlier revision, which may open.
    const std::string bytes = fileBytes(writeRoll("roll.pdf", 2880, 14400, 1.5));
    const fs::path file = path("damaged.pdf");
    const auto open = [&](const std::string& damaged) {
        writeFile(file, damaged);
        try {
            NativePrintFactory::openDocument(urlOf(file), std::nullopt, std::nullopt);
        } catch (const VaskelError&) {
        }
    };
    // Every 13th prefix length is tried from empty upward, then every 7th byte is flipped by XOR
    // with 0x5A. Only VaskelError is caught, so any other exception fails the test.
    for (std::size_t length = 0; length < bytes.size(); length += 13) {
        open(bytes.substr(0, length));
    }
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        open(damaged);
    }
}

TEST_F(NativePrintDocumentTest, TheBytesCheckedAreTheBytesSent)
{
    const fs::path file = writeRoll("roll.pdf", 2160, 7200);
    const std::string checked = fileBytes(file);
    // Opened with 30 × 100 inches, the roll's exact size, so every check passes.
    const NativePrintSource source = NativePrintFactory::openDocument(urlOf(file), 30, 100);

    // Another file renamed into its place is not what gets sent.
    writeRoll("other.pdf", 1000, 1000);
    fs::rename(path("other.pdf"), file);
    // The source keeps reading the file it opened, not whatever the path names later.
    EXPECT_EQ(readAll(source), checked);

    // Writing into the checked file itself is caught.
    const NativePrintSource again = NativePrintFactory::openDocument(urlOf(file), std::nullopt, std::nullopt);
    std::ofstream(file, std::ios::binary | std::ios::app) << "% appended\n";
    // The change is found when the bytes are read, not at opening, and is reported with the read
    // message.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { readAll(again); }), unreadable);
}

TEST_F(NativePrintDocumentTest, ModificationTimeFarAheadStillCompares)
{
    const fs::path file = writeRoll("roll.pdf", 2160, 7200);
    // 2300-01-01: more nanoseconds since 1970 than a signed 64-bit integer holds.
    const timespec times[2] = {{10'413'792'000, 999'999'999}, {10'413'792'000, 999'999'999}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const NativePrintSource source = NativePrintFactory::openDocument(urlOf(file), std::nullopt, std::nullopt);
    EXPECT_EQ(readAll(source), fileBytes(file));
}

TEST_F(NativePrintDocumentTest, RealsReadTheSameUnderADecimalCommaLocale)
{
    // Qt hands the user's locale to the C library, whose number reading qpdf uses for reals.
    const fs::path file = writeRoll("scaled.pdf", 2160.5, 14400, 1.5);
    // The current name is copied into a string because the pointer setlocale returns may be
    // overwritten by the next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    std::optional<NativePrintGeometry> geometry;
    const std::string message = thrownMessage<VaskelError>(
        [&] { geometry = NativePrintFactory::openDocument(urlOf(file), std::nullopt, std::nullopt).geometry(); });
    // Restored before any assertion, so an ASSERT returning early cannot leave the decimal-comma
    // locale in place for later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(message, "no error");
    ASSERT_TRUE(geometry);
    // 2160.5 × 1.5 = 3240.75 and 14400 × 1.5 = 21600; a comma-locale strtod would stop at the
    // point in "1.5" or "2160.5" and lose the fraction.
    EXPECT_EQ(geometry->physicalSizePoints(), (Size{3240.75, 21600}));
}

TEST_F(NativePrintDocumentTest, MessagesInChinese)
{
    // The nested override replaces the fixture's English until the test ends.
    VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const fs::path roll = writeRoll("roll.pdf", 2160, 7200);
    qpdf("--encrypt \"\" owner 256 -- " + roll.string() + " " + path("owner-only.pdf").string());
    qpdf("--empty --pages " + roll.string() + " " + roll.string() + " -- " + path("two.pdf").string());

    EXPECT_EQ(messageOf(path("missing.pdf")), "无法读取待打印 PDF；原文件和任务记录已保留。");
    EXPECT_EQ(messageOf(path("owner-only.pdf")), "此 PDF 已加密或需要密码，未打开直接打印。");
    EXPECT_EQ(messageOf(path("two.pdf")), "直接打印需要完整的单页卷布 PDF；原文件已保留。");
    EXPECT_EQ(messageOf(edited(roll, {{"/Rotate", "90"}}, "rotated.pdf")),
              "此 PDF 使用了页面旋转，无法确认实际卷布方向；请使用已验证的打印流程。");
    EXPECT_EQ(messageOf(edited(roll, {{"/CropBox", "[0 0 100 100]"}}, "cropped.pdf")),
              "此 PDF 的裁切区域与完整页面不同，未打开直接打印以避免作品被剪切。");
    EXPECT_EQ(messageOf(edited(roll, {{"/UserUnit", "/Two"}}, "name.pdf")), "PDF 的 UserUnit 不是有效数值，未打开打印。");
}

} // namespace
} // namespace vaskel
