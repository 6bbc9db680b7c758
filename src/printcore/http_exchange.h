// One HTTP/1.1 exchange with the print scheduler on a connected socket, sent and read by the
// program itself rather than by libcups: an answer counts as whole only when it is (libcups ends a
// chunked body without an error at a chunk-size line longer than its small buffer, and reports a
// malformed head as it reports a missing file); each wait ends only when the deadline holding the
// socket does (libcups gives up inside an answer at a slice of its own); and nothing is ever sent
// again, on another connection or with credentials (libcups reconnects inside one call, and asks
// for a password on the terminal the program was started from).
#pragma once

#include "printcore/scheduler_deadline.h"

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vaskel::HTTPExchange {

// The largest answer head read, interim answers included, and likewise the largest chunk-size
// line and the largest trailer of a chunked body: 64 KiB, far above a scheduler's few hundred
// bytes.
inline constexpr qsizetype largestHead = qsizetype(64) << 10;

// Why an exchange did not give a whole answer.
class Failure : public std::runtime_error {
public:
    enum class Kind {
        // The request did not go out whole, and no byte of a document did.
        notSent,
        // The connection failed while a document went out, after the scheduler asked for it.
        partlySent,
        // The whole request went out, but the scheduler ended the connection, or it broke, before
        // the answer did (before its stated length, its last chunk or the end of its head):
        // nothing more of the request reaches the scheduler.
        broke,
        // The whole request went out, but the wait for the answer ended first: the deadline ended
        // it (whatever the socket reads after that), or the socket could not be waited on.
        waitEnded,
        // The answer is not HTTP/1.1 as this reader takes it: a status line of another form, a
        // head line without a colon, a head above largestHead, a length that is not a number or
        // is stated twice differently, a chunk-size line that is not a hexadecimal number with
        // optional extensions, or a transfer or content coding other than chunked and identity.
        malformed,
        // The body is larger than the caller's bound, as stated or as it came.
        tooLarge,
    };

    explicit Failure(Kind kind, int systemError = 0);
    Kind kind() const { return kind_; }
    // The system's error number of the connection's failure; 0 when none was reported (an
    // orderly end, or the deadline's).
    int systemError() const { return systemError_; }

private:
    Kind kind_;
    int systemError_;
};

// Takes the bytes of a body, piece by piece.
using BodySink = std::function<void(std::span<const char>)>;

// A document that follows a request's own body.
struct Document {
    // Its length in bytes.
    std::uint64_t length = 0;
    // Hands every byte of it, `length` in all, to the sink it is given, in order.
    std::function<void(const BodySink&)> bytes;
};

// Sends "GET `resource` HTTP/1.1" with "Host: `host`" and "Connection: close" on `socket`, then
// reads the answer, passing over interim answers (status 100 to 199 but 101). Returns the final
// status, any number the status line states; the body is read only for status 200, framed by its
// chunks (whole only with its last chunk and the end of its trailer), by its Content-Length or,
// with neither, by the connection's orderly end, and handed to `body` piece by piece; at most
// `largestBody` bytes of it are read. Waits at most until `deadline` ends. Throws Failure.
int get(int socket, const std::string& host, const std::string& resource, SchedulerDeadline& deadline,
        qsizetype largestBody, const BodySink& body);

// The final answer to a POST.
struct Answer {
    int status = 0;
    // Whether the whole request went out before the answer came.
    bool requestWhole = false;
};

// Sends "POST `resource` HTTP/1.1" with "Host: `host`", "Content-Type: `contentType`",
// "Connection: close" and the Content-Length of `body` and `document` on `socket`. Without a
// `document`, the head and `body` go out at once. With one, the head says "Expect: 100-continue";
// once the scheduler has asked for the body ("100 Continue"), `body` and the document's bytes go
// out, and from then on the deadline counts the scheduler's taking of bytes as progress
// (SchedulerDeadline::countTakingAsProgress): each wait for it ends the deadline's time limit
// after the last progress the program could see. The document's last byte goes out only once
// its `bytes` has returned, having handed over exactly its length: a request it ends otherwise
// (what it throws passes through) stays short of its length, which a scheduler discards. Interim
// answers that come while the request goes out are read and passed over; a final answer, the
// connection's end or its failure ends the sending. Then reads the final answer as
// get() does, the body of status 200 (at most `largestAnswer` bytes) handed to `answer`. Waits
// at most until `deadline` ends. Throws Failure: notSent or partlySent when the connection fails
// before the whole request went out and no final answer can be read.
Answer post(int socket, const std::string& host, const std::string& resource, std::string_view contentType,
            std::string_view body, const Document* document, SchedulerDeadline& deadline, qsizetype largestAnswer,
            const BodySink& answer);

} // namespace vaskel::HTTPExchange
