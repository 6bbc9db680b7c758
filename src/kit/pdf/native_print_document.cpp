#include "kit/pdf/native_print_document.h"

#include "base/machine_number.h"
#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {

namespace {

[[noreturn]] void refuse(const char* chinese, const char* english)
{
    throw VaskelError::invalid(localizedText(chinese, english));
}

[[noreturn]] void refuseUnreadable()
{
    refuse("无法读取待打印 PDF；原文件和任务记录已保留。", "Cannot read the PDF to print. The original file and job record were kept.");
}

// What one reading found, as far as it got: a reading stops at the first fact that settles a
// refusal, and the checks look at the later facts only when the earlier ones passed.
struct PageReading {
    bool readable = false;
    bool encrypted = false;
    bool singlePage = false;
    bool rotated = false;
    Rect mediaBox;
    // Clipped to the media box.
    Rect cropBox;
};

struct FirstReading : PageReading {
    // Nothing when the page's own /UserUnit is not a number.
    std::optional<double> userUnit = 1;
};

// qpdf converts reals with the C library, which follows the user's locale once Qt has set it.
std::optional<double> qpdfNumber(QPDFObjectHandle value)
{
    if (value.isInteger()) {
        return static_cast<double>(value.getIntValue());
    }
    if (value.isReal()) {
        return parseNumberText(value.getRealValue());
    }
    return std::nullopt;
}

// Any box other than four numbers reads as the empty rectangle at the origin.
Rect qpdfBox(QPDFObjectHandle box)
{
    if (!box.isArray() || box.getArrayNItems() != 4) {
        return {};
    }
    std::array<double, 4> corners{};
    for (int index = 0; index < 4; ++index) {
        const std::optional<double> value = qpdfNumber(box.getArrayItem(index));
        if (!value) {
            return {};
        }
        corners[static_cast<std::size_t>(index)] = *value;
    }
    const auto [left, right] = std::minmax(corners[0], corners[2]);
    const auto [bottom, top] = std::minmax(corners[1], corners[3]);
    return {left, bottom, right - left, top - bottom};
}

Rect clippedTo(const Rect& box, const Rect& bounds)
{
    const double left = std::max(box.minX(), bounds.minX());
    const double bottom = std::max(box.minY(), bounds.minY());
    return {left, bottom, std::max(0.0, std::min(box.maxX(), bounds.maxX()) - left),
            std::max(0.0, std::min(box.maxY(), bounds.maxY()) - bottom)};
}

void readPageWithQpdf(QPDFObjectHandle page, FirstReading& reading)
{
    QPDFPageObjectHelper helper(page);
    QPDFObjectHandle rotation = helper.getAttribute("/Rotate", false);
    reading.rotated = !rotation.isNull() && (!rotation.isInteger() || rotation.getIntValue() % 360 != 0);
    reading.mediaBox = qpdfBox(helper.getMediaBox());
    reading.cropBox = clippedTo(qpdfBox(helper.getCropBox()), reading.mediaBox);
    if (page.hasKey("/UserUnit")) {
        reading.userUnit = qpdfNumber(page.getKey("/UserUnit"));
    }
}

FirstReading readWithQpdf(int descriptor, const std::string& description)
{
    FirstReading reading;
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    const std::unique_ptr<FILE, int (*)(FILE*)> file(copy < 0 ? nullptr : fdopen(copy, "rb"), &std::fclose);
    if (!file) {
        if (copy >= 0) {
            close(copy);
        }
        return reading;
    }
    try {
        QPDF pdf;
        pdf.setAttemptRecovery(false);
        pdf.setSuppressWarnings(true);
        try {
            pdf.processFile(description.c_str(), file.get(), false);
        } catch (const QPDFExc& error) {
            // The platform's own reader opens such a file and then finds it locked.
            reading.readable = reading.encrypted = error.getErrorCode() == qpdf_e_password;
            return reading;
        }
        reading.encrypted = pdf.isEncrypted();
        if (!reading.encrypted) {
            const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
            reading.singlePage = pages.size() == 1;
            if (reading.singlePage) {
                readPageWithQpdf(pages.front(), reading);
            }
        }
        reading.readable = !pdf.anyWarnings();
    } catch (const std::exception&) {
        reading.readable = false;
    }
    return reading;
}

PageReading readWithPoppler(int descriptor)
{
    // Poppler describes every damage it meets on stderr; the refusal is this reading's report.
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
    PageReading reading;
    try {
        // The descriptor's own entry names the very file that qpdf read, whatever its name
        // points to by now.
        const std::unique_ptr<poppler::document> document(
            poppler::document::load_from_file("/proc/self/fd/" + std::to_string(descriptor)));
        if (!document) {
            return reading;
        }
        reading.readable = true;
        // Asking a locked document for its pages crashes poppler, so this comes first.
        reading.encrypted = document->is_locked() || document->is_encrypted();
        if (reading.encrypted || document->pages() != 1) {
            return reading;
        }
        const std::unique_ptr<poppler::page> page(document->create_page(0));
        if (!page) {
            return reading;
        }
        reading.singlePage = true;
        reading.rotated = page->orientation() != poppler::page::portrait;
        const poppler::rectf media = page->page_rect(poppler::media_box);
        const poppler::rectf crop = page->page_rect(poppler::crop_box);
        reading.mediaBox = {media.x(), media.y(), media.width(), media.height()};
        reading.cropBox = {crop.x(), crop.y(), crop.width(), crop.height()};
    } catch (const std::exception&) {
        reading.readable = false;
    }
    return reading;
}

bool matchingBounds(const Rect& a, const Rect& b)
{
    return withinPointTolerance(a.minX(), b.minX()) && withinPointTolerance(a.minY(), b.minY())
        && withinPointTolerance(a.width, b.width) && withinPointTolerance(a.height, b.height);
}

bool sameTime(const std::timespec& a, const std::timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

NativePrintSource::NativePrintSource(FileDescriptor file, std::int64_t size, const std::timespec& modified,
                                     const NativePrintGeometry& geometry)
    : file_(std::move(file)), size_(size), modified_(modified), geometry_(geometry)
{
}

void NativePrintSource::readBytes(const std::function<void(std::span<const char>)>& sink) const
{
    const auto requireUnchanged = [this] {
        struct stat status {};
        if (fstat(file_.get(), &status) != 0 || status.st_size != size_ || !sameTime(status.st_mtim, modified_)) {
            refuseUnreadable();
        }
    };
    constexpr std::int64_t chunkSize = 1 << 20;
    requireUnchanged();
    std::vector<char> buffer(chunkSize);
    for (std::int64_t offset = 0; offset < size_;) {
        const auto wanted = static_cast<std::size_t>(std::min(chunkSize, size_ - offset));
        const ssize_t received = pread(file_.get(), buffer.data(), wanted, offset);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            refuseUnreadable();
        }
        sink(std::span<const char>(buffer.data(), static_cast<std::size_t>(received)));
        offset += received;
    }
    requireUnchanged();
}

NativePrintSource NativePrintFactory::openDocument(const FileURL& pdfURL, std::optional<double> expectedWidthInches,
                                                   std::optional<double> expectedHeightInches)
{
    if (!pdfURL.isLocalFile()) {
        refuseUnreadable();
    }
    const std::string path = pdfURL.path().string();
    // Non-blocking, so that a FIFO put in the file's place cannot hold the caller.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!file.isOpen() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        refuseUnreadable();
    }

