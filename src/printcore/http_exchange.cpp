#include "printcore/http_exchange.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vaskel::HTTPExchange {
namespace {

using Kind = Failure::Kind;

// Stands for any stated size beyond every bound.
constexpr std::uint64_t hugeSize = std::uint64_t(1) << 62;

// `text` without the spaces and tabs at its ends.
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

bool equalIgnoringCase(std::string_view text, std::string_view lowerCase)
{
    return std::ranges::equal(text, lowerCase,
                              [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The value of the digits of `digits` in `base` (10 or 16), hugeSize for a greater one; nothing
// when it is empty or holds anything else.
std::optional<std::uint64_t> sizeNumber(std::string_view digits, unsigned base)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = unsigned(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Compared before multiplying, so that no number wraps around on its way past hugeSize.
        value = value > (hugeSize - digit) / base ? hugeSize : value * base + digit;
    }
    return value;
}

// The scheduler answered, or hung up, before the whole request went out; `systemError` is the
// error of the send that found it so, 0 for none.
struct AnswerBeforeEnd {
    int systemError = 0;
};

// The socket as the exchange needs it: the request's bytes out, and whole lines and the bytes
// after them in.
class Connection {
public:
    Connection(int socket, SchedulerDeadline& deadline) : socket_(socket), deadline_(deadline) {}

    // Sends all of `bytes`. What the scheduler sends meanwhile is received, and `answerBegun` is
    // asked whether it ends the sending; when it does, or the scheduler hangs up, throws
    // AnswerBeforeEnd; when the deadline ends first, or the socket fails, Failure of kind
    // `failing`. With `progress`, every send the scheduler makes room for restarts the deadline.
    void send(std::string_view bytes, Kind failing, bool progress, const std::function<bool()>& answerBegun)
    {
        while (!bytes.empty()) {
            const short events = ready(POLLOUT | POLLIN, failing);
            if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
                if (const std::optional<int> ended = receiveWaiting()) {
                    throw AnswerBeforeEnd{*ended};
                }
                if (answerBegun()) {
                    throw AnswerBeforeEnd{};
                }
                continue;
            }
            const ssize_t count = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            if (count <= 0) {
                throw AnswerBeforeEnd{count < 0 ? errno : 0};
            }
            bytes.remove_prefix(std::size_t(count));
            if (progress) {
                deadline_.restart();
            }
        }
    }

    // The next line without its line break (LF, or CR LF), of at most `longest` bytes.
    std::string line(qsizetype longest)
    {
        // How far past start_ the buffer holds no line break.
        for (std::size_t searched = 0;;) {
            const std::size_t end = buffer_.find('\n', start_ + searched);
            if (end != std::string::npos) {
                std::string_view found(buffer_.data() + start_, end - start_);
                if (found.ends_with('\r')) {
                    found.remove_suffix(1);
                }
                if (qsizetype(found.size()) > longest) {
                    throw Failure(Kind::malformed);
                }
                std::string line(found);
                start_ = end + 1;
                return line;
            }
            // A line break may follow right after the longest line, with a carriage return.
            if (qsizetype(buffer_.size() - start_) > longest + 1) {
                throw Failure(Kind::malformed);
            }
            searched = buffer_.size() - start_;
            if (!receive()) {
                throw Failure(Kind::broke);
            }
        }
    }

    // Whether the bytes received and not read yet hold a whole head: lines up to an empty one.
    bool holdsHead() const
    {
        const std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
        for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n', end + 1)) {
            const std::string_view after = rest.substr(end + 1);
            if (after.starts_with('\n') || after.starts_with("\r\n")) {
                return true;
            }
        }
        return false;
    }

    // How many bytes were received and not read yet.
    std::size_t unread() const { return buffer_.size() - start_; }

    // Up to `wanted` bytes into `into`: at least one, none only at the connection's orderly end.
    std::size_t some(char* into, std::size_t wanted)
    {
        if (start_ == buffer_.size() && !receive()) {
            return 0;
        }
        const std::size_t count = std::min(wanted, buffer_.size() - start_);
        std::copy_n(buffer_.data() + start_, count, into);
        start_ += count;
        return count;
    }

private:
    // Waits until the socket is ready for any of `events`; the events it is ready for (a hang-up
    // or an error among them). Throws Failure of kind `failing` once the deadline has ended, or
    // when the socket cannot be waited on.
    short ready(short events, Kind failing) const
    {
        for (;;) {
            const std::chrono::milliseconds left = deadline_.remaining();
            if (left <= std::chrono::milliseconds(0)) {
                throw Failure(failing);
            }
            pollfd waiting{socket_, events, 0};
            const int result = poll(&waiting, 1, int(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX)));
            if (result > 0) {
                return waiting.revents;
            }
            if (result < 0 && errno != EINTR) {
                throw Failure(failing, errno);
            }
        }
    }

