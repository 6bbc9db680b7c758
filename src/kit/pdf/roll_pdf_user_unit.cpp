/*
 * Appends an incremental update to a one-page PDF that repeats its page dictionary with a
 * /UserUnit entry added, after checking that the file has the plain layout this code can extend.
 * apply reads the size and the 8-byte header, finds startxref in the file's tail, parses a
 * single-subsection cross-reference table and its trailer, refuses trailers with /Prev, /Encrypt
 * or /XRefStm, and locates the only page object by probing the first bytes of each in-use object.
 * It then appends the new page object, a one-entry table and a trailer chained back through /Prev,
 * raises an older header to 1.6, syncs, and has qpdf read the file back. A failed check throws a
 * localized VaskelError through require; a failed system call throws
 * std::filesystem::filesystem_error.
 */
#include "kit/pdf/roll_pdf_user_unit.h"

#include "base/file_descriptor.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vaskel::RollPDFUserUnit {
namespace {

namespace fs = std::filesystem;

// apply compares exactly the first 8 bytes with a header, so a shorter file cannot pass.
constexpr std::uint64_t minimumFileSize = 8;
// The appended object's offset, S + 1, must fit the ten digits of a cross-reference entry.
constexpr std::uint64_t maximumFileSize = 9'999'999'998;
// Only this many bytes at the end of the file are searched for the startxref keyword.
constexpr std::uint64_t searchedTailLength = 65'536;
// The whole region from the cross-reference section to the end of the file is read into memory, so
// its length is bounded.
constexpr std::uint64_t maximumCrossReferenceLength = 67'108'864;
// Object 0 plus at least one object that can be the /Root.
constexpr std::uint64_t minimumEntryCount = 2;
constexpr std::uint64_t maximumEntryCount = 999'999;
// Bytes read from each object to decide whether it is the page, so large image objects are never
// loaded.
constexpr std::uint64_t objectProbeLength = 512;
// The page object is read whole, so its extent is bounded.
constexpr std::uint64_t maximumPageLength = 65'536;
// Absolute difference allowed between the written unit and the number qpdf reads back.
constexpr double readBackTolerance = 1e-10;

// Exact 8-byte matches; any other version, including 2.0, is refused.
constexpr std::array<std::string_view, 5> acceptedHeaders{"%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6", "%PDF-1.7"};
// The version that introduced /UserUnit.
constexpr std::string_view userUnitHeader = "%PDF-1.6";

// Every structural check goes through this; all of them except the read-back run before apply
// writes anything.
void require(bool condition)
{
    if (!condition) {
        throw VaskelError::invalid(localizedText(
            "无法为此 PDF 安全写入标准 UserUnit；未保存不正确的长卷尺寸。",
            "Cannot safely write a standard UserUnit into this PDF. Incorrect long-roll dimensions were not saved."));
    }
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

// The descriptor lives exactly as long as the operation; a failed close() cannot undo anything.
class File {
public:
    // Read-write because apply both appends and may overwrite the header.
    explicit File(const fs::path& path) : path_(path), descriptor_(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        if (!descriptor_.isOpen()) {
            fail("cannot open", path_, errno);
        }
    }

    std::uint64_t size() const
    {
        // Seeking to the end yields the size; reads and writes use explicit offsets, so the moved
        // file position does not matter.
        const off_t end = ::lseek(descriptor_.get(), 0, SEEK_END);
        if (end < 0) {
            fail("cannot find the end of", path_, errno);
        }
        return std::uint64_t(end);
    }

    // Up to `count` bytes from `offset`; fewer where the file ends earlier. Callers keep offsets
    // within the file's size, which the size limit bounds far below off_t's range.
    std::string read(std::uint64_t offset, std::uint64_t count) const
    {
        // The buffer is sized up front and shrunk afterwards, so a read at or past the end returns
        // an empty string.
        std::string bytes(count, '\0');
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got =
                ::pread(descriptor_.get(), bytes.data() + filled, bytes.size() - filled, off_t(offset + filled));
            // A zero-byte read means the end of the file.
            if (got == 0) {
                break;
            }
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot read", path_, errno);
            }
            filled += std::size_t(got);
        }
        bytes.resize(filled);
        return bytes;
    }

