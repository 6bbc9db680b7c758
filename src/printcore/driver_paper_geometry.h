// The paper sizes a queue's driver offers, from the "*PaperDimension" entries of the queue's PPD:
// each paper-size keyword with its physical size in PostScript points, as the driver writes it (no
// unit conversion), and the longest custom page it takes. The sizes are purely informative:
// nothing is printed, chosen or changed from them; the longest custom page only keeps a longer
// roll from being sent to the queue.
#pragma once

#include "kit/layout/rect.h"
#include "printcore/scheduler_deadline.h"
#include "printcore/tool_locations.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

namespace vaskel::DriverPaperGeometry {

// The largest PPD taken from the scheduler: 16 MiB, far above any real driver's (a few hundred
// KiB at most). A larger one takes hardly more memory than this while it is refused.
inline constexpr qsizetype largestDriverFile = qsizetype(16) << 20;

// The paper sizes of the queue `queueName` on the scheduler at `schedulerAddress` ("host" or
// "host:port"; the program always uses the default). Only a name that PrinterQueueName::isValid
// accepts is asked for. The PPD is the one the scheduler serves for the queue, fetched with a
// plain GET (HTTPExchange::get) on a connection of its own (never read from the scheduler's folders,
// whatever CUPS_SERVER or client.conf say; no authentication or encryption is offered, so an
// answer other than 200 means no PPD). At most largestDriverFile bytes of it are read; the
// downloaded copy lives in an anonymous memory file that is gone once it is read, and is parsed
// with paperDimensions(). The read, connecting included, ends by one SchedulerDeadline of
// `timeLimit` (at once for a limit of 0 or less), whatever the scheduler sends meanwhile.
// Gives an empty map for a refused name, a scheduler that cannot be reached or to which the
// request cannot be sent, a definite answer that there is no PPD (any status but 200: an unknown
// queue, a raw queue) and for every failure that longestCustomPage() refuses by name. The
// scheduler matches queue names ignoring case, as it does for every request. Throws
// OperationCancelled once `stop` is requested, and nothing else. Blocks until the file has come
// or the deadline has ended: not for the main thread.
std::map<QString, Size> read(const QString& queueName,
                             const std::string& schedulerAddress = ToolLocations().schedulerAddress,
                             std::chrono::milliseconds timeLimit = schedulerTimeLimit, std::stop_token stop = {});

// The longest page the queue's driver takes as a custom size, in points:
// longestCustomPageHeight() of the PPD that read() fetches. Nothing when the PPD states none or
// there is none (as read() gives an empty map). Once the request is out, a read that fails is
// refused, so that a roll is not sent unchecked: throws VaskelError naming the queue's driver
// file, with the bound when the PPD is above largestDriverFile (as its length states or as it
// comes), with `timeLimit` in seconds when the deadline passed first (at once for a limit of 0 or
// less), as not sent whole when the connection broke or ended before the answer did (before its
// stated length, its last chunk or, for an answer that states neither, in a reset), and as an
// answer that could not be read when it is not HTTP as HTTPExchange::get takes it (a head line
// without a colon, a head above HTTPExchange::largestHead, a chunk-size line that is no number).
// Throws OperationCancelled once `stop` is requested. Blocks as read() does.
std::optional<double> longestCustomPage(const QString& queueName,
                                        const std::string& schedulerAddress = ToolLocations().schedulerAddress,
                                        std::chrono::milliseconds timeLimit = schedulerTimeLimit,
                                        std::stop_token stop = {});

// The "*PaperDimension" entries of the PPD text `ppd`, by keyword; empty when `ppd` is not valid
// UTF-8. The text is cut into lines at every line break (see cups_text.h). A line counts only
// when it begins with "*PaperDimension " exactly (case and the one space included). Its rest,
// after any leading ":" characters, splits at the first ":" into a key part and a value part,
// both needed and non-empty. The key is the first non-empty piece of the key part split at "/"
// (the translation string after the "/" is dropped), trimmed of spaces (Unicode Zs) and tabs; a
// key that trims to nothing skips the line. The value part, without its double quotes, is split
// at white space; each piece that is, as a whole, one number in C syntax (an optional sign, then
// decimal digits with an optional point and exponent, hexadecimal digits after "0x" with an
// optional point and "p" exponent, or "inf", "infinity", "nan") is a number of the entry, other
// pieces are ignored; a number beyond the range of a double is one that cannot be used. An entry
// needs exactly two numbers, both finite and greater than 0: the width, then the height. A later
// entry replaces an earlier one of the same key. The numbers are read without the C library, so
// the user's locale cannot change them.
std::map<QString, Size> paperDimensions(const QByteArray& ppd);

// The greatest height of a custom page that the PPD text `ppd` states: of its
// "*ParamCustomPageSize " entries, read as paperDimensions() reads its entries, those whose key is
// "Height" and whose value, without its double quotes, is four pieces apart at white space (the
// parameter's order, its type, the least and the greatest value); the greatest value is a number
// as paperDimensions() reads them, finite and greater than 0. The last such entry counts; nothing
// without one, or when `ppd` is not valid UTF-8.
std::optional<double> longestCustomPageHeight(const QByteArray& ppd);

} // namespace vaskel::DriverPaperGeometry
