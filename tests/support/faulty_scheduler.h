// A stand-in for a print scheduler that answers every request badly in one chosen way once it has
// read the request's head: the driver file's readers and the printer match meet it where a real
// scheduler cannot be made to misbehave.
#pragma once

#include "base/file_descriptor.h"
#include "loopback_listener.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace vaskel::testing {

// Its file is a driver file of three paper sizes whose last line states the longest custom page
// (86400 points): a reader that takes part of it for the whole misses that line.
class FaultyScheduler {
public:
    enum class Behaviour {
        // Answers nothing at all.
        silent,
        // Sends the head of its answer and the start of the file, then nothing more.
        stalls,
        // Pauses once for a second in the middle of the file.
        pausesOnce,
        // Sends a file of hugeFileSize, counting what it got out before the reader hung up.
        hugeFile,
        // Hangs up, or resets the connection, after the start of a file whose length it stated.
        cutShort,
        resetMidFile,
        // Hangs up before the last chunk of a chunked file.
        cutShortChunked,
        // Sends the whole file with no length and hangs up after it, or resets the connection
        // after its start.
        closeDelimited,
        resetCloseDelimited,
        // Sends the whole file in chunks whose size lines have leading zeros and extensions, 31
        // characters and more, then a trailer: at once, or a few bytes at a time.
        chunkExtensions,
        trickledChunkExtensions,
        // Sends header lines without end, or one header line a byte at a time, faster than a
        // reader's patience for silence runs out.
        endlessHeaderLines,
        dribbledHeaderLine,
        // Sends the whole file after a head line without a colon, after a header line of 10 MiB,
        // in a chunk whose size is no number, or compressed with gzip.
        headLineWithoutColon,
        hugeHeaderLine,
        chunkSizeNotANumber,
        gzipCoded,
        // Answers that there is no such file: with a status beyond any the HTTP library names, a
        // redirection, "not found" or a server error.
        unknownStatus,
        redirect,
        notFound,
        serverError,
        // Answers that a sign-in, or encryption, is needed.
        unauthorized,
        upgradeRequired,
        // Answers with a file whose stated length, or whose status, is a number past 64 bits that
        // wraps around to a small one.
        wrappingLength,
        wrappingStatus,
    };
    static constexpr const char* queue = "Roll_Printer";
    static constexpr std::uint64_t hugeFileSize = std::uint64_t(256) << 20;

    explicit FaultyScheduler(Behaviour behaviour) : behaviour_(behaviour), listener_(listenOnLoopback(port_))
    {
        thread_ = std::jthread([this](const std::stop_token& stop) {
            // Each connection is closed before the next is awaited: a hang-up is part of some answers.
            for (;;) {
                const FileDescriptor connection = nextConnection(listener_, stop);
                if (!connection.isOpen()) {
                    return;
                }
                ++connections_;
                answer(connection.get(), stop);
                ++finished_;
            }
        });
    }

    std::string address() const { return "localhost:" + std::to_string(port_); }
    std::uint64_t bytesSent() const { return sent_; }
    int connections() const { return connections_; }
    // The requests whose head it read.
    int requests() const { return requests_; }
    // The connections it is done with: for an answer that goes on until the reader hangs up, the
    // reader's hang-ups.
    int finishedConnections() const { return finished_; }

