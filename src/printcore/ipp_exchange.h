// One IPP operation on the print scheduler, on a connection of its own made within a deadline that
// then holds it, sent and read by the program itself over HTTP (HTTPExchange): nothing waits on its
// own terms, nothing is sent again, and no one is asked for a password. What came of it is told
// as far as the program knows it: whether the scheduler can have acted on the request at all,
// and its answer when it gave one.
#pragma once

#include "printcore/http_exchange.h"
#include "printcore/scheduler_connection.h"
#include "printcore/scheduler_deadline.h"

#include <QtGlobal>

#include <cups/cups.h>

#include <memory>
#include <string>

namespace vaskel {

using IPPMessage = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

// The largest answer read: 4 MiB, far above what the program's requests are answered with.
inline constexpr qsizetype largestIPPAnswer = qsizetype(4) << 20;

// "ipp://host:port/printers/<queue>" for the scheduler at `address`.
std::string printerURI(const SchedulerAddress& address, const std::string& queue);

// A request for `operation` on the printer at `printerURI`, from this user (cupsUser()).
IPPMessage ippRequest(ipp_op_t operation, const std::string& printerURI);

struct IPPExchange {
    enum class Stage : unsigned char {
        // No connection could be made: the scheduler has nothing of the request.
        unreached,
        // The request did not go out whole, and no byte of its document did: the scheduler acted
        // on nothing.
        unsent,
        // The request's document went out in part: the scheduler acted on nothing whole.
        partlySent,
        // The whole request went out but no answer could be read: whether the scheduler acted on
        // it is not known.
        unanswered,
        // The scheduler answered (httpStatus; with 200, the IPP answer read whole in `answer`).
        answered,
    };

    Stage stage = Stage::unreached;
    // The system's error number of the connection's failure; 0 for none.
    int systemError = 0;
    // An answer came but could not be read: after the whole request, one that is not HTTP or IPP
    // as the program reads it or is larger than largestIPPAnswer (stage unanswered); before it,
    // an IPP answer that could not be read (stage unsent or partlySent).
    bool unreadable = false;
    int httpStatus = 0;
    IPPMessage answer{nullptr, &ippDelete};
    // Whether the whole request went out before the answer came.
    bool requestWhole = false;
    // With stage unanswered: the scheduler ended the connection, or it broke, before the answer
    // came whole, so that nothing more of the request reaches the scheduler. Not when the wait
    // for the answer ended first or the answer could not be read: what the program sent may then
    // still be on its way.
    bool hungUp = false;
    // With a document and stage unanswered, when the wait for the answer ended first: the
    // connection, kept open so that cutOff() can see what the scheduler does with its end.
    SchedulerConnection connection{nullptr, &httpClose};

    // The IPP status of the answer as the number it sent, which libcups may not name;
    // IPP_STATUS_ERROR_INTERNAL without one.
    int status() const;
    // The scheduler answered with HTTP 200 and an IPP status of the successful class (0x0000 to
    // 0x00ff), whatever else it says, such as that it ignored some of the request's attributes.
    bool succeeded() const;
    // The scheduler refused the request for want of a sign-in: HTTP 401, or the IPP status
    // "client-error-not-authenticated".
    bool wantsSignIn() const;
    // Whether nothing more of an unanswered request can reach the scheduler now: it hung up, or
    // the kept connection has ended since, closed or reset by the scheduler (a scheduler that
    // restarts does, and loses what it had not read) or reset by the program's end, shut down by
    // the deadline, when the scheduler's answer comes after all. Not while the connection stands,
    // nor when it is not known.
    bool cutOff() const;

    // Sends `request` to `resource` of the scheduler at `address` on a new connection, made within
    // `deadline`, which then holds it (SchedulerDeadline::hold); with `document`, the document's
    // bytes follow the request as HTTPExchange::post() sends them. What `document` throws passes
    // through. The connection is closed on return unless it is kept as `connection`. Looks neither
    // at the deadline's ending nor at the answer's status: the caller judges both.
    static IPPExchange perform(SchedulerDeadline& deadline, const SchedulerAddress& address,
                               const std::string& resource, ipp_t& request,
                               const HTTPExchange::Document* document = nullptr);
};

} // namespace vaskel
