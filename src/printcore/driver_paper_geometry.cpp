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

std::optional<QString> paperKey(QStringView keyPart)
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

std::optional<Size> paperSize(QStringView valuePart)
{
    const QString unquoted = valuePart.toString().remove(u'"');
    std::vector<double> numbers;
    for (const QStringView piece : whiteSpaceTokens(unquoted)) {
        if (const std::optional<double> number = wholeNumber(piece.toUtf8().toStdString())) {
            numbers.push_back(*number);
        }
    }
    const auto usable = [](double number) { return std::isfinite(number) && number > 0; };
    if (numbers.size() != 2 || !usable(numbers[0]) || !usable(numbers[1])) {
        return std::nullopt;
    }
    return Size{numbers[0], numbers[1]};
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

} // namespace

std::map<QString, Size> DriverPaperGeometry::read(const QString& queueName, const std::string& schedulerAddress)
{
    if (!PrinterQueueName::isValid(queueName)) {
        return {};
    }
    try {
        const std::optional<QByteArray> ppd = downloadPPD(queueName, schedulerAddress);
        return ppd ? paperDimensions(*ppd) : std::map<QString, Size>();
    } catch (const std::exception&) {
        return {};
    }
}

std::map<QString, Size> DriverPaperGeometry::paperDimensions(const QByteArray& ppd)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(ppd);
    if (decoder.hasError()) {
        return {};
    }
    std::map<QString, Size> sizes;
    for (const QStringView line : textLines(text)) {
        if (!line.startsWith(u"*PaperDimension ")) {
            continue;
        }
        QStringView rest = line.sliced(16);
        while (rest.startsWith(u':')) {
            rest = rest.sliced(1);
        }
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0 || colon + 1 == rest.size()) {
            continue;
        }
        const std::optional<QString> key = paperKey(rest.first(colon));
        const std::optional<Size> size = paperSize(rest.sliced(colon + 1));
        if (key && size) {
            sizes.insert_or_assign(*key, *size);
        }
    }
    return sizes;
}

} // namespace vaskel