    static std::string fileStart() { return "*PPD-Adobe: \"4.3\"\n*PaperDimension A4/A4: \"595 842\"\n"; }
    static std::string fileEnd()
    {
        return "*PaperDimension A3/A3: \"842 1191\"\n*PaperDimension A2/A2: \"1191 1684\"\n"
               "*ParamCustomPageSize Height: 2 points 72 86400\n";
    }

private:
    void answer(int connection, const std::stop_token& stop)
    {
        const std::string start = fileStart();
        const std::string end = fileEnd();
        const std::string file = start + end;
        const auto head = [](std::uint64_t length) {
            return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length)
                + "\r\n\r\n";
        };
        if (readHead(connection).empty()) {
            return;
        }
        ++requests_;
        if (const std::optional<std::string> head = headBeforeTheFile()) {
            send(connection, *head + "\r\nContent-Length: " + std::to_string(file.size()) + "\r\n\r\n" + file, stop);
            holdUntilHungUp(connection, stop);
            return;
        }
        switch (behaviour_) {
        case Behaviour::silent:
            break;
        case Behaviour::stalls:
            send(connection, head(file.size()) + start, stop);
            break;
        case Behaviour::pausesOnce:
            if (send(connection, head(file.size()) + start, stop)) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                send(connection, end, stop);
            }
            break;
        case Behaviour::hugeFile:
            if (send(connection, head(hugeFileSize), stop)) {
                const std::string lines = [] {
                    const std::string line = "*% " + std::string(60, '.') + "\n";
                    std::string piece;
                    while (piece.size() < 65536) {
                        piece += line;
                    }
                    return piece.substr(0, 65536);
                }();
                for (std::uint64_t done = 0; done < hugeFileSize; done += lines.size()) {
                    if (!send(connection, lines, stop)) {
                        break;
                    }
                }
            }
            break;
        case Behaviour::cutShort:
            send(connection, head(file.size()) + start, stop);
            return;
        case Behaviour::wrappingLength:
            // 2^64: a reader whose number wraps takes an empty file as whole.
            send(connection, "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n" + file, stop);
            break;
        case Behaviour::resetMidFile:
            if (send(connection, head(file.size()) + start, stop)) {
                reset(connection);
            }
            return;
        case Behaviour::cutShortChunked:
            send(connection,
                 "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                     + hexadecimal(start.size()) + "\r\n" + start + "\r\n",
                 stop);
            return;
        case Behaviour::closeDelimited:
            send(connection, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + file, stop);
            return;
        case Behaviour::resetCloseDelimited:
            if (send(connection, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + start, stop)) {
                // Long enough for the start to arrive before the reset.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                reset(connection);
            }
            return;
        case Behaviour::chunkExtensions:
        case Behaviour::trickledChunkExtensions: {
            const std::string answer
                = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
                + hexadecimal(start.size()) + "\r\n" + start + "\r\n0000000000000000000000000000000"
                + hexadecimal(end.size()) + " ; part=\"end of the file\"\r\n" + end + "\r\n0;last\r\n"
                + "X-Checked: yes\r\n\r\n";
            const bool trickled = behaviour_ == Behaviour::trickledChunkExtensions;
            const std::size_t piece = trickled ? 5 : answer.size();
            for (std::size_t done = 0; done < answer.size() && send(connection, answer.substr(done, piece), stop);
                 done += piece) {
                std::this_thread::sleep_for(std::chrono::milliseconds(trickled ? 2 : 0));
            }
            break;
        }
        case Behaviour::endlessHeaderLines:
            for (bool open = send(connection, "HTTP/1.1 200 OK\r\n", stop); open;
                 open = send(connection, "X-Padding: " + std::string(60, '.') + "\r\n", stop)) {
            }
            break;
        case Behaviour::dribbledHeaderLine:
            for (bool open = send(connection, "HTTP/1.1 200 OK\r\nX-Padding: ", stop); open;
                 open = send(connection, ".", stop)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            break;
        case Behaviour::chunkSizeNotANumber:
            send(connection,
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hexadecimal(start.size()) + "\r\n" + start
                     + "\r\nzz\r\n" + end + "\r\n0\r\n\r\n",
                 stop);
            break;
        default:
            break;
        }
        holdUntilHungUp(connection, stop);
    }

    // For the answers that are a head (without its length) and the whole file, the head.
    std::optional<std::string> headBeforeTheFile() const
    {
        switch (behaviour_) {
        case Behaviour::headLineWithoutColon:
            return "HTTP/1.1 200 OK\r\nX-Padding";
        case Behaviour::hugeHeaderLine:
            return "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(std::size_t(10) << 20, '.');
        case Behaviour::gzipCoded:
            // Not gzip data in fact: a reader that took the coding for none would read the file.
            return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip";
        case Behaviour::unknownStatus:
            return "HTTP/1.0 20200 OK";
        case Behaviour::redirect:
            return "HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere.ppd";
        case Behaviour::notFound:
            return "HTTP/1.1 404 Not Found";
        case Behaviour::serverError:
            return "HTTP/1.1 500 Internal Server Error";
        case Behaviour::unauthorized:
            return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"";
        case Behaviour::upgradeRequired:
            return "HTTP/1.1 426 Upgrade Required\r\nUpgrade: TLS/1.2,TLS/1.1,TLS/1.0\r\nConnection: Upgrade";
        case Behaviour::wrappingStatus:
            // 2^64 + 200.
            return "HTTP/1.1 18446744073709551816 OK";
        default:
            return std::nullopt;
        }
    }

    static std::string hexadecimal(std::size_t number)
    {
        char digits[16];
        const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number, 16);
        return std::string(std::begin(digits), end);
    }

    // Closing now resets the connection rather than ending it.
    static void reset(int connection)
    {
        const linger abort{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }

    static void holdUntilHungUp(int connection, const std::stop_token& stop)
    {
        char ignored[4096];
        for (pollfd reading{connection, POLLIN, 0}; !stop.stop_requested();) {
            if (poll(&reading, 1, 50) == 1 && recv(connection, ignored, sizeof ignored, 0) <= 0) {
                return;
            }
        }
    }

    // Whether all of `bytes` went out before the reader hung up.
    bool send(int connection, const std::string& bytes, const std::stop_token& stop)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            pollfd writing{connection, POLLOUT, 0};
            if (stop.stop_requested()) {
                return false;
            }
            if (poll(&writing, 1, 50) != 1) {
                continue;
            }
            const ssize_t count =
                ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count <= 0) {
                return false;
            }
            done += std::size_t(count);
            sent_ += std::uint64_t(count);
        }
        return true;
    }

    Behaviour behaviour_;
    int port_ = 0;
    FileDescriptor listener_;
    std::atomic<std::uint64_t> sent_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<int> requests_ = 0;
    std::atomic<int> finished_ = 0;
    std::jthread thread_;
};

} // namespace vaskel::testing
