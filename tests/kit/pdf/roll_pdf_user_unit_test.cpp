/*
 * Checks RollPDFUserUnit::apply, which either adds a /UserUnit to the single page of a PDF by
 * appending an incremental update, or throws a VaskelError with a localized refusal and leaves the
 * file byte for byte as it was. Input files come from MinimalPDF variants, from byte edits of the
 * valid file, or from the program's PDFWriter. Each is written into the fixture's temporary folder
 * before apply runs on it. Accepted results are read back by qpdf through StrictPDF and by
 * poppler. Limit tests build a file exactly at a limit and one byte past it.
 */
#include "kit/pdf/roll_pdf_user_unit.h"

#include "kit/pdf/pdf_writer.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "rendered_pdf.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::EntryFault;
using testing::MinimalPDF;

// The exact text each refusal is compared with while the fixture's English override is active.
const char* const refusalEnglish =
    "Cannot safely write a standard UserUnit into this PDF. Incorrect long-roll dimensions were not saved.";
// The same refusal under the simplified Chinese override, checked once at the end of the refusal
// test.
const char* const refusalChinese = "无法为此 PDF 安全写入标准 UserUnit；未保存不正确的长卷尺寸。";

// One page of `width` × `height` with the given /UserUnit, for qpdf without recovery or warning,
// and for poppler, which reads the page in file units.
void expectOnePage(const fs::path& path, double width, double height, double userUnit)
{
    testing::StrictPDF pdf(path);
    ASSERT_EQ(pdf.pageCount(), 1u);
    // Exact double equality holds because apply writes the unit with enough digits to round-trip.
    EXPECT_EQ(pdf.userUnit(), userUnit);
    const QPDFObjectHandle::Rectangle box = pdf.mediaBox();
    // All four corners are compared as one array, so a mismatch shows the whole box at once.
    EXPECT_EQ((std::array{box.llx, box.lly, box.urx, box.ury}), (std::array{0.0, 0.0, width, height}));
    EXPECT_FALSE(pdf.anyWarnings());
    EXPECT_EQ(testing::popplerPageSizes(path), (std::vector<std::array<double, 2>>{{width, height}}));
}

// `bytes` with the first `from` replaced by `to`, which has the same length so that no offset moves.
std::string replaced(std::string bytes, std::string_view from, std::string_view to)
{
    EXPECT_EQ(from.size(), to.size());
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // On a miss the EXPECT has already failed; the bytes are returned unchanged so the remaining
    // cases still run.
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
}

// `bytes` as qpdf writes them with object streams, which brings a cross-reference stream.
std::string withObjectStreams(const std::string& bytes)
{
    QPDF pdf;
    pdf.processMemoryFile("fixture", bytes.data(), bytes.size());
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // qpdf_o_generate packs objects into object streams, so the output carries a cross-reference
    // stream instead of a classic table, a shape apply must refuse.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
}

// Every test gets its own QTemporaryDir, removed along with its files when the test ends.
class RollPDFUserUnitFiles : public ::testing::Test {
protected:
    fs::path fileNamed(const char* name) const { return fs::path(folder_.path().toStdString()) / name; }
    fs::path write(const std::string& bytes) const
    {
        // Every call reuses the name roll.pdf, so a second write replaces the first file at the
        // same path.
        const fs::path path = fileNamed("roll.pdf");
        testing::writeFile(path, bytes);
        return path;
    }

    // Keeps refusal messages in English for the whole test unless a test nests another override.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
};

TEST_F(RollPDFUserUnitFiles, AppendsThePageCopyAndOneEntryCrossReferenceSection)
{
    const std::string original = MinimalPDF{}.bytes();
    const fs::path path = write(original);
    const std::uint64_t size = original.size();
    // find returns the newline before the keyword, so adding 1 gives the offset of "xref" itself,
    // which the new trailer's /Prev must name.
    const std::uint64_t xref = original.find("\nxref\n") + 1;
    // Confirms the table directly follows the last object, the layout the expected bytes below
    // assume.
    ASSERT_EQ(original.substr(xref - 8, 8), "\nendobj\n");

    RollPDFUserUnit::apply(1.5, path);

    // The page copy keeps the original dictionary text and inserts " /UserUnit 1.5" before its
    // closing " >>", hence the double space. The leading newline separates the copy from the old
    // "%%EOF" line.
    const std::string piece1 = "\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                               " /UserUnit 1.5 >>\nendobj\n";
    // The copy's object keyword starts one byte after the old end because of that newline. For a
    // 600-byte file the entry reads "0000000601", padded to ten digits.
    std::string entryOffset = std::to_string(size + 1);
    entryOffset.insert(0, 10 - entryOffset.size(), '0');
    // The new section lists only object 3; /Size stays 5 and /Prev links to the old table.
    // startxref names where the new "xref" begins, just after the page copy.
    const std::string piece2 = "xref\n3 1\n" + entryOffset + " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R  /Prev " +
                               std::to_string(xref) + " >>\nstartxref\n" + std::to_string(size + piece1.size()) +
                               "\n%%EOF\n";
    EXPECT_EQ(fileBytes(path), original + piece1 + piece2);
    expectOnePage(path, 612, 792, 1.5);
}

