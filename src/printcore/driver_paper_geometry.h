// The paper sizes a queue's driver offers, from the "*PaperDimension" entries of the queue's PPD:
// each paper-size keyword with its physical size in PostScript points, as the driver writes it (no
// unit conversion), and the longest custom page it takes. The sizes are purely informative:
// nothing is printed, chosen or changed from them; the longest custom page only keeps a longer
// roll from being sent to the queue.
#pragma once

#include "kit/layout/rect.h"
#include "printcore/tool_locations.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace vaskel::DriverPaperGeometry {

// The largest PPD taken from the scheduler: 16 MiB, far above any real driver's (a few hundred
// KiB at most). A larger one takes hardly more memory than this while it is refused.
inline constexpr qsizetype largestDriverFile = qsizetype(16) << 20;

// How long a read of a queue's driver file may take as a whole: connecting, the request, the
// answer's head and the file.
inline constexpr std::chrono::milliseconds driverFileTimeLimit = std::chrono::seconds(30);

// The paper sizes of the queue `queueName` on the scheduler at `schedulerAddress` ("host" or
// "host:port"; the program always uses the default). Only a name that PrinterQueueName::isValid
// accepts is asked for. The PPD is the one the scheduler serves for the queue, fetched with a
// plain GET on a connection of its own (never read from the scheduler's folders, whatever
// CUPS_SERVER or client.conf say; no authentication or encryption is offered, so an answer other
// than 200 means no PPD). At most one byte past largestDriverFile of it is read; the downloaded
// copy lives in an anonymous memory file that is gone once it is read, and is parsed with
// paperDimensions(). An answer that states its length, or comes in chunks, counts only when it
// arrives whole; one that states neither ends with the connection and is taken as it came. Never
// throws: a refused name, a scheduler that cannot be reached, an unknown queue, one without a PPD
// (a raw queue), a PPD above largestDriverFile, one that has not come whole within `timeLimit` or
// one whose answer broke off before its stated end give an empty map. The scheduler matches queue
// names ignoring case, as it does for every request. Blocks until the file has come or
// `timeLimit` has passed (by a fraction of a second at most, whatever the scheduler sends
// meanwhile): not for the main thread.
std::map<QString, Size> read(const QString& queueName,
                             const std::string& schedulerAddress = ToolLocations().schedulerAddress,
                             std::chrono::milliseconds timeLimit = driverFileTimeLimit);

// The longest page the queue's driver takes as a custom size, in points:
// longestCustomPageHeight() of the PPD that read() fetches. Nothing when the PPD states none or
// cannot be had. Throws VaskelError naming the queue's driver file when the scheduler does not
// hand it over whole, so that a roll is not sent unchecked: with the bound when the PPD is above
// largestDriverFile, with `timeLimit` in seconds when the scheduler has not sent it whole within
// that time, and as not sent whole when its answer broke off before its stated length or last
// chunk. Blocks as read() does.
std::optional<double> longestCustomPage(const QString& queueName,
                                        const std::string& schedulerAddress = ToolLocations().schedulerAddress,
                                        std::chrono::milliseconds timeLimit = driverFileTimeLimit);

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