    // Adds what the scheduler has sent to the buffer, without waiting. Once the connection has
    // ended, the error number that ended it, 0 for an orderly end.
    std::optional<int> receiveWaiting()
    {
        buffer_.erase(0, start_);
        start_ = 0;
        char piece[65536];
        for (;;) {
            const ssize_t count = recv(socket_, piece, sizeof piece, MSG_DONTWAIT);
            if (count > 0) {
                buffer_.append(piece, std::size_t(count));
                return std::nullopt;
            }
            if (count == 0) {
                return 0;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return std::nullopt;
            }
            if (errno != EINTR) {
                return errno;
            }
        }
    }

    // Adds what the scheduler sent next to the buffer; false at the connection's orderly end.
    // Throws Failure: waitEnded when the wait ends first, broke when the connection breaks.
    bool receive()
    {
        buffer_.erase(0, start_);
        start_ = 0;
        char piece[65536];
        for (;;) {
            ready(POLLIN, Kind::waitEnded);
            const ssize_t count = recv(socket_, piece, sizeof piece, MSG_DONTWAIT);
            if (count > 0) {
                buffer_.append(piece, std::size_t(count));
                return true;
            }
            const int error = count < 0 ? errno : 0;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
                continue;
            }
            // A socket the deadline shut down reads as ended, or is reset by what comes after.
            if (deadline_.remaining() <= std::chrono::milliseconds(0)) {
                throw Failure(Kind::waitEnded);
            }
            if (count == 0) {
                return false;
            }
            throw Failure(Kind::broke, error);
        }
    }

    int socket_;
    SchedulerDeadline& deadline_;
    std::string buffer_;
    std::size_t start_ = 0;
};

struct Head {
    int status = 0;
    bool chunked = false;
    std::optional<std::uint64_t> length;
};

bool isInterim(int status)
{
    return status >= 100 && status <= 199 && status != 101;
}

// The status of a line "HTTP/<digits>.<digits> <digits>[ <reason>]".
int statusOf(std::string_view line)
{
    const auto digitsUntil = [&line](char end) {
        const std::size_t stop = std::min(line.find(end), line.size());
        const std::string_view digits = line.substr(0, stop);
        line.remove_prefix(std::min(stop + 1, line.size()));
        return digits;
    };
    if (!line.starts_with("HTTP/")) {
        throw Failure(Kind::malformed);
    }
    line.remove_prefix(5);
    const std::string_view major = digitsUntil('.');
    const std::string_view minor = digitsUntil(' ');
    const std::string_view status = digitsUntil(' ');
    const std::optional<std::uint64_t> value = sizeNumber(status, 10);
    if (!sizeNumber(major, 10) || !sizeNumber(minor, 10) || !value || *value > std::uint64_t(INT_MAX)) {
        throw Failure(Kind::malformed);
    }
    return int(*value);
}

// Adds the field `line` to `head`.
void takeField(std::string_view line, Head& head)
{
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    const auto blankOrControl = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
    if (colon == std::string_view::npos || name.empty() || std::ranges::any_of(name, blankOrControl)) {
        throw Failure(Kind::malformed);
    }
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (equalIgnoringCase(name, "content-length")) {
        const std::optional<std::uint64_t> length = sizeNumber(value, 10);
        if (!length || (head.length && *head.length != *length)) {
            throw Failure(Kind::malformed);
        }
        head.length = length;
    } else if (equalIgnoringCase(name, "transfer-encoding")) {
        // Only one coding is read, once: chunked.
        if (head.chunked || !equalIgnoringCase(value, "chunked")) {
            throw Failure(Kind::malformed);
        }
        head.chunked = true;
    } else if (equalIgnoringCase(name, "content-encoding") && !equalIgnoringCase(value, "identity")) {
        throw Failure(Kind::malformed);
    }
}

