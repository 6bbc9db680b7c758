// A plain HTTP/1.1 GET on a connected socket, sent and read by the program itself rather than by
// libcups, so that an answer counts as whole only when it is: libcups ends a chunked body without
// an error at a chunk-size line longer than its small buffer (chunk extensions and leading zeros
// are legal), and reports a malformed head as it reports a missing file.
#pragma once

#include "printcore/scheduler_deadline.h"

#include <QtGlobal>

#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace vaskel::HTTPGet {

// The largest answer head read, interim answers included, and likewise the largest chunk-size
// line and the largest trailer of a chunked body: 64 KiB, far above a scheduler's few hundred
// bytes.
inline constexpr qsizetype largestHead = qsizetype(64) << 10;

// Why a GET did not give a whole answer.
class Failure : public std::runtime_error {
public:
    enum class Kind {
        // The request did not go out whole.
        notSent,
        // The connection broke, or ended before the answer did (before its stated length, its
        // last chunk or the end of its head), or the deadline ended the wait.
        broke,
        // The answer is not HTTP/1.1 as this reader takes it: a status line of another form, a
        // head line without a colon, a head above largestHead, a length that is not a number or
        // is stated twice differently, a chunk-size line that is not a hexadecimal number with
        // optional extensions, or a transfer or content coding other than chunked and identity.
        malformed,
        // The body is larger than the caller's bound, as stated or as it came.
        tooLarge,
    };

    explicit Failure(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Sends "GET `resource` HTTP/1.1" with "Host: `host`" and "Connection: close" on `socket`, then
// reads the answer, passing over interim answers (status 100 to 199 but 101). Returns the final
// status, any number the status line states; the body is read only for status 200, framed by its
// chunks (whole only with its last chunk and the end of its trailer), by its Content-Length or,
// with neither, by the connection's orderly end, and handed to `body` piece by piece; at most
// `largestBody` bytes of it are read. Waits at most until `deadline` ends. Throws Failure.
int fetch(int socket, const std::string& host, const std::string& resource, const SchedulerDeadline& deadline,
          qsizetype largestBody, const std::function<void(std::span<const char>)>& body);

} // namespace vaskel::HTTPGet
