// The queue names this program asks the scheduler about by name. The scheduler allows more ("+",
// "@", non-ASCII letters), but a name of only these characters goes into a request path or a
// printer address as it is, with nothing to quote.
#pragma once

#include <QString>

namespace vaskel::PrinterQueueName {

// True exactly when `name` is not empty and every character is an ASCII letter, an ASCII digit,
// "_", "." or "-".
bool isValid(const QString& name);

} // namespace vaskel::PrinterQueueName