// The heads of one answer, interim ones included, which together take at most largestHead.
class HeadReader {
public:
    explicit HeadReader(Connection& connection) : connection_(connection) {}

    Head next()
    {
        Head head;
        head.status = statusOf(nextLine());
        for (std::string line = nextLine(); !line.empty(); line = nextLine()) {
            takeField(line, head);
        }
        return head;
    }

    // The final head, past any interim ones.
    Head final()
    {
        Head head = begun_ ? *std::exchange(begun_, std::nullopt) : next();
        while (isInterim(head.status)) {
            head = next();
        }
        return head;
    }

    // Reads the interim answers that have come whole, without waiting for more. True once
    // something else has begun: the final head (which final() then returns), or bytes that cannot
    // be an answer's head within what is left of largestHead.
    bool passInterim()
    {
        while (connection_.holdsHead()) {
            Head head = next();
            if (!isInterim(head.status)) {
                begun_ = head;
                return true;
            }
        }
        return qsizetype(connection_.unread()) > budget_;
    }

private:
    std::string nextLine()
    {
        std::string line = connection_.line(budget_);
        budget_ -= qsizetype(line.size()) + 2;
        return line;
    }

    Connection& connection_;
    qsizetype budget_ = largestHead;
    // The final head passInterim() came upon.
    std::optional<Head> begun_;
};

// Passes `length` bytes of the body to `body`.
void readExactly(Connection& connection, std::uint64_t length, std::vector<char>& piece, const BodySink& body)
{
    while (length > 0) {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(length, piece.size()));
        const std::size_t count = connection.some(piece.data(), wanted);
        if (count == 0) {
            throw Failure(Kind::broke);
        }
        body({piece.data(), count});
        length -= count;
    }
}

void readChunks(Connection& connection, qsizetype largestBody, std::vector<char>& piece, const BodySink& body)
{
    std::uint64_t received = 0;
    for (;;) {
        const std::string line = connection.line(largestHead);
        const std::size_t end = std::min(line.find_first_not_of("0123456789abcdefABCDEF"), line.size());
        const std::optional<std::uint64_t> size = sizeNumber(std::string_view(line).substr(0, end), 16);
        const std::string_view extensions = trimmed(std::string_view(line).substr(end));
        if (!size || !(extensions.empty() || extensions.starts_with(';'))) {
            throw Failure(Kind::malformed);
        }
        if (*size == 0) {
            break;
        }
        if (*size > std::uint64_t(largestBody) - received) {
            throw Failure(Kind::tooLarge);
        }
        readExactly(connection, *size, piece, body);
        received += *size;
        if (!connection.line(0).empty()) {
            throw Failure(Kind::malformed);
        }
    }
    qsizetype budget = largestHead;
    for (std::string line = connection.line(budget); !line.empty(); line = connection.line(budget)) {
        budget -= qsizetype(line.size()) + 2;
        Head trailer;
        takeField(line, trailer);
    }
}

// Reads the body that follows `head`, when its status is 200, into `body`; returns the status.
int readAnswer(Connection& connection, const Head& head, qsizetype largestBody, const BodySink& body)
{
    if (head.status != 200) {
        return head.status;
    }
    std::vector<char> piece(65536);
    if (head.chunked) {
        readChunks(connection, largestBody, piece, body);
    } else if (head.length) {
        if (*head.length > std::uint64_t(largestBody)) {
            throw Failure(Kind::tooLarge);
        }
        readExactly(connection, *head.length, piece, body);
    } else {
        qsizetype received = 0;
        for (std::size_t count = connection.some(piece.data(), piece.size()); count > 0;
             count = connection.some(piece.data(), piece.size())) {
            received += qsizetype(count);
            if (received > largestBody) {
                throw Failure(Kind::tooLarge);
            }
            body({piece.data(), count});
        }
    }
    return head.status;
}

