// Why a request to the CUPS scheduler failed, as the operator reads it. libcups keeps the outcome
// of the last request per thread, and a connection that breaks often leaves it reading as a
// success: nothing recorded, so the success of the request before still stands, or the system's
// description of error number 0 ("Success"). Its text is shown as it is only where it names the
// failure; otherwise what became of the connection is described.
#pragma once

#include <QString>

#include <cups/cups.h>

#include <string>

namespace vaskel {

struct SchedulerFailure {
    // What libcups recorded last on this thread: cupsLastError() and cupsLastErrorString()
    // (empty for none).
    ipp_status_t libraryStatus = IPP_STATUS_OK;
    std::string libraryText;
    // Whether a connection to the scheduler was made at all.
    bool connected = true;
    // The connection's httpError(): the system's error number, 0 for none.
    int connectionError = 0;
    // What the failed step returned: the scheduler's HTTP status, or HTTP_STATUS_ERROR when no
    // answer came.
    http_status_t httpStatus = HTTP_STATUS_ERROR;

    // The failure as libcups reports it now on this thread, after a step on `connection` (null
    // when none could be made) returned `status`.
    static SchedulerFailure observe(http_t* connection, http_status_t status);

    // libcups' text, when it recorded a failure and its text neither is empty nor reads as a
    // success. Otherwise a sentence in the current language, the first that applies: the print
    // system could not be reached; the connection broke, with the system's description of its
    // error; the scheduler answered with an HTTP status of 300 or more; the scheduler closed the
    // connection without confirming the job. libcups' text follows in parentheses when it
    // recorded a failure with a text, since that text is then about this very failure.
    QString description() const;
};

} // namespace vaskel
