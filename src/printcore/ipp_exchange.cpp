/*
 * Codes an IPP request into bytes through libcups, posts them with HTTPExchange on a connection
 * the deadline makes and holds, and decodes the body of a 200 answer back into an IPP message.
 * perform maps each outcome, whether an HTTP status or a Failure kind, onto how much of the
 * request the scheduler can have seen. It keeps the connection only when the wait for a document's
 * answer ended, so that cutOff can later read the socket's TCP state. printerURI and ippRequest
 * build the URI and the operation attributes each request starts with.
 */
#include "printcore/ipp_exchange.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace vaskel {
namespace {

// The bytes of `request`; nothing when it cannot be coded.
std::optional<std::string> encoded(ipp_t& request)
{
    std::string bytes;
    // Coding leaves the message at its end: it starts again from its beginning.
    ippSetState(&request, IPP_STATE_IDLE);
    // The callback appends every piece and reports it all taken, so coding never stops for want of
    // room.
    const ipp_state_t state = ippWriteIO(
        &bytes,
        [](void* into, ipp_uchar_t* data, size_t size) -> ssize_t {
            static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), size);
            return ssize_t(size);
        },
        1, nullptr, &request);
    // IPP_STATE_DATA is where writing ends once the whole message is out; any other state means it
    // stopped partway.
    if (state != IPP_STATE_DATA) {
        return std::nullopt;
    }
    return bytes;
}

// The IPP message `bytes` hold; null when they hold none whole.
IPPMessage decoded(std::string_view bytes)
{
    IPPMessage message(ippNew(), &ippDelete);
    // The callback shrinks the view as it copies and yields 0 bytes once it is empty, so a
    // cut-short answer never reaches IPP_STATE_DATA and the message is dropped.
    const ipp_state_t state = ippReadIO(
        &bytes,
        [](void* from, ipp_uchar_t* data, size_t size) -> ssize_t {
            auto* const rest = static_cast<std::string_view*>(from);
            const std::size_t count = std::min(size, rest->size());
            std::memcpy(data, rest->data(), count);
            rest->remove_prefix(count);
            return ssize_t(count);
        },
        1, nullptr, message.get());
    if (state != IPP_STATE_DATA) {
        message.reset();
    }
    return message;
}

} // namespace

std::string printerURI(const SchedulerAddress& address, const std::string& queue)
{
    char uri[HTTP_MAX_URI];
    // HTTP_URI_CODING_ALL has libcups code every part of the URI, the queue name included.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, address.host.c_str(), address.port,
                     "/printers/%s", queue.c_str());
    return uri;
}

IPPMessage ippRequest(ipp_op_t operation, const std::string& printerURI)
{
    IPPMessage request(ippNewRequest(operation), &ippDelete);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerURI.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

int IPPExchange::status() const
{
    return answer ? int(ippGetStatusCode(answer.get())) : IPP_STATUS_ERROR_INTERNAL;
}

bool IPPExchange::succeeded() const
{
    const int answered = status();
    // An unreadable 200 keeps its httpStatus but leaves stage answered, so the stage check is what
    // rejects it.
    return stage == Stage::answered && httpStatus == HTTP_STATUS_OK && answered >= 0 && answered <= 0x00ff;
}

bool IPPExchange::wantsSignIn() const
{
    return stage == Stage::answered
        && (httpStatus == HTTP_STATUS_UNAUTHORIZED || status() == IPP_STATUS_ERROR_NOT_AUTHENTICATED);
}

bool IPPExchange::cutOff() const
{
    if (hungUp) {
        return true;
    }
    tcp_info info{};
    socklen_t size = sizeof info;
    // No kept connection, or a socket whose state cannot be read, counts as not known, hence not
    // cut off.
    if (!connection || getsockopt(httpGetFd(connection.get()), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return false;
    }
    // The program's own end was shut down when the wait ended; these states follow the
    // scheduler's closing or reset of its end, or the program's end reset by a late answer.
    switch (info.tcpi_state) {
    case TCP_CLOSE_WAIT:
    case TCP_CLOSING:
    case TCP_LAST_ACK:
    case TCP_TIME_WAIT:
    case TCP_CLOSE:
        return true;
    // Other states, such as those after the program's shutdown alone, leave the scheduler's end
    // still reading.
    default:
        return false;
    }
}

IPPExchange IPPExchange::perform(SchedulerDeadline& deadline, const SchedulerAddress& address,
                                 const std::string& resource, ipp_t& request, const HTTPExchange::Document* document)
{
    IPPExchange exchange;
    const std::optional<std::string> body = encoded(request);
    // Nothing was sent and no connection was made; the scheduler has none of it.
    if (!body) {
        exchange.stage = Stage::unsent;
        return exchange;
    }
    SchedulerConnection connection = deadline.connect(address);
    // The stage stays unreached.
    if (!connection) {
        return exchange;
    }
    const int socket = httpGetFd(connection.get());
    // Held so the deadline can end every wait on this socket.
    deadline.hold(socket);
    std::string answer;
    try {
        const HTTPExchange::Answer answered = HTTPExchange::post(
            socket, address.hostField(), resource, "application/ipp", *body, document, deadline,
            largestIPPAnswer, [&answer](std::span<const char> piece) { answer.append(piece.data(), piece.size()); });
        exchange.stage = Stage::answered;
        exchange.httpStatus = answered.status;
        exchange.requestWhole = answered.requestWhole;
        // Bodies of other statuses are not read, so answer stays null and status() gives
        // IPP_STATUS_ERROR_INTERNAL.
        if (answered.status == HTTP_STATUS_OK) {
            exchange.answer = decoded(answer);
            if (!exchange.answer) {
                exchange.unreadable = true;
                // After the whole request, an unreadable answer leaves the outcome unknown; before
                // it, the scheduler answered early and acted on nothing whole.
                if (answered.requestWhole) {
                    exchange.stage = Stage::unanswered;
                } else {
                    exchange.stage = document != nullptr ? Stage::partlySent : Stage::unsent;
                }
            }
        }
    } catch (const HTTPExchange::Failure& failure) {
        using Kind = HTTPExchange::Failure::Kind;
        exchange.systemError = failure.systemError();
        exchange.unreadable = failure.kind() == Kind::malformed || failure.kind() == Kind::tooLarge;
        switch (failure.kind()) {
        case Kind::notSent:
            exchange.stage = Stage::unsent;
            break;
        case Kind::partlySent:
            exchange.stage = Stage::partlySent;
            break;
        // Broke, waitEnded, malformed and tooLarge all come after the whole request went out; only
        // broke means nothing more of it can arrive.
        default:
            exchange.stage = Stage::unanswered;
            exchange.requestWhole = true;
            exchange.hungUp = failure.kind() == Kind::broke;
            if (failure.kind() == Kind::waitEnded && document != nullptr) {
                // Moved out so that it is not closed on return and cutOff can watch it.
                exchange.connection = std::move(connection);
            }
            break;
        }
    }
    return exchange;
}

} // namespace vaskel
