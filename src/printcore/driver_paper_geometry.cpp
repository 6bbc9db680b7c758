/*
 * Fetches a queue's PPD driver file from the print scheduler over HTTP and reads its paper sizes
 * and largest custom page height. servedPPD checks the queue name and calls downloadPPD.
 * downloadPPD works under one SchedulerDeadline, streams the answer into an anonymous memory file
 * and reads it back within largestDriverFile bytes; a failure gives either nothing or a
 * VaskelError with a localized message. forEachEntry decodes the PPD as UTF-8 and hands each
 * matching line's key and value to a callback, where paperSize and greatestValue parse numbers
 * through wholeNumber. read turns VaskelError into an empty map, while longestCustomPage lets it
 * through.
 */
#include "printcore/driver_paper_geometry.h"

#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_text.h"
#include "printcore/http_exchange.h"
#include "printcore/printer_queue_name.h"
#include "printcore/scheduler_connection.h"
#include "printcore/scheduler_deadline.h"

#include <QStringDecoder>

#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace vaskel {
namespace {

// A number the entry cannot use: it counts, but is neither finite nor positive.
constexpr double unusable = std::numeric_limits<double>::quiet_NaN();

// Takes one optional sign, an optional "0x" or "0X" prefix for hex, and what from_chars reads in
// that format: "612" gives 612, "-0x10" gives -16 and "1.5e2" gives 150, while "--5" and "0x" give
// nothing.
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
    // An overflowing value such as "1e400" still counts as a number but is NaN, so it takes a
    // place in paperSize's count without being usable.
    if (error == std::errc::result_out_of_range) {
        return unusable;
    }
    // The sign is applied here because it was removed before parsing: "-7" gives -7 and "+7" gives
    // 7.
    return negative ? -value : value;
}

// Leading slashes are dropped, the key runs to the next slash and is trimmed: "Letter/US Letter"
// gives "Letter", "/Height" gives "Height", and "/" gives nothing.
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
    // NaN fails isfinite, so overflowed numbers and infinities are refused here.
    return std::isfinite(number) && number > 0;
}

std::optional<Size> paperSize(QStringView valuePart)
{
    // Quotes are removed everywhere, and tokens that are not numbers are skipped rather than
    // refused. "\"612 792\"" and "612 points 792" both give 612 by 792, while "612" alone or "612
    // 792 0" give nothing.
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
    // Exactly four tokens are needed: "2 points 0 1000" gives 1000, and the least value is not
    // compared with it.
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
    // Stateless decoding with an error check refuses the whole file on any invalid UTF-8 byte, so
    // no entry of a mis-encoded PPD is used.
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
        // The value after the colon must not be empty. Example: "*PaperDimension Letter/US Letter:
        // \"612 792\"" calls entry("Letter", " \"612 792\"").
        if (colon < 0 || colon + 1 == rest.size()) {
            continue;
        }
        if (const std::optional<QString> key = entryKey(rest.first(colon))) {
            entry(*key, rest.sliced(colon + 1));
        }
    }
}

// The bound is shown in MiB, shifted down and so rounded down: a bound of 8,388,608 bytes shows as
// 8.
[[noreturn]] void driverFileTooLarge(const QString& queueName, const std::string& resource)
{
    throw VaskelError::invalid(
        localizedText("队列“%1”的驱动文件“%2”大于 %3 MiB，远超驱动文件应有的大小，未读取。",
                      "The driver file “%2” of the queue “%1” is larger than %3 MiB, far more than a driver file "
                      "holds. It was not read.")
            .arg(queueName, QString::fromStdString(resource), QString::number(DriverPaperGeometry::largestDriverFile >> 20)));
}

[[noreturn]] void driverFileLate(const QString& queueName, const std::string& resource,
                                 const SchedulerDeadline& deadline)
{
    throw VaskelError::invalid(
        localizedText("打印系统未在 %3 秒内发送完队列“%1”的驱动文件“%2”，未读取。",
                      "The print system did not send the driver file “%2” of the queue “%1” within %3 s. It was not "
                      "read.")
            .arg(queueName, QString::fromStdString(resource), deadline.limitInSeconds()));
}

[[noreturn]] void driverFileCutShort(const QString& queueName, const std::string& resource)
{
    throw VaskelError::invalid(
        localizedText("打印系统未完整发送队列“%1”的驱动文件“%2”，未读取。",
                      "The print system did not send the driver file “%2” of the queue “%1” whole. It was not read.")
            .arg(queueName, QString::fromStdString(resource)));
}

[[noreturn]] void driverFileUnreadable(const QString& queueName, const std::string& resource)
{
    throw VaskelError::invalid(
        localizedText("打印系统发送队列“%1”的驱动文件“%2”时的应答无法读取，未读取该文件。",
                      "The print system's answer with the driver file “%2” of the queue “%1” could not be read. The "
                      "file was not read.")
            .arg(queueName, QString::fromStdString(resource)));
}