TEST_F(RollPDFUserUnitFiles, WritesTheUnitWithSeventeenSignificantDigits)
{
    struct Case { double u; const char* text; };
    // 1.1 needs seventeen significant digits, "1.1000000000000001", to parse back to the same
    // double; 75000 is written without an exponent.
    for (const auto [u, text] : {Case{1.5, "1.5"}, {1.1, "1.1000000000000001"}, {75000, "75000"}}) {
        const fs::path path = write(MinimalPDF{}.bytes());
        RollPDFUserUnit::apply(u, path);
        // The unit must sit at the end of the page copy, directly followed by the one-entry
        // section.
        const std::string written = std::string(" /UserUnit ") + text + " >>\nendobj\nxref\n3 1\n";
        EXPECT_NE(fileBytes(path).find(written), std::string::npos) << text;
        EXPECT_EQ(testing::StrictPDF(path).userUnit(), u);
    }
}

TEST_F(RollPDFUserUnitFiles, RaisesHeadersBelowOnePointSixAndKeepsTheRest)
{
    struct Case { const char* before; const char* after; };
    // Headers 1.3 to 1.5 are raised to 1.6; 1.6 and 1.7 are kept as they are.
    for (const auto [before, after] : {Case{"%PDF-1.3", "%PDF-1.6"}, {"%PDF-1.4", "%PDF-1.6"}, {"%PDF-1.5", "%PDF-1.6"},
                                       {"%PDF-1.6", "%PDF-1.6"}, {"%PDF-1.7", "%PDF-1.7"}}) {
        const std::string original = MinimalPDF{.header = before}.bytes();
        const fs::path path = write(original);
        RollPDFUserUnit::apply(1.5, path);
        const std::string updated = fileBytes(path);
        EXPECT_EQ(updated.substr(0, 8), after);
        // Everything after the eight header bytes is unchanged, so the rewrite never shifts an
        // offset.
        EXPECT_EQ(updated.substr(8, original.size() - 8), original.substr(8)) << before;
    }
}

TEST_F(RollPDFUserUnitFiles, AcceptsAFreeEntryBesideObjectZero)
{
    // Adds one free entry after object 4, beside the usual free entry for object 0.
    const fs::path path = write(MinimalPDF{.freeObjects = 1}.bytes());
    RollPDFUserUnit::apply(1.5, path);
    EXPECT_EQ(testing::StrictPDF(path).userUnit(), 1.5);
}

