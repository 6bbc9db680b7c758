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

    // The failure of a print in whole sentences of the current language, each followed by the
    // next with no more than a space: with an answer of HTTP status 200, "The print system did not
    // take the job: <its text>" (its text given a full stop where it ends without a mark that ends
    // a sentence), or, when it gave no text, "The print system answered with IPP status <name> and
    // did not take the job." and whatToCheck(). With another HTTP status: "The print system
    // answered with HTTP status N and did not take the job." and whatToCheck(). Without an answer,
    // a sentence says that the print was not sent: the print system could not be reached (and
    // whatToCheck()); its answer could not be read; or the connection to it broke, with the
    // system's description of the connection's error number when there is one.
    QString description() const;

    // The name of the IPP status as libcups has it, or "0x" and four hexadecimal digits for one it
    // does not name.
    QString statusName() const;

    // What the operator can check when the status alone does not say, as a sentence in the
    // current language to follow another (in English, after a space): an encrypted connection
    // asked for (HTTP 426), which the program never makes; access rules that refuse this user
    // (HTTP 403, IPP client-error-forbidden or client-error-not-authorized); a busy print system
    // (HTTP 503, IPP server-error-service-unavailable or server-error-busy); a print system that
    // is not running when it could not be reached; otherwise, for any other status, its error
    // log. Empty when the print system was reached but gave no answer that could be read.
    QString whatToCheck() const;
};

} // namespace vaskel
