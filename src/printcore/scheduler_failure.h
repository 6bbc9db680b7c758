// Why a request to the CUPS scheduler failed, as the operator reads it: the scheduler's own text
// stands alone only where it answered; otherwise the operator reads first, in the current
// language, what became of the print.
#pragma once

#include "printcore/ipp_exchange.h"

#include <QString>

#include <cups/cups.h>

#include <string>

namespace vaskel {

struct SchedulerFailure {
    // The IPP status of the scheduler's answer as the number it sent, and its "status-message"
    // (empty for none).
    int answerStatus = IPP_STATUS_ERROR_INTERNAL;
    std::string answerText;
    // Whether a connection to the scheduler was made at all.
    bool connected = true;
    // The system's error number of the connection's failure, 0 for none.
    int connectionError = 0;
    // The scheduler's HTTP status, 0 when no answer came.
    int httpStatus = 0;
    // An answer came but could not be read.
    bool unreadable = false;

    // The failure of an exchange that did not succeed.
    static SchedulerFailure of(const IPPExchange& exchange);

    // With an answer of HTTP status 200: the scheduler's text, or when it gave none the name of
    // its IPP status ("0x" and four hexadecimal digits for one libcups does not name). With
    // another HTTP status: "The print system
    // answered with HTTP status N and did not take the job." Without an answer, a sentence in the
    // current language says that the print was not sent: the print system could not be reached;
    // its answer could not be read; or the connection to it broke, with the system's description
    // of the connection's error number when there is one.
    QString description() const;
};

} // namespace vaskel