TEST_F(RollPDFUserUnitFiles, RefusesEveryOtherShapeAndLeavesTheFileUnchanged)
{
    const std::string valid = MinimalPDF{}.bytes();
    struct Case { const char* name; std::string bytes; };
    // Each case differs from the valid file in one detail only.
    const Case cases[] = {
        {"header 1.2", MinimalPDF{.header = "%PDF-1.2"}.bytes()},
        {"header 2.0", MinimalPDF{.header = "%PDF-2.0"}.bytes()},
        {"existing /UserUnit", MinimalPDF{.existingUserUnit = true}.bytes()},
        {"/Prev", MinimalPDF{.extraTrailerKeys = " /Prev 9"}.bytes()},
        {"/Encrypt", MinimalPDF{.extraTrailerKeys = " /Encrypt 4 0 R"}.bytes()},
        {"/XRefStm", MinimalPDF{.extraTrailerKeys = " /XRefStm 9"}.bytes()},
        {"no xref at X", MinimalPDF{.noXrefAtOffset = true}.bytes()},
        {"CRLF cross-reference lines", MinimalPDF{.crlfCrossReference = true}.bytes()},
        {"generation 1", MinimalPDF{.contentEntry = EntryFault::generationOne}.bytes()},
        {"offset 0", MinimalPDF{.contentEntry = EntryFault::offsetZero}.bytes()},
        {"offset X", MinimalPDF{.contentEntry = EntryFault::offsetAtCrossReference}.bytes()},
        {"/Size N + 1", MinimalPDF{.sizeOverride = 6}.bytes()},
        {"/Root free", MinimalPDF{.rootIsFree = true}.bytes()},
        {"two pages", MinimalPDF{.secondPage = true}.bytes()},
        {"<</Type/Page", MinimalPDF{.compactPage = true}.bytes()},
        {"stream on the page", MinimalPDF{.streamOnPage = true}.bytes()},
        {"cross-reference stream", withObjectStreams(valid)},
        {"no startxref", replaced(valid, "startxref", "startxreF")},
        {"subsection from object 1", replaced(valid, "xref\n0 5\n", "xref\n1 5\n")},
        {"entry type o", replaced(valid, " 00000 n \ntrailer", " 00000 o \ntrailer")},
        {"entry of four words", replaced(valid, " 00000 n \ntrailer", " 0000 0 n\ntrailer")},
        {"non-ASCII trailer", MinimalPDF{.extraTrailerKeys = " /Title (\xE9)"}.bytes()},
        {"no /Size", replaced(valid, "/Size", "/Sizf")},
        {"no /Root", replaced(valid, "/Root", "/Rooq")},
        {"page under another object number", replaced(valid, "3 0 obj", "7 0 obj")},
        {"page followed by another word", replaced(valid, ">>\nendobj\n4 0 obj", ">>\nendobx\n4 0 obj")},
        {"non-ASCII page", replaced(valid, "/Parent", "/Par\xE9nt")},
        {"trailing bytes after %%EOF", valid + std::string(65'536, ' ')},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path path = write(bytes);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(1.5, path); }), refusalEnglish) << name;
        // EXPECT_TRUE on == names only the case on failure instead of printing files of up to 64
        // KiB.
        EXPECT_TRUE(fileBytes(path) == bytes) << name;
    }

    // Nested inside the fixture's English override; the refusal follows whichever language is
    // active.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const fs::path path = write(MinimalPDF{.secondPage = true}.bytes());
    EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(1.5, path); }), refusalChinese);
}

// Each limit, built with `past` = 0, is just met and the update goes through; one byte further
// the file is refused untouched.
TEST_F(RollPDFUserUnitFiles, SearchAndPageLimitsAreInclusive)
{
    const std::string valid = MinimalPDF{}.bytes();
    // Measured from "startxref" to the end, so padding of 65'536 minus this puts the keyword
    // exactly 65'536 bytes from the end when past is 0.
    const std::size_t startxrefToEnd = valid.size() - valid.rfind("startxref");
    // The page object's extent runs from its "3 0 obj" to the start of "4 0 obj".
    const std::size_t pageExtent = valid.find("4 0 obj") - valid.find("3 0 obj");
    // "3 0 obj\n<<", the spaces, "/Type /Page": 22 bytes besides the spaces.
    const std::size_t spacesToEndPageAt512 = 512 - 22;
    struct Case { const char* name; std::function<std::string(std::size_t past)> bytes; };
    const Case cases[] = {
        {"startxref in the final 64 KiB",
         [&](std::size_t past) { return valid + std::string(65'536 - startxrefToEnd + past, ' '); }},
        {"/Page within the first 512 bytes of its object",
         [&](std::size_t past) { return MinimalPDF{.spacesBeforeType = spacesToEndPageAt512 + past}.bytes(); }},
        {"page object of 64 KiB",
         [&](std::size_t past) {
             // Spaces are padded inside the media box array, which stays valid, until the page
             // extent reaches exactly 65'536 bytes.
             return MinimalPDF{.mediaBox = "0 0 612 792" + std::string(65'536 - pageExtent + past, ' ')}.bytes();
         }},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path path = write(bytes(0));
        EXPECT_NO_THROW(RollPDFUserUnit::apply(1.5, path)) << name;
        EXPECT_EQ(testing::StrictPDF(path).userUnit(), 1.5) << name;

        const std::string past = bytes(1);
        // The path returned here is the same roll.pdf, so path still names the file just written.
        write(past);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(1.5, path); }), refusalEnglish) << name;
        EXPECT_TRUE(fileBytes(path) == past) << name;
    }
}

// Files that are valid but for one cross-reference limit. At the limits themselves qpdf alone would
// take seconds to read the update back, so only the refusal one past them is tested here.
TEST_F(RollPDFUserUnitFiles, RefusesCrossReferencesPastTheirLimits)
{
    // Four objects plus object 0 plus 999'995 free entries make a subsection of 1'000'000 entries,
    // one past the limit.
    const std::string millionEntries = MinimalPDF{.freeObjects = 999'995}.bytes();
    const fs::path path = write(millionEntries);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(1.5, path); }), refusalEnglish);
    EXPECT_TRUE(fileBytes(path) == millionEntries);

    // 64 MiB + 1 bytes from "xref" to the end, through a hole of NUL bytes (white space to PDF)
    // inside the trailer dictionary.
    const std::string valid = MinimalPDF{}.bytes();
    const std::size_t trailerEnd = valid.rfind(" >>\nstartxref");
    // Sized so that the span from "xref\n0 " to the end of the file is 67'108'865 bytes.
    const std::size_t hole = 67'108'865 - (valid.size() - valid.rfind("xref\n0 "));
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << valid.substr(0, trailerEnd);
        // Seeking past the written end leaves a gap that reads back as NUL bytes, just before the
        // trailer's closing " >>".
        file.seekp(std::streamoff(trailerEnd + hole));
        file << valid.substr(trailerEnd);
    }
    ASSERT_EQ(fs::file_size(path), valid.size() + hole);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(1.5, path); }), refusalEnglish);
    // A 1.7 header is never rewritten, so any write would have grown the file.
    EXPECT_EQ(fs::file_size(path), valid.size() + hole);
}