    void write(std::uint64_t offset, std::string_view bytes) const
    {
        while (!bytes.empty()) {
            // pwrite may write fewer bytes than asked; the loop advances past what was written and
            // retries on EINTR.
            const ssize_t written = ::pwrite(descriptor_.get(), bytes.data(), bytes.size(), off_t(offset));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write", path_, errno);
            }
            bytes.remove_prefix(std::size_t(written));
            offset += std::uint64_t(written);
        }
    }

    void synchronize() const
    {
        if (::fsync(descriptor_.get()) != 0) {
            fail("cannot flush", path_, errno);
        }
    }

private:
    fs::path path_;
    FileDescriptor descriptor_;
};

bool isWhiteSpace(char c)
{
    // The six white-space characters of the PDF syntax.
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool isTrailerSeparator(char c)
{
    // Delimiters are separators too, so "<</Size 7 /Root 1 0 R>>" yields "/Size", "7", "/Root",
    // "1", "0", "R"; "/" is not, so "7/Root" stays one word.
    return isWhiteSpace(c) || c == '<' || c == '>' || c == '[' || c == ']';
}

bool isASCII(std::string_view text)
{
    // Rejects any byte of 0x80 or above, so a region holding binary stream data fails the checks.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The non-empty runs of `text` between separators.
template <typename Separator>
std::vector<std::string_view> words(std::string_view text, Separator isSeparator)
{
    std::vector<std::string_view> result;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto start = std::find_if_not(text.begin() + position, text.end(), isSeparator);
        const auto end = std::find_if(start, text.end(), isSeparator);
        // start equals end only for trailing separators; e.g. " a  bc " gives "a" and "bc".
        if (start != end) {
            result.emplace_back(start, end);
        }
        position = std::size_t(end - text.begin());
    }
    return result;
}

template <typename Separator>
std::string_view trimmed(std::string_view text, Separator isSeparator)
{
    while (!text.empty() && isSeparator(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSeparator(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Every line feed and every carriage return ends a line of its own, so "\r\n" leaves an empty line.
std::vector<std::string_view> trimmedLines(std::string_view text)
{
    // Example: "xref\r\n0 3" gives "xref", "" and "0 3", so a table whose lines end in "\r\n"
    // fails readCrossReference's line checks.
    std::vector<std::string_view> lines;
    for (;;) {
        const auto end = text.find_first_of("\r\n");
        lines.push_back(trimmed(text.substr(0, end), isSpaceOrTab));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

// The whole word as a decimal number; no sign for an unsigned type, no spaces.
template <typename Integer>
std::optional<Integer> decimal(std::string_view word)
{
    Integer value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars accepts no leading space or '+', and the end test refuses trailing text such as
    // "12a".
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

std::string decimalText(std::uint64_t value)
{
    // 20 characters hold the largest 64-bit value, 18446744073709551615.
    std::array<char, 20> digits{};
    return {digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr};
}

// printf's "%.17g" in the C locale: 17 significant digits, trailing zeros dropped.
std::string userUnitText(double u)
{
    std::array<char, 32> text{};
    // For example, 1.5 gives "1.5"; 32 characters hold 17 digits with sign, point and exponent.
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), u, std::chars_format::general, 17).ptr};
}

struct Dictionary {
    std::string_view inner; // between the first "<<" and the last ">>"
    std::string_view after; // what follows that ">>"
};

std::optional<Dictionary> outermostDictionary(std::string_view text)
{
    // First "<<" and last ">>" keep nested dictionaries inside `inner`; e.g. "<< /A << /B 1 >> >>"
    // gives " /A << /B 1 >> ". The last test refuses a ">>" before or overlapping the "<<".
    const auto open = text.find("<<");
    const auto close = text.rfind(">>");
    if (open == std::string_view::npos || close == std::string_view::npos || open + 2 > close) {
        return std::nullopt;
    }
    return Dictionary{text.substr(open + 2, close - open - 2), text.substr(close + 2)};
}

struct InUseObject {
    std::uint64_t number;
    std::uint64_t offset;
};

struct CrossReference {
    std::uint64_t offset = 0; // of the "xref" keyword, as startxref gives it
    std::uint64_t entryCount = 0;
    std::vector<InUseObject> objects; // by increasing object number
    std::string trailer; // the trailer dictionary without its "<<" and ">>"
};

std::uint64_t crossReferenceOffset(const File& file, std::uint64_t size)
{
    // Files shorter than the searched tail are searched whole.
    const std::uint64_t length = std::min(size, searchedTailLength);
    const std::string tail = file.read(size - length, length);
    constexpr std::string_view keyword = "startxref";
    const auto found = tail.rfind(keyword);
    require(found != std::string::npos);
    const std::string_view after = std::string_view(tail).substr(found + keyword.size());
    require(isASCII(after));
    const auto afterWords = words(after, isWhiteSpace);
    require(!afterWords.empty());
    const auto offset = decimal<std::uint64_t>(afterWords.front());
    // The offset must lie inside the file, with no more than the bounded length after it, because
    // all of that is read next.
    require(offset && *offset < size && size - *offset <= maximumCrossReferenceLength);
    return *offset;
}

CrossReference readCrossReference(const File& file, std::uint64_t size)
{
    CrossReference xref;
    xref.offset = crossReferenceOffset(file, size);
    const std::string region = file.read(xref.offset, size - xref.offset);
    require(isASCII(region));
    const auto lines = trimmedLines(region);
    require(lines.size() >= 2 && lines[0] == "xref");
    const auto subsection = words(lines[1], isSpaceOrTab);
    require(subsection.size() == 2 && subsection[0] == "0");
    const auto count = decimal<std::uint64_t>(subsection[1]);
    require(count && *count >= minimumEntryCount && *count <= maximumEntryCount);
    xref.entryCount = *count;
    const std::size_t trailerLine = std::size_t(xref.entryCount) + 2;
    require(lines.size() > trailerLine && lines[trailerLine] == "trailer");

    for (std::uint64_t number = 0; number < xref.entryCount; ++number) {
        const auto entry = words(lines[std::size_t(number) + 2], isSpaceOrTab);
        require(entry.size() == 3);
        const auto offset = decimal<std::uint64_t>(entry[0]);
        const auto generation = decimal<std::int64_t>(entry[1]);
        require(offset && generation);
        if (entry[2] == "n") {
            // Entries are visited by increasing number, so `objects` stays sorted for
            // checkTrailer's binary search; in-use objects must start before the table.
            require(*generation == 0 && *offset >= 1 && *offset < xref.offset);
            xref.objects.push_back({number, *offset});
        } else {
            require(entry[2] == "f");
        }
    }

    std::string trailerText;
    // Joins everything after "trailer", startxref and %%EOF included; outermostDictionary then
    // keeps only what lies between the first "<<" and the last ">>".
    for (std::size_t line = trailerLine + 1; line < lines.size(); ++line) {
        if (line > trailerLine + 1) {
            trailerText += '\n';
        }
        trailerText += lines[line];
    }
    const auto dictionary = outermostDictionary(trailerText);
    require(dictionary.has_value());
    xref.trailer = dictionary->inner;
    return xref;
}

void checkTrailer(const CrossReference& xref)
{
    const auto keys = words(xref.trailer, isTrailerSeparator);
    // The value is the word right after the key; for "/Root 1 0 R" that is "1".
    const auto valueOf = [&keys](std::string_view key) -> std::optional<std::string_view> {
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end() || found + 1 == keys.end()) {
            return std::nullopt;
        }
        return found[1];
    };
    const auto size = valueOf("/Size");
    require(size && decimal<std::uint64_t>(*size) == xref.entryCount);
    const auto rootWord = valueOf("/Root");
    const auto root = rootWord ? decimal<std::uint64_t>(*rootWord) : std::nullopt;
    // The /Root object number must be one of the in-use entries.
    require(root && std::binary_search(xref.objects.begin(), xref.objects.end(), InUseObject{*root, 0},
                                       [](const InUseObject& a, const InUseObject& b) { return a.number < b.number; }));
    // A file that already has an update, is encrypted, or has a hybrid cross-reference stream is
    // refused.
    for (const std::string_view forbidden : {"/Prev", "/Encrypt", "/XRefStm"}) {
        require(std::find(keys.begin(), keys.end(), forbidden) == keys.end());
    }
}

struct PageObject {
    std::uint64_t number = 0;
    std::string dictionary; // without its "<<" and ">>"
};

bool startsPageObject(std::string_view probe, std::uint64_t number)
{
    // The words must begin exactly "N 0 obj << /Type /Page", so "/Pages" or "<</Type" written
    // without a space do not match.
    const auto start = words(probe, isWhiteSpace);
    const std::string ownNumber = decimalText(number);
    const std::array<std::string_view, 6> expected{ownNumber, "0", "obj", "<<", "/Type", "/Page"};
    return start.size() >= expected.size() && std::equal(expected.begin(), expected.end(), start.begin());
}

PageObject examinePage(std::string_view extent, std::uint64_t number)
{
    require(isASCII(extent));
    const auto dictionary = outermostDictionary(extent);
    // Only "endobj" may follow the dictionary, which refuses a page object carrying a stream.
    require(dictionary && trimmed(dictionary->after, isWhiteSpace) == "endobj");
    const auto keys = words(dictionary->inner, isWhiteSpace);
    // A page already holding /UserUnit is refused rather than given a second one.
    require(std::find(keys.begin(), keys.end(), "/UserUnit") == keys.end());
    return {number, std::string(dictionary->inner)};
}

// Each object runs up to the next one by offset, the last one up to the cross-reference section;
// only the first bytes of each are read, so the content and images are never loaded.
PageObject findPageObject(const File& file, const CrossReference& xref)
{
    std::vector<InUseObject> byOffset = xref.objects;
    // Sorting a copy by offset lets each object's extent end at the next object's start.
    std::sort(byOffset.begin(), byOffset.end(), [](const InUseObject& a, const InUseObject& b) {
        return std::pair(a.offset, a.number) < std::pair(b.offset, b.number);
    });
    std::optional<PageObject> page;
    for (std::size_t index = 0; index < byOffset.size(); ++index) {
        const InUseObject& object = byOffset[index];
        const std::uint64_t end = index + 1 < byOffset.size() ? byOffset[index + 1].offset : xref.offset;
        const std::uint64_t length = end - object.offset;
        if (!startsPageObject(file.read(object.offset, std::min(length, objectProbeLength)), object.number)) {
            continue;
        }
        // A second page object, or one longer than the bound, fails the check.
        require(!page && length <= maximumPageLength);
        page = examinePage(file.read(object.offset, length), object.number);
    }
    require(page.has_value());
    return std::move(*page);
}

// An independent reader must find the update: one page whose own dictionary holds the unit.
void requireReadBack(const fs::path& path, double u)
{
    bool matches = false;
    try {
        QPDF pdf;
        // Warnings are not printed but still counted, and without recovery a damaged
        // cross-reference makes qpdf throw.
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(false);
        pdf.processFile(path.c_str());
        const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
        if (pages.size() == 1) {
            QPDFObjectHandle page = pages.front();
            QPDFObjectHandle unit = page.isDictionary() ? page.getKey("/UserUnit") : QPDFObjectHandle::newNull();
            matches = unit.isNumber() && std::abs(unit.getNumericValue() - u) < readBackTolerance;
        }
        // Any warning fails the check, even when the unit matched.
        matches = matches && !pdf.anyWarnings();
    } catch (const std::exception&) {
        // Any exception from qpdf is reported as the localized VaskelError through require.
        matches = false;
    }
    require(matches);
}

} // namespace

void apply(double u, const std::filesystem::path& path)
{
    const File file(path);
    const std::uint64_t size = file.size();
    require(size >= minimumFileSize && size <= maximumFileSize);
    const std::string header = file.read(0, 8);
    require(std::find(acceptedHeaders.begin(), acceptedHeaders.end(), header) != acceptedHeaders.end());
    const CrossReference xref = readCrossReference(file, size);
    checkTrailer(xref);
    const PageObject page = findPageObject(file, xref);

    const std::string number = decimalText(page.number);
    // The leading "\n" makes the object start at size + 1, the offset given in its entry.
    std::string update =
        "\n" + number + " 0 obj\n<<" + page.dictionary + " /UserUnit " + userUnitText(u) + " >>\nendobj\n";
    // Where "xref" will start: just past the appended object.
    const std::uint64_t sectionOffset = size + update.size();
    std::string entryOffset = decimalText(size + 1);
    // Padding to ten digits; e.g. size 1000 gives "0000001001". maximumFileSize keeps size + 1
    // within ten digits.
    entryOffset.insert(0, 10 - entryOffset.size(), '0');
    // The old trailer is repeated with /Prev pointing at the previous table; checkTrailer ensured
    // it had no /Prev of its own.
    update += "xref\n" + number + " 1\n" + entryOffset + " 00000 n \ntrailer\n<<" + xref.trailer + " /Prev " +
              decimalText(xref.offset) + " >>\nstartxref\n" + decimalText(sectionOffset) + "\n%%EOF\n";

    file.write(size, update);
    // Byte-wise comparison puts "%PDF-1.3" to "%PDF-1.5" before "%PDF-1.6"; the header is
    // overwritten in place with the same 8 bytes' length.
    if (header < userUnitHeader) {
        file.write(0, userUnitHeader);
    }
    // The update is flushed to storage before qpdf reads it back.
    file.synchronize();
    requireReadBack(path, u);
}

} // namespace vaskel::RollPDFUserUnit
