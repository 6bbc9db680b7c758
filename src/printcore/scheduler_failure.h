// Why a request to the CUPS scheduler failed, as the operator reads it. libcups keeps the outcome
// of the last request per thread, and a connection that breaks often leaves it reading as a
// success: nothing recorded, so the success of the request before still stands, or the system's
// description of error number 0 ("Success"); and when it names the failure, its text is the C
// library's wording of a socket error, whatever the program's language. Its text stands alone only
// where it is the scheduler's answer; otherwise the operator reads first, in the current language,
// what became of the job.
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

    // The scheduler's own text when it answered: libcups' text, when it recorded a failure with a
    // text that neither is empty nor reads as a success and the step ended with the scheduler's
    // answer (HTTP status 200, or 300 and more); "The print system answered with HTTP status N
    // and did not take the job." for an HTTP status of 300 or more without such a text.
    // Otherwise the job was not sent, and a sentence in the current language says so first: the
    // print system could not be reached, or the print was not sent because the connection to it
    // broke, with the system's description of the connection's error number when there is one.
    // libcups' text follows in parentheses when it is such a text and does not repeat that
    // description.
    QString description() const;
};

} // namespace vaskel