TEST_F(RollPDFUserUnitFiles, UnitThatDoesNotReadBackIsRefused)
{
    const fs::path path = write(MinimalPDF{}.bytes());
    // NaN compares unequal to itself, so whatever text is written can never parse back to the same
    // value.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(std::nan(""), path); }), refusalEnglish);
}

TEST_F(RollPDFUserUnitFiles, MissingFilePassesTheFileErrorThrough)
{
    const fs::path path = fileNamed("missing.pdf");
    // The filesystem error leaves apply as it is, without being turned into a VaskelError.
    try {
        RollPDFUserUnit::apply(1.5, path);
        ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), path);
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    // A failed apply does not create the file.
    EXPECT_FALSE(fs::exists(path));
}

// Sparse files: the header, a hole, and the objects at the very end.
TEST_F(RollPDFUserUnitFiles, AcceptsFilesUpToTheLargestTenDigitOffset)
{
    // apply puts the page copy one byte past the old end, so for a file of this size its offset is
    // 9'999'999'999, the largest ten-digit entry. One byte more would need eleven digits.
    const std::uint64_t largest = 9'999'999'998;
    const fs::path path = fileNamed("long-roll.pdf");

    MinimalPDF{}.writeSparse(path, largest + 1);
    ASSERT_EQ(fs::file_size(path), largest + 1);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { RollPDFUserUnit::apply(1.5, path); }), refusalEnglish);
    // A 1.7 header is never rewritten, so any write would have grown the file.
    EXPECT_EQ(fs::file_size(path), largest + 1);

    MinimalPDF{}.writeSparse(path, largest);
    ASSERT_EQ(fs::file_size(path), largest);
    RollPDFUserUnit::apply(1.5, path);
    EXPECT_EQ(testing::StrictPDF(path).userUnit(), 1.5);
    // The file is removed here, before the fixture's folder.
    fs::remove(path);
}

TEST_F(RollPDFUserUnitFiles, RollPageFromTheProgramsWriterReadsBackAtItsPhysicalSize)
{
    const fs::path path = fileNamed("writer.pdf");
    {
        PDFWriter writer(path, 2880, 14400, QStringLiteral("Roll"), QStringLiteral("Roll Layout"));
        Raster image;
        image.width = image.height = 2;
        image.pixels = std::make_shared<const std::vector<std::uint8_t>>(12, 200);
        writer.drawImage(image, Rect{180, 180, 2520, 14040});
        writer.finish();
    }

    RollPDFUserUnit::apply(1.5, path);
    expectOnePage(path, 2880, 14400, 1.5);
}

// Were the page to name every image itself, a roll of a few thousand small artworks would outgrow
// the page object the update accepts.
TEST_F(RollPDFUserUnitFiles, PageOfThousandsOfImagesStaysSmallEnough)
{
    const fs::path path = fileNamed("many.pdf");
    constexpr std::size_t imageCount = 5000;
    {
        PDFWriter writer(path, 2880, 14400, QStringLiteral("Roll"), QStringLiteral("Roll Layout"));
        Raster pixel;
        pixel.width = pixel.height = 1;
        pixel.model = RasterColorModel::gray;
        pixel.pixels = std::make_shared<const std::vector<std::uint8_t>>(1, 200);
        for (std::size_t index = 0; index < imageCount; ++index) {
            writer.drawImage(pixel, Rect{0, 0, 1, 1});
        }
        writer.finish();
    }

    RollPDFUserUnit::apply(1.5, path);
    testing::StrictPDF pdf(path);
    EXPECT_EQ(pdf.userUnit(), 1.5);
    EXPECT_EQ(pdf.images().size(), imageCount);
    EXPECT_FALSE(pdf.anyWarnings());
}

} // namespace
} // namespace vaskel