std::optional<QByteArray> downloadPPD(const QString& queueName, const std::string& schedulerAddress,
                                      std::chrono::milliseconds timeLimit, std::stop_token stop)
{
    SchedulerDeadline deadline(timeLimit, std::move(stop));
    // A queue "q" is asked for as "/printers/q.ppd".
    const std::string resource = "/printers/" + queueName.toStdString() + ".ppd";
    // The stop is checked before the deadline, so a cancelled download reports cancellation even
    // when the time has also run out.
    const auto giveUpWhenEnded = [&] {
        deadline.throwIfStopped();
        if (deadline.passed()) {
            driverFileLate(queueName, resource, deadline);
        }
    };
    const SchedulerAddress address = SchedulerAddress::parse(schedulerAddress);
    const SchedulerConnection connection = deadline.connect(address);
    // Checked before the connection is tested, so a connect that lasted past the deadline reports
    // lateness, not a missing connection.
    giveUpWhenEnded();
    // The file gathers in an anonymous memory file, which costs no memory of this process, and is
    // read from there at its final size: a growing array would hold its earlier sizes at once.
    const FileDescriptor copy(memfd_create("ppd", MFD_CLOEXEC));
    if (!connection || !copy.isOpen()) {
        return std::nullopt;
    }
    const int socket = httpGetFd(connection.get());
    deadline.hold(socket);
    bool copied = true;
    int status = 0;
    try {
        status = HTTPExchange::get(socket, address.hostField(), resource, deadline,
                                DriverPaperGeometry::largestDriverFile, [&](std::span<const char> piece) {
                                    // After one failed write, copied stays false and later pieces
                                    // are not written.
                                    copied = copied && writeAll(copy.get(), {piece.data(), piece.size()}) == 0;
                                });
    } catch (const HTTPExchange::Failure& failure) {
        // A failure caused by the stop or the deadline is reported as such before its kind is
        // looked at.
        giveUpWhenEnded();
        switch (failure.kind()) {
        // A request that was not sent, or only partly sent, gives nothing, like an absent file.
        case HTTPExchange::Failure::Kind::notSent:
        case HTTPExchange::Failure::Kind::partlySent:
            return std::nullopt;
        case HTTPExchange::Failure::Kind::broke:
        case HTTPExchange::Failure::Kind::waitEnded:
            // These helpers never return, so each case ends here without a break.
            driverFileCutShort(queueName, resource);
        case HTTPExchange::Failure::Kind::malformed:
            driverFileUnreadable(queueName, resource);
        case HTTPExchange::Failure::Kind::tooLarge:
            driverFileTooLarge(queueName, resource);
        }
    }
    giveUpWhenEnded();
    // Any status other than OK, such as 404 for a queue without a PPD, gives nothing, and so does
    // a failed copy.
    if (status != HTTP_STATUS_OK || !copied) {
        return std::nullopt;
    }
    // Opening the memory file through /proc/self/fd reads it from its start at its final size,
    // bounded again by largestDriverFile.
    return readRegularFile("/proc/self/fd/" + std::to_string(copy.get()), DriverPaperGeometry::largestDriverFile);
}

// The PPD the scheduler serves for the queue; nothing for a name PrinterQueueName::isValid
// refuses or when there is none to be had. Throws VaskelError for one above the bound, one that
// did not come within `timeLimit`, one cut short or one whose answer could not be read, and
// OperationCancelled once `stop` is requested.
std::optional<QByteArray> servedPPD(const QString& queueName, const std::string& schedulerAddress,
                                    std::chrono::milliseconds timeLimit, std::stop_token stop)
{
    // An invalid name gives nothing without contacting the scheduler.
    if (!PrinterQueueName::isValid(queueName)) {
        return std::nullopt;
    }
    try {
        return downloadPPD(queueName, schedulerAddress, timeLimit, std::move(stop));
    } catch (const VaskelError&) {
        throw;
    } catch (const OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::map<QString, Size> DriverPaperGeometry::read(const QString& queueName, const std::string& schedulerAddress,
                                                  std::chrono::milliseconds timeLimit, std::stop_token stop)
{
    try {
        const std::optional<QByteArray> ppd = servedPPD(queueName, schedulerAddress, timeLimit, std::move(stop));
        // A file too large, late, cut short or unreadable gives an empty map, the same as no file;
        // cancellation still propagates.
        return ppd ? paperDimensions(*ppd) : std::map<QString, Size>();
    } catch (const VaskelError&) {
        return {};
    }
}

std::optional<double> DriverPaperGeometry::longestCustomPage(const QString& queueName,
                                                             const std::string& schedulerAddress,
                                                             std::chrono::milliseconds timeLimit,
                                                             std::stop_token stop)
{
    // Unlike read, this lets VaskelError reach the caller, so a late or damaged file is told apart
    // from a driver without a custom page size.
    const std::optional<QByteArray> ppd = servedPPD(queueName, schedulerAddress, timeLimit, std::move(stop));
    return ppd ? longestCustomPageHeight(*ppd) : std::nullopt;
}

std::map<QString, Size> DriverPaperGeometry::paperDimensions(const QByteArray& ppd)
{
    std::map<QString, Size> sizes;
    forEachEntry(ppd, u"*PaperDimension ", [&sizes](const QString& key, QStringView value) {
        if (const std::optional<Size> size = paperSize(value)) {
            // insert_or_assign lets a later entry with the same key replace an earlier one.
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
                // The last usable Height entry wins, not the largest of several.
                longest = greatest;
            }
        }
    });
    return longest;
}

} // namespace vaskel