    // A file the first reading refused goes no further: poppler would rebuild a damaged file's
    // cross-reference table from whatever its bytes claim, at any cost in memory.
    const FirstReading first = readWithQpdf(file.get(), path);
    if (!first.readable) {
        refuseUnreadable();
    }
    const PageReading second = readWithPoppler(file.get());
    if (!second.readable) {
        refuseUnreadable();
    }
    if (first.encrypted || second.encrypted) {
        refuse("此 PDF 已加密或需要密码，未打开直接打印。", "This PDF is encrypted or requires a password. Direct printing was not opened.");
    }
    if (!first.singlePage || !second.singlePage) {
        refuse("直接打印需要完整的单页卷布 PDF；原文件已保留。",
               "Direct printing requires a complete single-page roll PDF. The original file was kept.");
    }
    if (first.rotated || second.rotated) {
        refuse("此 PDF 使用了页面旋转，无法确认实际卷布方向；请使用已验证的打印流程。",
               "This PDF uses page rotation, so its physical roll orientation cannot be confirmed. Use the previously "
               "verified print workflow.");
    }
    if (!matchingBounds(first.mediaBox, first.cropBox) || !matchingBounds(second.mediaBox, second.cropBox)) {
        refuse("此 PDF 的裁切区域与完整页面不同，未打开直接打印以避免作品被剪切。",
               "The PDF crop area differs from the full page. Direct printing was not opened to avoid cropping the "
               "artwork.");
    }
    if (!first.userUnit) {
        refuse("PDF 的 UserUnit 不是有效数值，未打开打印。", "The PDF UserUnit is not a valid number. Print was not opened.");
    }
    const NativePrintGeometry geometry(first.mediaBox, *first.userUnit, second.mediaBox, expectedWidthInches,
                                       expectedHeightInches);
    return NativePrintSource(std::move(file), status.st_size, status.st_mtim, geometry);
}

} // namespace vaskel
