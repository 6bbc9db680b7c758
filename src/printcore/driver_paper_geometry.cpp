#include "printcore/driver_paper_geometry.h"

#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "printcore/cups_text.h"
#include "printcore/printer_queue_name.h"
#include "printcore/scheduler_connection.h"

#include <QStringDecoder>

#include <sys/mman.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace vaskel {
namespace {

// A number the entry cannot use: it counts, but is neither finite nor positive.
constexpr double unusable = std::numeric_limits<double>::quiet_NaN();

std::optional<double> wholeNumber(std::string_view text)
{
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    std::chars_format format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    // from_chars takes a "-" of its own, and "inf" or "nan" after "0x".
    const auto isDigitOrPoint = [format](char c) {
        return (c >= '0' && c <= '9') || c == '.'
            || (format == std::chars_format::hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    if (text.empty() || (format == std::chars_format::hex && !isDigitOrPoint(text.front())) || text.front() == '-') {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        return unusable;
    }
    return negative ? -value : value;
}

std::optional<QString> entryKey(QStringView keyPart)
{
    while (keyPart.startsWith(u'/')) {
        keyPart = keyPart.sliced(1);
    }
    const qsizetype slash = keyPart.indexOf(u'/');
    const QStringView key = trimmedHorizontalSpace(slash < 0 ? keyPart : keyPart.first(slash));
    if (key.isEmpty()) {
        return std::nullopt;
    }
    return key.toString();
}

bool usable(double number)
{
    return std::isfinite(number) && number > 0;
}

std::optional<Size> paperSize(QStringView valuePart)
{
    const QString unquoted = valuePart.toString().remove(u'"');
    std::vector<double> numbers;
    for (const QStringView piece : whiteSpaceTokens(unquoted)) {
        if (const std::optional<double> number = wholeNumber(piece.toUtf8().toStdString())) {
            numbers.push_back(*number);
        }
    }
    if (numbers.size() != 2 || !usable(numbers[0]) || !usable(numbers[1])) {
        return std::nullopt;
    }
    return Size{numbers[0], numbers[1]};
}

// The greatest value of a custom page parameter's "order type least greatest".
std::optional<double> greatestValue(QStringView valuePart)
{
    const QString unquoted = valuePart.toString().remove(u'"');
    const std::vector<QStringView> pieces = whiteSpaceTokens(unquoted);
    if (pieces.size() != 4) {
        return std::nullopt;
    }
    const std::optional<double> greatest = wholeNumber(pieces[3].toUtf8().toStdString());
    return greatest && usable(*greatest) ? greatest : std::nullopt;
}

// Calls `entry(key, valuePart)` for each line of the PPD text `ppd` that begins with `keyword`
// (its one space included), in file order; nothing when `ppd` is not valid UTF-8.
void forEachEntry(const QByteArray& ppd, QStringView keyword,
                  const std::function<void(const QString&, QStringView)>& entry)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(ppd);
    if (decoder.hasError()) {
        return;
    }
    for (const QStringView line : textLines(text)) {
        if (!line.startsWith(keyword)) {
            continue;
        }
        QStringView rest = line.sliced(keyword.size());
        while (rest.startsWith(u':')) {
            rest = rest.sliced(1);
        }
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0 || colon + 1 == rest.size()) {
            continue;
        }
        if (const std::optional<QString> key = entryKey(rest.first(colon))) {
            entry(*key, rest.sliced(colon + 1));
        }
    }
}

std::optional<QByteArray> downloadPPD(const QString& queueName, const std::string& schedulerAddress)
{
    const SchedulerConnection connection = connectToScheduler(SchedulerAddress::parse(schedulerAddress));
    const FileDescriptor copy(memfd_create("ppd", MFD_CLOEXEC));
    if (!connection || !copy.isOpen()) {
        return std::nullopt;
    }
    const std::string resource = "/printers/" + queueName.toStdString() + ".ppd";
    if (cupsGetFd(connection.get(), resource.c_str(), copy.get()) != HTTP_STATUS_OK) {
        return std::nullopt;
    }
    return readRegularFile("/proc/self/fd/" + std::to_string(copy.get()));
}

// The PPD the scheduler serves for the queue; nothing for a name PrinterQueueName::isValid
// refuses or when there is none to be had.
std::optional<QByteArray> servedPPD(const QString& queueName, const std::string& schedulerAddress)
{
    if (!PrinterQueueName::isValid(queueName)) {
        return std::nullopt;
    }
    try {
        return downloadPPD(queueName, schedulerAddress);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::map<QString, Size> DriverPaperGeometry::read(const QString& queueName, const std::string& schedulerAddress)
{
    const std::optional<QByteArray> ppd = servedPPD(queueName, schedulerAddress);
    return ppd ? paperDimensions(*ppd) : std::map<QString, Size>();
}

std::optional<double> DriverPaperGeometry::longestCustomPage(const QString& queueName,
                                                             const std::string& schedulerAddress)
{
    const std::optional<QByteArray> ppd = servedPPD(queueName, schedulerAddress);
    return ppd ? longestCustomPageHeight(*ppd) : std::nullopt;
}

std::map<QString, Size> DriverPaperGeometry::paperDimensions(const QByteArray& ppd)
{
    std::map<QString, Size> sizes;
    forEachEntry(ppd, u"*PaperDimension ", [&sizes](const QString& key, QStringView value) {
        if (const std::optional<Size> size = paperSize(value)) {
            sizes.insert_or_assign(key, *size);
        }
    });
    return sizes;
}

std::optional<double> DriverPaperGeometry::longestCustomPageHeight(const QByteArray& ppd)
{
    std::optional<double> longest;
    forEachEntry(ppd, u"*ParamCustomPageSize ", [&longest](const QString& key, QStringView value) {
        if (key == u"Height") {
            if (const std::optional<double> greatest = greatestValue(value)) {
                longest = greatest;
            }
        }
    });
    return longest;
}

} // namespace vaskel