// Sends `body` and then the document's bytes, the document's last byte only once it has handed
// over exactly its length: a request cut short anywhere is one the scheduler discards.
void sendBody(Connection& connection, std::string_view body, const Document& document,
              const std::function<bool()>& answerBegun)
{
    const auto send = [&](std::string_view bytes) { connection.send(bytes, Kind::partlySent, true, answerBegun); };
    send(body);
    std::uint64_t handed = 0;
    std::optional<char> held;
    document.bytes([&](std::span<const char> bytes) {
        if (bytes.empty()) {
            return;
        }
        handed += bytes.size();
        if (handed > document.length) {
            throw Failure(Kind::partlySent);
        }
        if (held) {
            send({&*held, 1});
        }
        send({bytes.data(), bytes.size() - 1});
        held = bytes.back();
    });
    if (handed != document.length) {
        throw Failure(Kind::partlySent);
    }
    if (held) {
        send({&*held, 1});
    }
}

// The answer the scheduler gave before the whole request went out, `sentSoFar` of it; when none
// can be read, Failure of that kind with the error of the send that found the answer.
int answerBeforeEnd(Connection& connection, HeadReader& heads, qsizetype largestBody, const BodySink& body,
                    Kind sentSoFar, const AnswerBeforeEnd& early)
{
    try {
        return readAnswer(connection, heads.final(), largestBody, body);
    } catch (const Failure& failure) {
        throw Failure(sentSoFar, early.systemError != 0 ? early.systemError : failure.systemError());
    }
}

} // namespace

Failure::Failure(Kind kind, int systemError)
    : std::runtime_error("HTTP exchange failed"), kind_(kind), systemError_(systemError)
{
}

int get(int socket, const std::string& host, const std::string& resource, SchedulerDeadline& deadline,
        qsizetype largestBody, const BodySink& body)
{
    Connection connection(socket, deadline);
    HeadReader heads(connection);
    try {
        connection.send("GET " + resource + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
                        Kind::notSent, false, [&heads] { return heads.passInterim(); });
    } catch (const AnswerBeforeEnd& early) {
        return answerBeforeEnd(connection, heads, largestBody, body, Kind::notSent, early);
    }
    return readAnswer(connection, heads.final(), largestBody, body);
}

Answer post(int socket, const std::string& host, const std::string& resource, std::string_view contentType,
            std::string_view body, const Document* document, SchedulerDeadline& deadline, qsizetype largestAnswer,
            const BodySink& answer)
{
    Connection connection(socket, deadline);
    HeadReader heads(connection);
    const std::uint64_t length = body.size() + (document != nullptr ? document->length : 0);
    const std::string head = "POST " + resource + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: "
        + std::string(contentType) + "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n";
    const auto passingInterim = [&heads] { return heads.passInterim(); };
    // Until the scheduler has asked for the body, none of it went out.
    Kind sentSoFar = Kind::notSent;
    try {
        if (document == nullptr) {
            connection.send(head + "\r\n" + std::string(body), Kind::notSent, false, passingInterim);
        } else {
            // Any answer to a head that asks for one ends its sending: it is the scheduler's word on it.
            connection.send(head + "Expect: 100-continue\r\n\r\n", Kind::notSent, false, [] { return true; });
            Head first = heads.next();
            while (isInterim(first.status) && first.status != 100) {
                first = heads.next();
            }
            if (first.status != 100) {
                return {readAnswer(connection, first, largestAnswer, answer), false};
            }
            sentSoFar = Kind::partlySent;
            deadline.countTakingAsProgress();
            deadline.restart();
            sendBody(connection, body, *document, passingInterim);
        }
    } catch (const AnswerBeforeEnd& early) {
        return {answerBeforeEnd(connection, heads, largestAnswer, answer, sentSoFar, early), false};
    } catch (const Failure& failure) {
        // Whatever failed, an answer read meanwhile included, did so before the whole request
        // went out.
        throw Failure(sentSoFar, failure.systemError());
    }
    return {readAnswer(connection, heads.final(), largestAnswer, answer), true};
}

} // namespace vaskel::HTTPExchange
