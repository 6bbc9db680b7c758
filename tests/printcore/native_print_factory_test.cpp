// Runs against its own test scheduler whose printer simulator is a 60-inch roll printer, so this
// is a test program of its own.
#include "printcore/native_print_factory.h"

#include "kit/pdf/pdf_writer.h"
#include "kit/pdf/roll_pdf_user_unit.h"
#include "kit/vaskel_error.h"

#include "base/file_descriptor.h"
#include "base/operation_cancelled.h"
#include "cups_sandbox.h"
#include "faulty_scheduler.h"
#include "kit/raster.h"
#include "localization/vaskel_language.h"
#include "loopback_listener.h"
#include "qstring_printer.h"
#include "scheduler_jobs.h"
#include "test_files.h"
#include "thrown_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::fileBytes;
using testing::CupsSandbox;
using testing::listenOnLoopback;
using testing::nextConnection;
using testing::readHead;
using testing::SchedulerJobs;

const std::string notFound = "The specified system print queue was not found: %1. Refresh and select it again.";
const std::string notExact = "The selected printer could not be matched exactly. No other printer was used as a fallback.";

std::string notFoundFor(const std::string& name)
{
    return QString::fromStdString(notFound).arg(QString::fromStdString(name)).toStdString();
}

// A scheduler that creates every job, lists it (by the job-uuid it was made with, once it has one)
// as its options say and cancels it on request (or, when it forgets jobs, knows none of them once
// made) but takes no document: at the start of one it answers at once with a refusal, or drops the
// connection; or it reads the first part of the document and then ends the connection without an
// answer, answers with an HTTP error, or reads nothing more; or it reads the whole document and
// ends or resets the connection without an answer, or keeps its end without one. Or it never
// answers the job's creation, or answers it that a sign-in, or encryption, is needed. Or, after
// all, it takes the whole document and answers with a status of its options. It lists the job with the state and
// documents of its options.
class DocumentRefusingScheduler {
public:
    enum class Failure {
        refusal,
        droppedConnection,
        closedMidway,
        httpErrorMidway,
        stallsMidway,
        closedAfterDocument,
        resetAfterDocument,
        silentAfterDocument,
        silentOnCreation,
        signInOnCreation,
        encryptionOnCreation,
        none,
    };
    static constexpr const char* refusalText = "Job #7 is finished and cannot be altered.";

    struct Options {
        // Knows no job once made.
        bool forgetsJobs = false;
        // The job's state, and its reason (none for nullptr), as it lists the job once it has
        // listed it that many times as held without any document, its document still to arrive,
        // for the reason `incomingReason` (none for nullptr): a queue that holds its jobs gives
        // the reason of its hold.
        int jobState = IPP_JSTATE_PENDING;
        const char* jobStateReason = nullptr;
        int incomingListings = 0;
        const char* incomingReason = "job-incoming";
        // What the job holds of its document as it lists it then: number-of-documents and
        // job-k-octets, each left out when below 0.
        int documents = 1;
        int kOctets = 569;
        // How many times it first answers a question about the job that it is unavailable, as a
        // scheduler does while it restarts.
        int unavailableListings = 0;
        // With Failure::silentAfterDocument, how many times it lists the job before it closes its
        // end of the document's connection, as a scheduler does when it restarts; it keeps it
        // open to the end otherwise.
        std::optional<int> hangUpAfterListings = std::nullopt;
        // The IPP statuses of its answers to Create-Job and, with Failure::none, to the document.
        int creationStatus = IPP_STATUS_OK;
        int documentStatus = IPP_STATUS_OK;
        // The IPP status of its answer to the printer match.
        int printerStatus = IPP_STATUS_OK;
        // The operations it never answers, keeping their connections until the client hangs up,
        // and those it answers only so long after reading them.
        std::set<int> unanswered{};
        std::map<int, std::chrono::milliseconds> answerDelays{};
    };

    explicit DocumentRefusingScheduler(Failure failure) : DocumentRefusingScheduler(failure, Options()) {}

    DocumentRefusingScheduler(Failure failure, Options options)
        : failure_(failure), options_(std::move(options)), listener_(listenOnLoopback(port_))
    {
        if (failure_ == Failure::silentOnCreation) {
            options_.unanswered.insert(IPP_OP_CREATE_JOB);
        }
        // What the client sent waits on the client's side, where it sees it taken, not in this
        // side's buffers.
        const int buffer = 65536;
        setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        thread_ = std::jthread([this](const std::stop_token& stop) { serve(stop); });
    }

    std::string address() const { return "localhost:" + std::to_string(port_); }

    // The operations of the requests it read, in order.
    std::vector<int> operations() const
    {
        const std::lock_guard lock(mutex_);
        return operations_;
    }

    // Whether it has read the first part of a document.
    bool tookPartOfADocument() const { return tookPart_; }

    // How long the client kept the document's connection after the document's last byte was
    // read, once it has hung up.
    std::optional<std::chrono::steady_clock::duration> keptAfterDocument() const
    {
        const std::lock_guard lock(mutex_);
        return keptAfterDocument_;
    }

    // When it last read any of a document.
    std::optional<std::chrono::steady_clock::time_point> lastDocumentRead() const
    {
        const std::lock_guard lock(mutex_);
        return lastDocumentRead_;
    }

private:
    // Each connection is served on its own: a job may be cancelled while its document still
    // hangs on the connection it came on.
    void serve(const std::stop_token& stop)
    {
        std::vector<std::jthread> conversations;
        for (FileDescriptor connection = nextConnection(listener_, stop); connection.isOpen();
             connection = nextConnection(listener_, stop)) {
            const timeval patience{5, 0};
            setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            conversations.emplace_back([this, connection = std::move(connection)](const std::stop_token& ending) {
                converse(connection.get(), ending);
            });
        }
    }

    static std::size_t contentLength(const std::string& head)
    {
        const std::size_t field = head.find("Content-Length: ");
        return field == std::string::npos ? 0 : std::stoul(head.substr(field + 16));
    }

    void converse(int connection, const std::stop_token& ending)
    {
        for (std::string head = readHead(connection); !head.empty(); head = readHead(connection)) {
            if (head.find("Expect: 100-continue") != std::string::npos) {
                endDocument(connection, contentLength(head), ending);
                return;
            }
            const std::size_t length = contentLength(head);
            std::string body(length, '\0');
            if (length < 8 || recv(connection, body.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length)) {
                return;
            }
            const int operation = (static_cast<unsigned char>(body[2]) << 8) | static_cast<unsigned char>(body[3]);
            {
                const std::lock_guard lock(mutex_);
                operations_.push_back(operation);
                if (operation == IPP_OP_CREATE_JOB) {
                    uuid_ = jobUUID(body);
                }
            }
            if (options_.unanswered.contains(operation)) {
                holdUntilHungUp(connection, ending);
                return;
            }
            if (const auto delay = options_.answerDelays.find(operation); delay != options_.answerDelays.end()) {
                std::this_thread::sleep_for(delay->second);
            }
            switch (failure_) {
            case Failure::signInOnCreation:
                send(connection, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                 "Content-Length: 0\r\n\r\n");
                break;
            case Failure::encryptionOnCreation:
                send(connection, "HTTP/1.1 426 Upgrade Required\r\nUpgrade: TLS/1.2,TLS/1.1,TLS/1.0\r\n"
                                 "Connection: Upgrade\r\nContent-Length: 0\r\n\r\n");
                break;
            default:
                if (options_.forgetsJobs && operation != IPP_OP_CREATE_JOB) {
                    send(connection, ipp(IPP_STATUS_ERROR_NOT_FOUND, "The job does not exist.", ""));
                } else if (operation == IPP_OP_CREATE_JOB) {
                    send(connection, ipp(options_.creationStatus, nullptr, ""));
                } else if (operation == IPP_OP_GET_PRINTER_ATTRIBUTES) {
                    send(connection, ipp(options_.printerStatus, nullptr, ""));
                } else if (operation == IPP_OP_GET_JOB_ATTRIBUTES && unavailable_ < options_.unavailableListings) {
                    ++unavailable_;
                    send(connection, ipp(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, nullptr, ""));
                } else {
                    send(connection, ipp(IPP_STATUS_OK, nullptr, "", operation == IPP_OP_GET_JOB_ATTRIBUTES));
                }
                break;
            }
        }
    }

    // The job-uuid of the Create-Job request `body`.
    static std::string jobUUID(std::string_view body)
    {
        const std::unique_ptr<ipp_t, decltype(&ippDelete)> request(ippNew(), &ippDelete);
        ippReadIO(
            &body,
            [](void* from, ipp_uchar_t* data, std::size_t size) -> ssize_t {
                auto* const rest = static_cast<std::string_view*>(from);
                const std::size_t count = std::min(size, rest->size());
                std::copy_n(rest->data(), count, data);
                rest->remove_prefix(count);
                return static_cast<ssize_t>(count);
            },
            1, nullptr, request.get());
        ipp_attribute_t* const uuid = ippFindAttribute(request.get(), "job-uuid", IPP_TAG_URI);
        const char* const value = uuid != nullptr ? ippGetString(uuid, 0, nullptr) : nullptr;
        return value != nullptr ? value : "";
    }

    static void holdUntilHungUp(int connection, const std::stop_token& ending)
    {
        char rest[4096];
        for (pollfd reading{connection, POLLIN, 0}; !ending.stop_requested();) {
            if (poll(&reading, 1, 50) == 1 && recv(connection, rest, sizeof rest, MSG_DONTWAIT) == 0) {
                return;
            }
        }
    }

    // Reads `length` bytes of a document; false when the connection ends first.
    bool read(int connection, std::size_t length)
    {
        char part[16384];
        for (std::size_t done = 0; done < length;) {
            const ssize_t count = recv(connection, part, std::min(sizeof part, length - done), 0);
            if (count <= 0) {
                return false;
            }
            done += std::size_t(count);
            const std::lock_guard lock(mutex_);
            lastDocumentRead_ = std::chrono::steady_clock::now();
        }
        return true;
    }

    void endDocument(int connection, std::size_t length, const std::stop_token& ending)
    {
        if (failure_ == Failure::droppedConnection) {
            reset(connection);
            return;
        }
        if (failure_ == Failure::refusal) {
            send(connection, ipp(IPP_STATUS_ERROR_NOT_POSSIBLE, refusalText, "Connection: close\r\n"));
            drain(connection);
            return;
        }
        send(connection, "HTTP/1.1 100 Continue\r\n\r\n");
        const bool whole = failure_ == Failure::closedAfterDocument || failure_ == Failure::resetAfterDocument
            || failure_ == Failure::silentAfterDocument || failure_ == Failure::none;
        if (!read(connection, whole ? length : 1024)) {
            return;
        }
        tookPart_ = true;
        if (failure_ == Failure::none) {
            if (const auto delay = options_.answerDelays.find(IPP_OP_SEND_DOCUMENT);
                delay != options_.answerDelays.end()) {
                std::this_thread::sleep_for(delay->second);
            }
            send(connection, ipp(options_.documentStatus, nullptr, "Connection: close\r\n"));
            drain(connection);
            return;
        }
        if (failure_ == Failure::resetAfterDocument) {
            reset(connection);
            return;
        }
        if (failure_ == Failure::silentAfterDocument) {
            const auto read = std::chrono::steady_clock::now();
            holdUntilHungUp(connection, ending);
            {
                const std::lock_guard lock(mutex_);
                keptAfterDocument_ = std::chrono::steady_clock::now() - read;
            }
            while (!ending.stop_requested() && !hangsUp()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return;
        }
        if (failure_ == Failure::stallsMidway) {
            // Takes nothing more, whatever comes.
            while (!ending.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return;
        }
        if (failure_ == Failure::httpErrorMidway) {
            send(connection, "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        } else {
            shutdown(connection, SHUT_WR);
        }
        drain(connection);
    }

    // Closing it then resets the connection.
    static void reset(int connection)
    {
        const linger resetting{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &resetting, sizeof resetting);
    }

    bool hangsUp() const
    {
        const std::lock_guard lock(mutex_);
        return options_.hangUpAfterListings && listings_ >= *options_.hangUpAfterListings;
    }

    // Closing on unread data would reset the connection before the client has read the end.
    static void drain(int connection)
    {
        char rest[4096];
        pollfd pending{connection, POLLIN, 0};
        while (poll(&pending, 1, 200) == 1 && recv(connection, rest, sizeof rest, 0) > 0) {
        }
    }

    static void send(int connection, const std::string& bytes)
    {
        ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // An HTTP response carrying an IPP response with `status` (any number of two bytes),
    // `message`, and job 7 with its job-uuid, when it has one; pending, or as the job's record
    // says when `record`.
    std::string ipp(int status, const char* message, const char* extraHeader, bool record = false)
    {
        const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(ippNew(), &ippDelete);
        ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
        ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
        if (message != nullptr) {
            ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, message);
        }
        if (status >= IPP_STATUS_OK && status <= 0x00ff) {
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
            const std::lock_guard lock(mutex_);
            if (!uuid_.empty()) {
                ippAddString(response.get(), IPP_TAG_JOB, IPP_TAG_URI, "job-uuid", nullptr, uuid_.c_str());
            }
            const bool incoming = record && listings_++ < options_.incomingListings;
            const char* const reason = incoming ? options_.incomingReason : record ? options_.jobStateReason : nullptr;
            ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_ENUM, "job-state",
                          incoming ? IPP_JSTATE_HELD : record ? options_.jobState : IPP_JSTATE_PENDING);
            if (reason != nullptr) {
                ippAddString(response.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, reason);
            }
            if (record) {
                for (const auto& [name, value] : {std::pair{"number-of-documents", incoming ? 0 : options_.documents},
                                                  {"job-k-octets", incoming ? 0 : options_.kOctets}}) {
                    if (value >= 0) {
                        ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, name, value);
                    }
                }
            }
        }
        std::string body;
        ippWriteIO(
            &body,
            [](void* context, ipp_uchar_t* data, std::size_t size) -> ssize_t {
                static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
                return static_cast<ssize_t>(size);
            },
            1, nullptr, response.get());
        // The status goes in by its bytes: libcups holds it as an enumeration that names only some.
        body[2] = char(status >> 8);
        body[3] = char(status & 0xff);
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" + std::string(extraHeader)
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    Failure failure_;
    Options options_;
    int port_ = 0;
    FileDescriptor listener_;
    mutable std::mutex mutex_;
    std::vector<int> operations_;
    std::string uuid_;
    int listings_ = 0;
    std::atomic<int> unavailable_ = 0;
    std::atomic<bool> tookPart_ = false;
    std::optional<std::chrono::steady_clock::duration> keptAfterDocument_;
    std::optional<std::chrono::steady_clock::time_point> lastDocumentRead_;
    std::jthread thread_;
};

// Passes every connection on to the scheduler at `port`, as its options say.
class SchedulerProxy {
public:
    struct Options {
        // Requested just before the first bytes of the first request are passed on. That request
        // is the submission's Create-Job, which the scheduler can answer only after the stop: a
        // submission through the proxy is stopped exactly once its job exists.
        std::optional<std::stop_source> stop = std::nullopt;
        // Passes on what a client sends at that many bytes a tenth of a second: a scheduler that
        // takes a document slowly but steadily.
        std::size_t pace = 0;
        // Passes on the scheduler's answers in pieces of 100 bytes, half a second apart: a
        // scheduler that pauses inside each answer, as a busy one does.
        bool pausingAnswers = false;
        // The connection the options below act on: 1 for the first.
        int marked = 0;
        // Passes on only the scheduler's interim answers: the request reaches the scheduler, its
        // answer never the client.
        bool silenced = false;
        // Reads nothing of what the client sends after its first bytes (the request's head) for
        // this long, then all of it.
        std::chrono::milliseconds heldRequest{0};
        // Once this many of the client's bytes have gone on, tells the client "102 Processing", as
        // a busy scheduler does while a request is still coming.
        std::size_t processingAfter = 0;
    };

    SchedulerProxy(int schedulerPort, Options options)
        : schedulerPort_(schedulerPort), options_(std::move(options)), listener_(listenOnLoopback(port_))
    {
        if (options_.pace > 0 || options_.processingAfter > 0) {
            // What the client sent is taken as the proxy goes on, not into large buffers on the way.
            const int buffer = int(options_.pace > 0 ? options_.pace : 65536);
            setsockopt(listener_.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        }
        thread_ = std::jthread([this](const std::stop_token& ending) {
            std::vector<std::jthread> relays;
            for (FileDescriptor client = nextConnection(listener_, ending); client.isOpen();
                 client = nextConnection(listener_, ending)) {
                const bool marked = ++connections_ == options_.marked;
                relays.emplace_back([this, marked, client = std::move(client)](const std::stop_token& relayEnding) {
                    relay(client.get(), marked, relayEnding);
                });
            }
        });
    }

    std::string address() const { return "localhost:" + std::to_string(port_); }

    // How many connections clients have made to it.
    int connections() const { return connections_; }

    // How many of the client's bytes wait unread on the marked connection while it holds them
    // (heldRequest).
    std::size_t heldBytes() const { return heldBytes_; }

private:
    void relay(int client, bool marked, const std::stop_token& ending)
    {
        const bool silenced = marked && options_.silenced;
        const FileDescriptor scheduler(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(schedulerPort_));
        if (connect(scheduler.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return;
        }
        pollfd ends[2] = {{client, POLLIN, 0}, {scheduler.get(), POLLIN, 0}};
        char bytes[65536];
        // The scheduler's bytes not yet judged on a silenced connection.
        std::string answers;
        bool muted = false;
        std::size_t fromClient = 0;
        std::optional<std::chrono::steady_clock::time_point> heldUntil;
        while (!ending.stop_requested()) {
            const bool holding = heldUntil && std::chrono::steady_clock::now() < *heldUntil;
            if (holding) {
                int waiting = 0;
                ioctl(client, FIONREAD, &waiting);
                heldBytes_ = std::size_t(waiting);
            }
            ends[0].events = holding ? 0 : POLLIN;
            if (poll(ends, 2, 50) <= 0) {
                continue;
            }
            for (int from = 0; from < 2; ++from) {
                if (ends[from].revents == 0) {
                    continue;
                }
                const bool paced = from == 0 && options_.pace > 0;
                const std::size_t wanted = paced ? std::min(options_.pace, sizeof bytes) : sizeof bytes;
                const ssize_t count = recv(ends[from].fd, bytes, wanted, 0);
                if (count <= 0 && (from == 0 || silenced)) {
                    // Once the client's end is done, what it sent still goes on and the scheduler's
                    // answer still comes back, as over a direct connection. A silenced one passes
                    // on the scheduler's hang-up after its answer only with the client's end.
                    if (from == 0) {
                        shutdown(scheduler.get(), SHUT_WR);
                    }
                    ends[from].fd = -1;
                    if (ends[1 - from].fd < 0) {
                        return;
                    }
                    continue;
                }
                if (count <= 0) {
                    return;
                }
                if (from == 0 && options_.stop && !stopped_.exchange(true)) {
                    options_.stop->request_stop();
                }
                std::string interim;
                std::string_view passed(bytes, std::size_t(count));
                if (from == 1 && silenced) {
                    answers.append(passed);
                    interim = interimAnswers(answers, muted);
                    passed = interim;
                }
                if (!pass(from == 0 ? scheduler.get() : client, passed, from == 1 && options_.pausingAnswers, ending)) {
                    return;
                }
                if (from == 0 && marked) {
                    if (!heldUntil && options_.heldRequest > std::chrono::milliseconds(0)) {
                        heldUntil = std::chrono::steady_clock::now() + options_.heldRequest;
                    }
                    const std::size_t before = fromClient;
                    fromClient += std::size_t(count);
                    if (options_.processingAfter > 0 && before < options_.processingAfter
                        && fromClient >= options_.processingAfter
                        && !pass(client, "HTTP/1.1 102 Processing\r\n\r\n", false, ending)) {
                        return;
                    }
                }
                if (paced) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100'000 * count / ssize_t(options_.pace)));
                }
            }
        }
    }

    // What of `answers` may go to the client: whole interim answers from its start, taken out of
    // it; nothing once a final answer begins (`muted` then stays set).
    static std::string interimAnswers(std::string& answers, bool& muted)
    {
        std::string passed;
        while (!muted && answers.size() >= 10) {
            const std::size_t end = answers.find("\r\n\r\n");
            muted = !answers.starts_with("HTTP/1.1 1");
            if (muted || end == std::string::npos) {
                break;
            }
            passed += answers.substr(0, end + 4);
            answers.erase(0, end + 4);
        }
        if (muted) {
            answers.clear();
        }
        return passed;
    }

    static bool pass(int to, std::string_view bytes, bool pausing, const std::stop_token& ending)
    {
        const std::size_t piece = pausing ? 100 : bytes.size();
        for (std::size_t done = 0; done < bytes.size(); done += piece) {
            if (pausing && done > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            const std::string_view part = bytes.substr(done, piece);
            if (ending.stop_requested() || ::send(to, part.data(), part.size(), MSG_NOSIGNAL) != ssize_t(part.size())) {
                return false;
            }
        }
        return true;
    }

    int schedulerPort_;
    Options options_;
    std::atomic<bool> stopped_ = false;
    std::atomic<int> connections_ = 0;
    std::atomic<std::size_t> heldBytes_ = 0;
    int port_ = 0;
    FileDescriptor listener_;
    std::jthread thread_;
};

// Stops the queue `queue` as a printer busy with earlier jobs keeps it, until it goes out of scope;
// with `holdingNewJobs`, the jobs that come meanwhile are held too, as during maintenance, and
// released after.
class StoppedQueue {
public:
    StoppedQueue(CupsSandbox& sandbox, std::string queue, bool holdingNewJobs)
        : sandbox_(sandbox), queue_(std::move(queue)), holding_(holdingNewJobs)
    {
        sandbox_.runTool("/usr/sbin/cupsdisable", holding_ ? std::vector<std::string>{"--hold", queue_}
                                                           : std::vector<std::string>{queue_});
    }
    ~StoppedQueue()
    {
        sandbox_.runTool("/usr/sbin/cupsenable", holding_ ? std::vector<std::string>{"--release", queue_}
                                                          : std::vector<std::string>{queue_});
    }
    StoppedQueue(const StoppedQueue&) = delete;
    StoppedQueue& operator=(const StoppedQueue&) = delete;

private:
    CupsSandbox& sandbox_;
    std::string queue_;
    bool holding_;
};

// Whether `done` comes true within a minute, asked every hundredth of a second.
bool waitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// The job of a print the scheduler confirmed.
int confirmed(const SubmittedPrint& print)
{
    EXPECT_EQ(print.unconfirmed, std::nullopt);
    return print.job;
}

class NativePrintFactoryTest : public ::testing::Test {
protected:
    static constexpr const char* rawQueue = "Vaskel_Raw";
    // A raw queue that holds every job until it is released, as print rooms that release jobs by
    // hand keep one.
    static constexpr const char* heldQueue = "Vaskel_Held";
    static constexpr const char* printerClass = "Vaskel_Class";

    static void SetUpTestSuite()
    {
        setenv("PRINTER_PROFILE", "roll60", 1);
        // Nothing may reach a scheduler through the client's default server.
        setenv("CUPS_SERVER", "localhost:1", 1);
        CupsSandbox& sandbox = CupsSandbox::shared();
        sandbox.addAcceptingRawQueue(rawQueue);
        sandbox.addAcceptingRawQueue(heldQueue);
        sandbox.runTool("/usr/sbin/lpadmin", {"-p", heldQueue, "-o", "job-hold-until-default=indefinite"});
        sandbox.runTool("/usr/sbin/lpadmin", {"-p", CupsSandbox::everywhereQueue, "-c", printerClass});
        sandbox.runTool("/usr/sbin/cupsenable", {printerClass});
        sandbox.runTool("/usr/sbin/cupsaccept", {printerClass});
    }

    CupsSandbox& sandbox() const { return CupsSandbox::shared(); }

    // A 60 × 300-inch roll page as the renderer writes it: 2880 × 14400 with /UserUnit 1.5. A
    // large one paints 12 MiB of noise, more than a connection's buffers take.
    fs::path writeRoll(const char* name, bool large = false) const
    {
        const fs::path file = fs::path(directory_.path().toStdString()) / name;
        PDFWriter writer(file, 2880, 14400, QStringLiteral("Roll"), QStringLiteral("Tests"));
        writer.setFillGray(0.25);
        writer.fillRect({100, 100, 2680, 14200});
        if (large) {
            constexpr std::uint32_t side = 2048;
            auto noise = std::make_shared<std::vector<std::uint8_t>>(std::size_t(side) * side * 3);
            std::uint32_t state = 1;
            for (std::uint8_t& sample : *noise) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                sample = std::uint8_t(state);
            }
            writer.drawImage(Raster{side, side, 8, RasterColorModel::rgb, RasterAlpha::none, std::nullopt, noise},
                             {100, 100, 2680, 2680});
        }
        writer.finish();
        RollPDFUserUnit::apply(1.5, file);
        return file;
    }

    PreparedNativePrint build(const fs::path& file, const char* queue) const
    {
        return NativePrintFactory::buildOperation(*FileURL::fromPath(file), QString::fromLatin1(queue),
                                                  QStringLiteral("Roll 60 x 300"), 60, 300, sandbox().schedulerAddress());
    }

    int schedulerPort() const
    {
        const std::string address = sandbox().schedulerAddress();
        return std::stoi(address.substr(address.rfind(':') + 1));
    }

    // The checked print of `file` for `queue`, to go to the scheduler at `address`.
    static PreparedNativePrint printAt(const fs::path& file, const std::string& address, const char* queue = rawQueue)
    {
        NativePrintSource source = NativePrintFactory::openDocument(*FileURL::fromPath(file), 60, 300);
        const NativePrinter printer{QString::fromLatin1(queue)};
        const NativePrintSettings settings = NativePrintFactory::makePrintInfo(source.geometry(), printer.name);
        return PreparedNativePrint(std::move(source), printer, settings, QStringLiteral("Roll"), address);
    }

    // The one document the simulator received since `before`.
    fs::path receivedSince(const std::set<fs::path>& before) const
    {
        std::vector<fs::path> added;
        for (const fs::path& file : SchedulerJobs(sandbox()).receivedDocuments()) {
            if (!before.contains(file)) {
                added.push_back(file);
            }
        }
        EXPECT_EQ(added.size(), 1u);
        return added.empty() ? fs::path() : added.front();
    }

    static std::string resolveMessage(const std::string& name, const std::string& address,
                                      std::chrono::milliseconds timeLimit = schedulerTimeLimit)
    {
        return thrownMessage<VaskelError>(
            [&] { NativePrintFactory::resolvePrinter(QString::fromStdString(name), address, {}, timeLimit); });
    }

    QTemporaryDir directory_;
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
};

TEST_F(NativePrintFactoryTest, ResolvesOnlyTheExactPrinter)
{
    const std::string address = sandbox().schedulerAddress();
    EXPECT_EQ(NativePrintFactory::resolvePrinter(QString::fromLatin1(rawQueue), address).name, rawQueue);
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"Canon iPF9400", notFoundFor("Canon iPF9400")},
        {"", notFoundFor("")},
        {"Café", notFoundFor("Café")},
        {"Sandbox/", notFoundFor("Sandbox/")},
        {"No_Such_Queue", notFoundFor("No_Such_Queue")},
        // The scheduler finds a queue whatever the case of its name.
        {"vaskel_raw", notExact},
        {"SANDBOX", notExact},
        {printerClass, notExact},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveMessage(c.name, address), c.message) << c.name;
    }

    VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(resolveMessage("Canon iPF9400", address), "未找到指定的系统打印队列：Canon iPF9400。请刷新后重新选择。");
    EXPECT_EQ(resolveMessage("sandbox", address), "无法准确对应所选打印机，未回退到其他打印机。");
}

TEST_F(NativePrintFactoryTest, RawQueueReceivesTheCheckedBytes)
{
    const fs::path roll = writeRoll("roll.pdf");
    const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
    const PreparedNativePrint print = build(roll, rawQueue);
    EXPECT_EQ(print.settings.paperSizePoints, (Size{4320, 21600}));
    const int job = confirmed(print.submit());
    const SchedulerJobs jobs(sandbox());
    ASSERT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
}

TEST_F(NativePrintFactoryTest, EverywhereQueuePrintsAtPhysicalSizeWhateverTheOperatorChose)
{
    const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
    PreparedNativePrint print = build(writeRoll("roll.pdf"), CupsSandbox::everywhereQueue);
    print.settings.jobOptions = {{"print-scaling", "fit"},      {"PageSize", "A0"},   {"copies", "3"},
                                 {"orientation-requested", "4"}, {"landscape", "true"}, {"page-ranges", "2"},
                                 {"page-set", "even"},           {"print-quality", "5"}};
    const int job = confirmed(print.submit());
    const SchedulerJobs jobs(sandbox());
    EXPECT_EQ(jobs.text(job, "PageSize"), "Custom.4320x21600");
    EXPECT_EQ(jobs.text(job, "print-scaling"), "none");
    EXPECT_EQ(jobs.text(job, "fit-to-page"), "false");
    EXPECT_EQ(jobs.text(job, "number-up"), "1");
    EXPECT_EQ(jobs.text(job, "copies"), "1");
    EXPECT_EQ(jobs.text(job, "print-quality"), "high");
    for (const char* turnsOrChoosesPages : {"orientation-requested", "landscape", "page-ranges", "page-set"}) {
        EXPECT_EQ(jobs.text(job, turnsOrChoosesPages), "(none)") << turnsOrChoosesPages;
    }
    ASSERT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED);

    QPDF received;
    received.processFile(receivedSince(before).c_str());
    ASSERT_EQ(received.getAllPages().size(), 1u);
    QPDFObjectHandle page = received.getAllPages().front();
    const QPDFObjectHandle::Rectangle box = QPDFPageObjectHelper(page).getMediaBox().getArrayAsRectangle();
    const double unit = page.hasKey("/UserUnit") ? page.getKey("/UserUnit").getNumericValue() : 1;
    EXPECT_NEAR((box.urx - box.llx) * unit, 4320, 1);
    EXPECT_NEAR((box.ury - box.lly) * unit, 21600, 1);
}

TEST_F(NativePrintFactoryTest, FailuresAreNeverSuccesses)
{
    const fs::path roll = writeRoll("roll.pdf");

    // The settings the dialog returns are checked again.
    PreparedNativePrint shrunk = build(roll, rawQueue);
    shrunk.settings.scalingFactor = 0.5;
    EXPECT_EQ(thrownMessage<VaskelError>([&] { shrunk.submit(); }),
              "The print system did not retain the physical page size and 100% scale. Printing was stopped to avoid "
              "shrinking the artwork.");

    // The scheduler's own reason.
    const PreparedNativePrint refused = build(roll, CupsSandbox::rawQueue);
    EXPECT_THAT(thrownMessage<VaskelError>([&] { refused.submit(); }), ::testing::HasSubstr("not accepting jobs"));

    // A file written in place after it was checked is not sent, and its job is cancelled.
    const PreparedNativePrint changed = build(roll, rawQueue);
    std::ofstream(roll, std::ios::binary | std::ios::app) << "% appended\n";
    EXPECT_EQ(thrownMessage<VaskelError>([&] { changed.submit(); }),
              "Cannot read the PDF to print. The original file and job record were kept.");

    // A submission that fails after its job was created cancels that job.
    EXPECT_EQ(sandbox().runTool("/usr/bin/lpstat", {"-o", rawQueue}), "");

    // The document is checked before the queue.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { build(roll.parent_path() / "missing.pdf", "No Such Queue"); }),
              "Cannot read the PDF to print. The original file and job record were kept.");
}

// A stop before the job exists creates none; a stop once it exists cancels it at the scheduler.
TEST_F(NativePrintFactoryTest, StoppedSubmissionLeavesNoJob)
{
    const fs::path roll = writeRoll("roll.pdf");
    const auto endedJobs = [&] { return sandbox().runTool("/usr/bin/lpstat", {"-W", "completed", "-o", rawQueue}); };
    const std::string endedBefore = endedJobs();

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(build(roll, rawQueue).submit(stopped.get_token()), OperationCancelled);
    EXPECT_EQ(endedJobs(), endedBefore);

    const std::stop_source stop;
    const SchedulerProxy proxy(schedulerPort(), {.stop = stop});
    EXPECT_THROW(printAt(roll, proxy.address()).submit(stop.get_token()), OperationCancelled);
    EXPECT_TRUE(stop.stop_requested()) << "the job was never created";
    EXPECT_EQ(sandbox().runTool("/usr/bin/lpstat", {"-o", rawQueue}), "");
    EXPECT_NE(endedJobs(), endedBefore) << "the created job did not end";
}

TEST_F(NativePrintFactoryTest, ADocumentTheSchedulerDidNotTakeFailsWithItsReason)
{
    using Failure = DocumentRefusingScheduler::Failure;
    using ::testing::StartsWith;
    // The alert says first, in the current language, that the print was not sent.
    const auto broken = StartsWith("The print was not sent because the connection to the print system broke");
    const auto brokenInChinese = StartsWith("由于与打印系统的连接中断");
    const std::vector<int> cancelled{IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB};
    struct Case {
        Failure failure;
        VaskelLanguage::Case language;
        ::testing::Matcher<std::string> reason;
        const std::vector<int>& operations;
    };
    const Case cases[] = {
        {Failure::refusal, VaskelLanguage::english,
         ::testing::Eq("The print system did not take the job: " + std::string(DocumentRefusingScheduler::refusalText)),
         cancelled},
        {Failure::droppedConnection, VaskelLanguage::english,
         ::testing::Eq(std::string("The print was not sent because the connection to the print system broke "
                                   "(Connection reset by peer).")),
         cancelled},
        {Failure::droppedConnection, VaskelLanguage::simplifiedChinese, brokenInChinese, cancelled},
        {Failure::closedMidway, VaskelLanguage::english, broken, cancelled},
        {Failure::closedMidway, VaskelLanguage::simplifiedChinese, brokenInChinese, cancelled},
        {Failure::httpErrorMidway, VaskelLanguage::english,
         ::testing::Eq(std::string("The print system answered with HTTP status 500 and did not take the job. The "
                                   "print system's error log may say why.")),
         cancelled},
    };
    // Larger than the connection's buffers take, so that a scheduler that stops midway stops
    // before the whole document went out.
    const fs::path roll = writeRoll("large.pdf", true);
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        const DocumentRefusingScheduler scheduler(c.failure);
        const PreparedNativePrint print = printAt(roll, scheduler.address());
        EXPECT_THAT(thrownMessage<VaskelError>([&] { print.submit(); }), c.reason) << int(c.failure);
        EXPECT_EQ(scheduler.operations(), c.operations) << int(c.failure);
    }
}

// The program gives no credentials and never asks anyone for them: a request the scheduler
// refuses for want of a sign-in says so by the queue's name, and an answer that asks for another
// connection (encryption) is the scheduler's refusal, never followed by a request sent again.
TEST_F(NativePrintFactoryTest, ARequestRefusedForASignInIsNotSentAgain)
{
    using testing::FaultyScheduler;
    const FaultyScheduler matching(FaultyScheduler::Behaviour::unauthorized);
    EXPECT_EQ(resolveMessage(FaultyScheduler::queue, matching.address()),
              "The print system asks for a sign-in that the program cannot give, so the queue Roll_Printer could not "
              "be confirmed. Printing was not opened.");
    {
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(resolveMessage(FaultyScheduler::queue, matching.address()),
                  "打印系统要求登录，本程序无法提供，因此无法确认队列 Roll_Printer，未打开打印。");
    }
    EXPECT_EQ(matching.connections(), 2);

    using Failure = DocumentRefusingScheduler::Failure;
    const fs::path roll = writeRoll("roll.pdf");
    struct Case {
        Failure failure;
        VaskelLanguage::Case language;
        const char* message;
    };
    const Case cases[] = {
        {Failure::signInOnCreation, VaskelLanguage::english,
         "The print system asks for a sign-in for the queue Vaskel_Raw that the program cannot give. The print was not "
         "sent."},
        {Failure::signInOnCreation, VaskelLanguage::simplifiedChinese,
         "打印系统要求为队列 Vaskel_Raw 登录，本程序无法提供，打印未发送。"},
        {Failure::encryptionOnCreation, VaskelLanguage::english,
         "The print system answered with HTTP status 426 and did not take the job. The print system asks for an "
         "encrypted connection, which the program does not make: check whether the print system's settings require "
         "encryption for this computer."},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        const DocumentRefusingScheduler scheduler(c.failure);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { printAt(roll, scheduler.address()).submit(); }), c.message)
            << int(c.failure);
        EXPECT_EQ(scheduler.operations(), (std::vector<int>{IPP_OP_CREATE_JOB})) << int(c.failure);
    }
}

// The printer match ends by its deadline whatever the scheduler sends, and says that the print
// system did not answer: the queue may well exist. A limit that has passed asks nothing; a stop
// ends the wait long before the limit.
TEST_F(NativePrintFactoryTest, APrinterMatchEndsByItsDeadline)
{
    using testing::FaultyScheduler;
    for (const FaultyScheduler::Behaviour behaviour :
         {FaultyScheduler::Behaviour::silent, FaultyScheduler::Behaviour::dribbledHeaderLine}) {
        // Declared first so that it goes last: should the match hang on, the scheduler's end
        // closes the connection and so ends it.
        std::future<std::string> refusal;
        const FaultyScheduler scheduler(behaviour);
        refusal = std::async(std::launch::async, [address = scheduler.address()] {
            return resolveMessage(FaultyScheduler::queue, address, 2s);
        });
        ASSERT_EQ(refusal.wait_for(30s), std::future_status::ready) << int(behaviour);
        EXPECT_EQ(refusal.get(), "The print system did not answer within 2 s, so the queue Roll_Printer could not be "
                                 "confirmed. Printing was not opened.")
            << int(behaviour);
    }

    const FaultyScheduler scheduler(FaultyScheduler::Behaviour::dribbledHeaderLine);
    {
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(resolveMessage(FaultyScheduler::queue, scheduler.address(), 0ms),
                  "打印系统未在 0 秒内应答，无法确认队列 Roll_Printer，未打开打印。");
        EXPECT_EQ(scheduler.connections(), 0);
    }
    std::stop_source stop;
    std::future<void> match = std::async(std::launch::async, [&] {
        NativePrintFactory::resolvePrinter(FaultyScheduler::queue, scheduler.address(), stop.get_token(), 600s);
    });
    while (scheduler.requests() == 0) {
        std::this_thread::sleep_for(10ms);
    }
    stop.request_stop();
    ASSERT_EQ(match.wait_for(30s), std::future_status::ready);
    EXPECT_THROW(match.get(), OperationCancelled);
}

// A printer match the scheduler refuses says what it answered, and what to check where that alone
// does not tell; only its answer that it knows no such queue says that the queue was not found,
// and a scheduler that cannot be reached says so.
TEST_F(NativePrintFactoryTest, AFailedPrinterMatchSaysWhatThePrintSystemDid)
{
    const std::string notOpened = ", so the queue Vaskel_Raw could not be confirmed. Printing was not opened.";
    const std::string errorLog = " The print system's error log may say why.";
    const std::string accessRules =
        " The print system's access rules refuse this user: check them with the print system's administrator.";
    struct Case {
        int status;
        VaskelLanguage::Case language;
        std::string message;
    };
    const Case cases[] = {
        {IPP_STATUS_ERROR_NOT_FOUND, VaskelLanguage::english, notFoundFor(rawQueue)},
        {IPP_STATUS_ERROR_BAD_REQUEST, VaskelLanguage::english,
         "The print system answered with IPP status client-error-bad-request" + notOpened + errorLog},
        {IPP_STATUS_ERROR_FORBIDDEN, VaskelLanguage::english,
         "The print system answered with IPP status client-error-forbidden" + notOpened + accessRules},
        {IPP_STATUS_ERROR_NOT_AUTHORIZED, VaskelLanguage::english,
         "The print system answered with IPP status client-error-not-authorized" + notOpened + accessRules},
        {IPP_STATUS_ERROR_INTERNAL, VaskelLanguage::english,
         "The print system answered with IPP status server-error-internal-error" + notOpened + errorLog},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, VaskelLanguage::english,
         "The print system answered with IPP status server-error-service-unavailable" + notOpened
             + " The print system is busy: try again in a moment."},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, VaskelLanguage::simplifiedChinese,
         "打印系统以 IPP 状态 server-error-service-unavailable 作答，因此无法确认队列 Vaskel_Raw，未打开打印。"
         "打印系统正忙：请稍后再试。"},
        {0x7fff, VaskelLanguage::english, "The print system answered with IPP status 0x7fff" + notOpened + errorLog},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        const DocumentRefusingScheduler scheduler(DocumentRefusingScheduler::Failure::none,
                                                  {.printerStatus = c.status});
        EXPECT_EQ(resolveMessage(rawQueue, scheduler.address()), c.message) << c.status;
    }

    using testing::FaultyScheduler;
    const FaultyScheduler encrypting(FaultyScheduler::Behaviour::upgradeRequired);
    EXPECT_EQ(resolveMessage(FaultyScheduler::queue, encrypting.address()),
              "The print system answered with HTTP status 426, so the queue Roll_Printer could not be confirmed. "
              "Printing was not opened. The print system asks for an encrypted connection, which the program does "
              "not make: check whether the print system's settings require encryption for this computer.");
    // No scheduler listens on port 1.
    EXPECT_EQ(resolveMessage(rawQueue, "localhost:1"),
              "The print system could not be reached, so the queue Vaskel_Raw could not be confirmed. Printing was "
              "not opened. Check that the print system is running.");

    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const FaultyScheduler failing(FaultyScheduler::Behaviour::serverError);
    EXPECT_EQ(resolveMessage(FaultyScheduler::queue, failing.address()),
              "打印系统以 HTTP 状态 500 作答，因此无法确认队列 Roll_Printer，未打开打印。打印系统的错误日志可能说明了原因。");
    EXPECT_EQ(resolveMessage(FaultyScheduler::queue, encrypting.address()),
              "打印系统以 HTTP 状态 426 作答，因此无法确认队列 Roll_Printer，未打开打印。"
              "打印系统要求加密连接，而本程序不建立加密连接：请检查打印系统的设置是否要求本机的连接加密。");
    EXPECT_EQ(resolveMessage(rawQueue, "localhost:1"),
              "无法连接到打印系统，因此无法确认队列 Vaskel_Raw，未打开打印。请检查打印系统是否正在运行。");
}

// An IPv6 address in brackets, as an operator writes it with a port, reaches the scheduler and
// names it in the request as HTTP has it.
TEST_F(NativePrintFactoryTest, AnIPv6AddressReachesTheScheduler)
{
    const FileDescriptor probe(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    loopback.sin6_port = htons(std::uint16_t(schedulerPort()));
    if (!probe.isOpen() || connect(probe.get(), reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0) {
        GTEST_SKIP() << "the scheduler cannot be reached over IPv6 here";
    }
    const std::string address = "[::1]:" + std::to_string(schedulerPort());
    EXPECT_EQ(NativePrintFactory::resolvePrinter(QString::fromLatin1(rawQueue), address).name, rawQueue);
    const fs::path roll = writeRoll("roll.pdf");
    const int job = confirmed(printAt(roll, address).submit());
    EXPECT_EQ(SchedulerJobs(sandbox()).finalState(job), IPP_JSTATE_COMPLETED);
}

// A busy scheduler pauses inside its answers: the match and every step of a print wait for the
// rest of an answer until their limit, however often it pauses.
TEST_F(NativePrintFactoryTest, APauseInsideAnAnswerIsWaitedFor)
{
    const SchedulerProxy pausing(schedulerPort(), {.pausingAnswers = true});
    EXPECT_EQ(NativePrintFactory::resolvePrinter(QString::fromLatin1(rawQueue), pausing.address()).name, rawQueue);
    const fs::path roll = writeRoll("roll.pdf");
    const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
    const int job = confirmed(printAt(roll, pausing.address()).submit());
    ASSERT_EQ(SchedulerJobs(sandbox()).finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
}

// Each wait on the scheduler during a submission ends at the time limit, and a job already made
// is withdrawn; the document's upload is bounded by a pause in its progress, not by its length.
TEST_F(NativePrintFactoryTest, EachWaitOfASubmissionEndsAtTheTimeLimit)
{
    using Failure = DocumentRefusingScheduler::Failure;
    using Options = DocumentRefusingScheduler::Options;
    const fs::path roll = writeRoll("large.pdf", true);
    const std::vector<int> listedAndCancelled{IPP_OP_CREATE_JOB, IPP_OP_GET_JOBS, IPP_OP_CANCEL_JOB};
    struct Case {
        Failure failure;
        Options options;
        VaskelLanguage::Case language;
        const char* message;
        std::vector<int> operations;
    };
    const Case cases[] = {
        {Failure::silentOnCreation, {}, VaskelLanguage::english,
         "The print system did not answer within 2 s. The print was not sent.", listedAndCancelled},
        {Failure::silentOnCreation, {}, VaskelLanguage::simplifiedChinese, "打印系统未在 2 秒内应答，打印未发送。",
         listedAndCancelled},
        {Failure::stallsMidway, {}, VaskelLanguage::english,
         "For 2 s the print system showed no sign of taking the print's data. The print was not sent.",
         {IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB}},
        {Failure::stallsMidway, {}, VaskelLanguage::simplifiedChinese,
         "打印系统在 2 秒内没有显示出接收打印数据的迹象，打印未发送。", {IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB}},
        // What is asked after a step went unanswered shares one more limit, however many requests
        // it takes and however slowly the scheduler answers them; the words then name no limit,
        // which the operator waited out longer.
        {Failure::silentOnCreation, {.unanswered = {IPP_OP_GET_JOBS}}, VaskelLanguage::english,
         "The print system did not answer. The print was not sent. An empty job may be left in the queue Vaskel_Raw.",
         {IPP_OP_CREATE_JOB, IPP_OP_GET_JOBS}},
        {Failure::silentOnCreation,
         {.unanswered = {IPP_OP_CANCEL_JOB}, .answerDelays = {{IPP_OP_GET_JOBS, 2500ms}}},
         VaskelLanguage::simplifiedChinese, "打印系统未应答，打印未发送。队列 Vaskel_Raw 中可能留有一个空任务。",
         listedAndCancelled},
        {Failure::stallsMidway, {.unanswered = {IPP_OP_CANCEL_JOB}}, VaskelLanguage::english,
         "The print system showed no sign of taking the print's data. The print was not sent. An unfinished job of "
         "this print may be left in the queue Vaskel_Raw.",
         {IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB}},
        {Failure::stallsMidway, {.unanswered = {IPP_OP_CANCEL_JOB}}, VaskelLanguage::simplifiedChinese,
         "打印系统没有显示出接收打印数据的迹象，打印未发送。队列 Vaskel_Raw 中可能留有此次打印的未完成任务。",
         {IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB}},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        // A withdrawal left unanswered waits out a second limit. Those cases, whose words name no
        // limit, take a longer one, so that a limit the withdrawal's requests share stays apart from
        // one for each (the slow answer's time more) by more than a loaded machine adds.
        const int limits = c.options.unanswered.empty() ? 1 : 2;
        const std::chrono::milliseconds limit = limits == 1 ? 2s : 4s;
        std::future<std::string> refusal;
        const DocumentRefusingScheduler scheduler(c.failure, c.options);
        // Opening the document is no wait on the scheduler.
        PreparedNativePrint print = printAt(roll, scheduler.address());
        const auto start = std::chrono::steady_clock::now();
        refusal = std::async(std::launch::async, [print = std::move(print), limit] {
            return thrownMessage<VaskelError>([&] { print.submit({}, limit); });
        });
        ASSERT_EQ(refusal.wait_for(60s), std::future_status::ready) << c.message;
        // Each limit waited out, and less than a fault adds: a limit waited out again, or the slow
        // answer's time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, limits * limit + 1800ms) << c.message;
        EXPECT_EQ(refusal.get(), c.message);
        EXPECT_EQ(scheduler.operations(), c.operations) << c.message;
    }

    // A scheduler that takes the document slowly but steadily gets all of it, however long that
    // takes as a whole.
    const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
    const SchedulerProxy slow(schedulerPort(), {.pace = 512 * 1024});
    const int job = confirmed(printAt(roll, slow.address()).submit({}, 2s));
    ASSERT_EQ(SchedulerJobs(sandbox()).finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
}

// The wait for the document's answer is its limit from the scheduler's last visible taking of the
// document's bytes, which may still wait in the connection's buffers when the last of them went
// out: neither sooner, nor a whole limit more.
TEST_F(NativePrintFactoryTest, TheAnswerIsWaitedForItsLimitFromTheLastProgress)
{
    const DocumentRefusingScheduler scheduler(DocumentRefusingScheduler::Failure::silentAfterDocument);
    EXPECT_EQ(confirmed(printAt(writeRoll("large.pdf", true), scheduler.address()).submit({}, 2s)), 7);
    EXPECT_EQ(scheduler.operations(), (std::vector<int>{IPP_OP_CREATE_JOB, IPP_OP_GET_JOB_ATTRIBUTES}));
    const std::optional<std::chrono::steady_clock::duration> kept = scheduler.keptAfterDocument();
    ASSERT_TRUE(kept.has_value());
    EXPECT_GE(*kept, 1800ms);
    EXPECT_LT(*kept, 3800ms);
}

// Once the whole document went out, a missing answer never costs a print the scheduler holds: the
// job is never cancelled, and what the operator reads is what the scheduler's record of the job
// says. A job that may still be receiving its document, or a scheduler that gives no answer, is
// asked after until one more limit has passed. A job that waits without any document where nothing
// but a lost document explains it can never print: it is withdrawn, and the print was not sent.
TEST_F(NativePrintFactoryTest, AJobThatHoldsItsDocumentIsNeverCancelledForALateAnswer)
{
    const fs::path roll = writeRoll("roll.pdf");
    using Failure = DocumentRefusingScheduler::Failure;
    using Options = DocumentRefusingScheduler::Options;
    enum class Outcome { confirmed, unconfirmed, notSent, withdrawn };
    struct Case {
        Failure failure;
        Options options;
        Outcome outcome;
        // For a withdrawal, nullptr where the words may or may not name the limit, as they name it
        // only when asking after the job took no more than a second.
        const char* message;
        VaskelLanguage::Case language = VaskelLanguage::english;
    };
    const char* const mayBePrinting =
        "The print system did not confirm the print. It may be printing: look at the queue Vaskel_Raw before sending "
        "it again.";
    const char* const mayBePrintingWithin =
        "The print system did not confirm the print within 2 s. It may be printing: look at the queue Vaskel_Raw "
        "before sending it again.";
    const Case cases[] = {
        {Failure::silentAfterDocument, {.jobState = IPP_JSTATE_PENDING}, Outcome::confirmed, nullptr},
        {Failure::silentAfterDocument, {.jobState = IPP_JSTATE_PROCESSING}, Outcome::confirmed, nullptr},
        {Failure::closedAfterDocument, {.jobState = IPP_JSTATE_STOPPED}, Outcome::confirmed, nullptr},
        {Failure::silentAfterDocument, {.jobState = IPP_JSTATE_COMPLETED}, Outcome::confirmed, nullptr},
        {Failure::closedAfterDocument, {.jobState = IPP_JSTATE_HELD, .jobStateReason = "job-hold-until-specified"},
         Outcome::confirmed, nullptr},
        // The scheduler had not read the whole document yet when first asked.
        {Failure::silentAfterDocument, {.incomingListings = 2}, Outcome::confirmed, nullptr},
        // It was busy, or restarting, when first asked.
        {Failure::closedAfterDocument, {.unavailableListings = 2}, Outcome::confirmed, nullptr},
        // Either of the job's counts says what it holds.
        {Failure::silentAfterDocument, {.documents = -1}, Outcome::confirmed, nullptr},
        {Failure::silentAfterDocument, {.kOctets = -1}, Outcome::confirmed, nullptr},
        // A scheduler may drop a printed job's files.
        {Failure::silentAfterDocument, {.jobState = IPP_JSTATE_COMPLETED, .documents = 0, .kOctets = 0},
         Outcome::confirmed, nullptr},
        {Failure::silentAfterDocument, {.jobState = IPP_JSTATE_CANCELED}, Outcome::notSent,
         "The print system did not answer within 2 s. The print was not sent."},
        {Failure::closedAfterDocument, {.jobState = IPP_JSTATE_ABORTED}, Outcome::notSent,
         "The print was not sent because the connection to the print system broke."},
        // The scheduler lost the document it had not read, as a restart does: the job waits for
        // nothing.
        {Failure::silentAfterDocument, {.documents = 0, .kOctets = 0}, Outcome::withdrawn,
         "The print system did not answer within 2 s. The print was not sent."},
        {Failure::closedAfterDocument, {.documents = -1, .kOctets = 0}, Outcome::withdrawn,
         "The print was not sent because the connection to the print system broke."},
        // A job held without any document is lost once nothing more of the document can reach the
        // scheduler: it hung up on the document's connection, or closed its end of it later.
        {Failure::closedAfterDocument,
         {.jobState = IPP_JSTATE_HELD, .jobStateReason = "job-hold-until-specified", .documents = 0, .kOctets = 0},
         Outcome::withdrawn, "The print was not sent because the connection to the print system broke."},
        {Failure::resetAfterDocument,
         {.jobState = IPP_JSTATE_HELD, .jobStateReason = "job-hold-until-specified", .documents = 0, .kOctets = 0},
         Outcome::withdrawn,
         "The print was not sent because the connection to the print system broke (Connection reset by peer)."},
        {Failure::closedAfterDocument, {.jobState = IPP_JSTATE_HELD, .documents = 0, .kOctets = 0}, Outcome::withdrawn,
         "由于与打印系统的连接中断，打印未发送。", VaskelLanguage::simplifiedChinese},
        {Failure::closedAfterDocument, {.incomingListings = 1000}, Outcome::withdrawn,
         "The print was not sent because the connection to the print system broke."},
        {Failure::silentAfterDocument,
         {.jobState = IPP_JSTATE_HELD,
          .jobStateReason = "none",
          .documents = 0,
          .kOctets = 0,
          .hangUpAfterListings = 1},
         Outcome::withdrawn, nullptr},
        // A queue that holds its jobs lists a job held for its hold, or without any reason, and
        // without any document until it has read the document whole, and for no reason once
        // released from a hold meanwhile: the job is asked after, and never cancelled while the
        // rest of its document may still arrive.
        {Failure::silentAfterDocument,
         {.jobState = IPP_JSTATE_HELD, .jobStateReason = "none", .documents = 0, .kOctets = 0}, Outcome::unconfirmed,
         mayBePrinting},
        {Failure::silentAfterDocument, {.jobState = IPP_JSTATE_HELD, .incomingListings = 2, .incomingReason = "none"},
         Outcome::confirmed, nullptr},
        // Nor is one that the scheduler still lists as receiving it, whatever else it says.
        {Failure::closedAfterDocument, {.jobState = IPP_JSTATE_HELD, .jobStateReason = "job-incoming"},
         Outcome::unconfirmed, mayBePrinting},
        {Failure::silentAfterDocument,
         {.jobState = IPP_JSTATE_HELD, .jobStateReason = "job-hold-until-specified", .incomingListings = 2,
          .incomingReason = "job-hold-until-specified"},
         Outcome::confirmed, nullptr},
        {Failure::silentAfterDocument, {.incomingListings = 1000, .incomingReason = "job-hold-until-specified"},
         Outcome::unconfirmed, mayBePrinting},
        {Failure::silentAfterDocument, {.incomingListings = 1000, .incomingReason = "job-held-on-create"},
         Outcome::unconfirmed, "打印系统未确认此次打印，它可能正在打印：再次发送前请先查看队列 Vaskel_Raw。",
         VaskelLanguage::simplifiedChinese},
        {Failure::silentAfterDocument, {.incomingListings = 1000, .incomingReason = nullptr}, Outcome::unconfirmed,
         mayBePrinting},
        // A scheduler that forgets a job once printed no longer lists it.
        {Failure::silentAfterDocument, {.forgetsJobs = true}, Outcome::unconfirmed, mayBePrintingWithin},
        {Failure::silentAfterDocument, {.forgetsJobs = true}, Outcome::unconfirmed,
         "打印系统未在 2 秒内确认此次打印，它可能正在打印：再次发送前请先查看队列 Vaskel_Raw。",
         VaskelLanguage::simplifiedChinese},
        {Failure::closedAfterDocument, {.forgetsJobs = true}, Outcome::unconfirmed, mayBePrinting},
        // A waiting job whose record does not say what it holds.
        {Failure::silentAfterDocument, {.documents = -1, .kOctets = -1}, Outcome::unconfirmed, mayBePrintingWithin},
        {Failure::silentAfterDocument, {.incomingListings = 1000}, Outcome::unconfirmed, mayBePrinting},
        {Failure::silentAfterDocument, {.incomingListings = 1000}, Outcome::unconfirmed,
         "打印系统未确认此次打印，它可能正在打印：再次发送前请先查看队列 Vaskel_Raw。", VaskelLanguage::simplifiedChinese},
        {Failure::closedAfterDocument, {.unavailableListings = 1000}, Outcome::unconfirmed, mayBePrinting},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        const DocumentRefusingScheduler scheduler(c.failure, c.options);
        const PreparedNativePrint print = printAt(roll, scheduler.address());
        const auto text = [](const char* value) { return std::string(value != nullptr ? value : "-"); };
        const std::string label = std::to_string(int(c.failure)) + " " + std::to_string(c.options.jobState) + " "
            + text(c.options.jobStateReason) + " " + std::to_string(c.options.incomingListings) + " "
            + text(c.options.incomingReason) + " " + std::to_string(c.options.documents) + " "
            + std::to_string(c.options.kOctets) + " " + std::to_string(c.options.hangUpAfterListings.value_or(-1)) + " "
            + text(c.message);
        if (c.outcome == Outcome::notSent || c.outcome == Outcome::withdrawn) {
            const std::string thrown = thrownMessage<VaskelError>([&] { print.submit({}, 2s); });
            if (c.message != nullptr) {
                EXPECT_EQ(thrown, c.message) << label;
            } else {
                EXPECT_THAT(thrown, ::testing::MatchesRegex(
                                        "The print system did not answer( within 2 s)?\\. The print was not sent\\."))
                    << label;
            }
        } else {
            const SubmittedPrint submitted = print.submit({}, 2s);
            EXPECT_EQ(submitted.job, 7) << label;
            EXPECT_EQ(submitted.unconfirmed,
                      c.message != nullptr ? std::optional(QString::fromUtf8(c.message)) : std::nullopt)
                << label;
        }
        std::vector<int> operations = scheduler.operations();
        ASSERT_GE(operations.size(), 2u) << label;
        EXPECT_EQ(operations.front(), IPP_OP_CREATE_JOB) << label;
        if (c.outcome == Outcome::withdrawn) {
            EXPECT_EQ(operations.back(), IPP_OP_CANCEL_JOB) << label;
            operations.pop_back();
        }
        EXPECT_THAT(std::vector(operations.begin() + 1, operations.end()),
                    ::testing::Each(::testing::Eq(IPP_OP_GET_JOB_ATTRIBUTES)))
            << label;
        const int askedAgain = std::max(c.options.incomingListings, c.options.unavailableListings);
        if (askedAgain > 0 && c.outcome != Outcome::withdrawn) {
            EXPECT_GE(operations.size(), std::size_t(std::min(askedAgain + 2, 4))) << label;
        }
    }
}

// Against the real scheduler: a job whose document the scheduler took is a confirmed print
// however late its answer, even while its queue is stopped, and prints once the queue goes on; a
// scheduler that takes the document only after the answer's limit is asked after until it has.
TEST_F(NativePrintFactoryTest, APrintTheSchedulerHoldsIsConfirmedByItsRecord)
{
    const fs::path roll = writeRoll("roll.pdf");
    {
        const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
        int job = 0;
        {
            const StoppedQueue stopped(sandbox(), rawQueue, false);
            // The second connection carries the document; its answer never reaches the program.
            const SchedulerProxy silenced(schedulerPort(), {.marked = 2, .silenced = true});
            job = confirmed(printAt(roll, silenced.address()).submit({}, 2s));
            EXPECT_THAT(sandbox().runTool("/usr/bin/lpstat", {"-o", rawQueue}),
                        ::testing::HasSubstr(std::string(rawQueue) + "-" + std::to_string(job)));
        }
        ASSERT_EQ(SchedulerJobs(sandbox()).finalState(job), IPP_JSTATE_COMPLETED);
        EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
    }
    const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
    const SchedulerProxy late(schedulerPort(), {.marked = 2, .heldRequest = 3s});
    const int job = confirmed(printAt(roll, late.address()).submit({}, 2s));
    ASSERT_EQ(SchedulerJobs(sandbox()).finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
}

// A queue that holds its jobs for release lists a job held for that hold, without any document,
// until it has read the document whole: a job whose document the scheduler reads only after the
// answer's limit is never cancelled, nor is one released from a hold on its queue meanwhile, which
// the scheduler then lists held for no reason. It is confirmed once the scheduler holds the
// document, or reported unconfirmed when that takes longer than the questions' limit too; either
// way it prints whole once released.
TEST_F(NativePrintFactoryTest, AJobHeldForReleaseIsNeverCancelledWhileItsDocumentMayArrive)
{
    const fs::path roll = writeRoll("roll.pdf");
    const SchedulerJobs jobs(sandbox());
    struct Case {
        // Whether the jobs are held by the queue's default, or by a hold on the raw queue.
        bool heldByDefault;
        // How long the document waits before the scheduler reads it: within the questions' limit,
        // or past it, each with room for a loaded machine.
        std::chrono::milliseconds read;
        bool confirmed;
        // Whether the hold on the raw queue is released while the document waits.
        bool released = false;
    };
    const Case cases[] = {
        {true, 3500ms, true},
        {true, 9s, false},
        {false, 9s, false},
        {false, 3500ms, true, true},
    };
    for (const Case& c : cases) {
        const char* const queue = c.heldByDefault ? heldQueue : rawQueue;
        const std::string label =
            std::string(queue) + " " + std::to_string(c.read.count()) + (c.released ? " released" : "");
        std::optional<StoppedQueue> holding;
        if (!c.heldByDefault) {
            holding.emplace(sandbox(), rawQueue, true);
        }
        const std::set<fs::path> before = jobs.receivedDocuments();
        int job = 0;
        {
            const SchedulerProxy late(schedulerPort(), {.marked = 2, .heldRequest = c.read});
            std::future<void> releasing;
            if (c.released) {
                releasing = std::async(std::launch::async, [&] {
                    const auto start = std::chrono::steady_clock::now();
                    waitFor([&] { return late.heldBytes() >= fs::file_size(roll); });
                    sandbox().runTool("/usr/sbin/cupsenable", {"--release", rawQueue});
                    EXPECT_LT(std::chrono::steady_clock::now() - start, c.read - 1s)
                        << "the hold was not released while the document waited";
                });
            }
            const SubmittedPrint sent = printAt(roll, late.address(), queue).submit({}, 3s);
            job = sent.job;
            EXPECT_EQ(sent.unconfirmed.has_value(), !c.confirmed) << label;
            ASSERT_TRUE(waitFor([&] { return jobs.text(job, "number-of-documents") == "1"; })) << label;
        }
        // Held for release, or, under a hold on the queue, on its way once its document came whole.
        EXPECT_THAT(jobs.text(job, "job-state"),
                    c.heldByDefault ? ::testing::Matcher<std::string>("pending-held")
                                    : ::testing::Not(::testing::AnyOf("canceled", "aborted")))
            << label;
        if (c.heldByDefault) {
            sandbox().runTool("/usr/bin/lp", {"-i", std::to_string(job), "-H", "resume"});
        }
        holding.reset();
        ASSERT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED) << label;
        EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll)) << label;
    }
}

// A scheduler restarted once the whole document went out, before it read it, lists the job held
// without any document, which can never print: the print was not sent, and its job is withdrawn,
// whether the restart breaks the document's connection or comes while the job is asked after: the
// restart ends the document's connection either way. So also on a queue that holds its jobs,
// where the restart leaves the job held for that hold, as it lists a job still receiving its
// document.
TEST_F(NativePrintFactoryTest, APrintTheSchedulerLostInARestartIsNotSent)
{
    const std::unique_ptr<CupsSandbox> restarting = CupsSandbox::startWithSimulator();
    restarting->addAcceptingRawQueue(rawQueue);
    restarting->addAcceptingRawQueue(heldQueue);
    restarting->runTool("/usr/sbin/lpadmin", {"-p", heldQueue, "-o", "job-hold-until-default=indefinite"});
    const std::string address = restarting->schedulerAddress();
    const int port = std::stoi(address.substr(address.rfind(':') + 1));
    const fs::path roll = writeRoll("roll.pdf");
    const auto broke =
        ::testing::StartsWith("The print was not sent because the connection to the print system broke");
    const auto unanswered =
        ::testing::MatchesRegex("The print system did not answer( within 10 s)?\\. The print was not sent\\.");
    struct Case {
        const char* queue;
        bool whileAskedAfter;
        ::testing::Matcher<std::string> message;
    };
    const Case cases[] = {
        {rawQueue, false, broke},
        {rawQueue, true, unanswered},
        {heldQueue, false, broke},
        {heldQueue, true, unanswered},
    };
    const SchedulerJobs jobs(*restarting);
    int job = 0;
    for (const Case& c : cases) {
        // The document's connection, the second, reaches the scheduler with nothing of the document.
        const SchedulerProxy held(port, {.marked = 2, .heldRequest = 600s});
        std::future<std::string> refusal = std::async(std::launch::async, [&] {
            return thrownMessage<VaskelError>([&] { printAt(roll, held.address(), c.queue).submit({}, 10s); });
        });
        ASSERT_TRUE(waitFor([&] { return held.heldBytes() >= fs::file_size(roll); }));
        if (c.whileAskedAfter) {
            ASSERT_TRUE(waitFor([&] { return held.connections() >= 3; })) << "the job was not asked after";
        }
        restarting->restartScheduler();
        ASSERT_EQ(refusal.wait_for(60s), std::future_status::ready);
        EXPECT_THAT(refusal.get(), c.message) << c.queue;
        EXPECT_EQ(jobs.text(++job, "job-state"), "canceled") << c.queue;
    }
    EXPECT_EQ(restarting->runTool("/usr/bin/lpstat", {"-o"}), "");
}

// Every status of the successful class is a success, whatever else it says; any other is the
// scheduler's refusal, named by its number where libcups has no name for it. A document refused
// once the whole of it went out is withdrawn while its job waits.
TEST_F(NativePrintFactoryTest, EveryStatusOfTheSuccessfulClassIsASuccess)
{
    using Failure = DocumentRefusingScheduler::Failure;
    const fs::path roll = writeRoll("roll.pdf");
    for (const int status : {0x0000, 0x0003, 0x0007, 0x00ff}) {
        const DocumentRefusingScheduler scheduler(Failure::none, {.creationStatus = status, .documentStatus = status});
        EXPECT_EQ(confirmed(printAt(roll, scheduler.address()).submit({}, 2s)), 7) << status;
        EXPECT_EQ(scheduler.operations(), (std::vector<int>{IPP_OP_CREATE_JOB})) << status;
    }
    // Every refusal reads as whole sentences, whatever follows it.
    const std::string errorLog = " and did not take the job. The print system's error log may say why.";
    const std::vector<int> withdrawn{IPP_OP_CREATE_JOB, IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_CANCEL_JOB};
    struct Case {
        DocumentRefusingScheduler::Options options;
        VaskelLanguage::Case language;
        std::string message;
        std::vector<int> operations;
    };
    const Case cases[] = {
        {{.creationStatus = 0x0400}, VaskelLanguage::english,
         "The print system answered with IPP status client-error-bad-request" + errorLog, {IPP_OP_CREATE_JOB}},
        {{.creationStatus = 0x7fff}, VaskelLanguage::english, "The print system answered with IPP status 0x7fff" + errorLog,
         {IPP_OP_CREATE_JOB}},
        {{.documentStatus = 0x0500}, VaskelLanguage::english,
         "The print system answered with IPP status server-error-internal-error" + errorLog, withdrawn},
        {{.documentStatus = 0x0100}, VaskelLanguage::english, "The print system answered with IPP status 0x0100" + errorLog,
         withdrawn},
        {{.documentStatus = 0x0500, .unanswered = {IPP_OP_CANCEL_JOB}}, VaskelLanguage::english,
         "The print system answered with IPP status server-error-internal-error" + errorLog
             + " An unfinished job of this print may be left in the queue Vaskel_Raw.",
         withdrawn},
        {{.documentStatus = 0x0502, .unanswered = {IPP_OP_CANCEL_JOB}}, VaskelLanguage::simplifiedChinese,
         "打印系统以 IPP 状态 server-error-service-unavailable 作答，未接收任务。打印系统正忙：请稍后再试。"
         "队列 Vaskel_Raw 中可能留有此次打印的未完成任务。",
         withdrawn},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        const DocumentRefusingScheduler scheduler(Failure::none, c.options);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { printAt(roll, scheduler.address()).submit({}, 2s); }), c.message);
        EXPECT_EQ(scheduler.operations(), c.operations) << c.message;
    }
}

// The document's step has a whole limit of its own, however late within its own limit the job's
// creation was answered.
TEST_F(NativePrintFactoryTest, TheDocumentHasALimitOfItsOwn)
{
    // Each answer comes with room to spare for a loaded machine, the two together only after a limit.
    const DocumentRefusingScheduler scheduler(
        DocumentRefusingScheduler::Failure::none,
        {.answerDelays = {{IPP_OP_CREATE_JOB, 2500ms}, {IPP_OP_SEND_DOCUMENT, 2500ms}}});
    EXPECT_EQ(confirmed(printAt(writeRoll("roll.pdf"), scheduler.address()).submit({}, 4s)), 7);
    EXPECT_EQ(scheduler.operations(), (std::vector<int>{IPP_OP_CREATE_JOB}))
        << "the document's answer was not waited for";
}

// A busy scheduler may say that it is processing a request while the request still comes: the
// document goes on whole, and the print is confirmed.
TEST_F(NativePrintFactoryTest, AnInterimAnswerWhileTheDocumentGoesOutIsPassedOver)
{
    const fs::path roll = writeRoll("large.pdf", true);
    const std::set<fs::path> before = SchedulerJobs(sandbox()).receivedDocuments();
    const SchedulerProxy processing(schedulerPort(), {.marked = 2, .processingAfter = std::size_t(1) << 20});
    const int job = confirmed(printAt(roll, processing.address()).submit({}, 5s));
    ASSERT_EQ(SchedulerJobs(sandbox()).finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
}

// A job whose creation the scheduler answered too late is found by its own identifier and
// withdrawn: nothing of the print is left in the queue.
TEST_F(NativePrintFactoryTest, AJobWhoseCreationWentUnansweredIsWithdrawn)
{
    const auto endedJobs = [&] { return sandbox().runTool("/usr/bin/lpstat", {"-W", "completed", "-o", rawQueue}); };
    const std::string endedBefore = endedJobs();
    const SchedulerProxy silenced(schedulerPort(), {.marked = 1, .silenced = true});
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { printAt(writeRoll("roll.pdf"), silenced.address()).submit({}, 2s); }),
              "The print system did not answer within 2 s. The print was not sent.");
    EXPECT_EQ(sandbox().runTool("/usr/bin/lpstat", {"-o", rawQueue}), "");
    EXPECT_NE(endedJobs(), endedBefore) << "the job the scheduler made did not end";
}

// A stop ends an upload the scheduler no longer takes, and the job is withdrawn.
TEST_F(NativePrintFactoryTest, AStopEndsAStalledUpload)
{
    const DocumentRefusingScheduler scheduler(DocumentRefusingScheduler::Failure::stallsMidway);
    std::stop_source stop;
    std::future<void> submission = std::async(std::launch::async, [&, roll = writeRoll("large.pdf", true)] {
        printAt(roll, scheduler.address()).submit(stop.get_token(), 600s);
    });
    while (!scheduler.tookPartOfADocument()) {
        std::this_thread::sleep_for(10ms);
    }
    stop.request_stop();
    ASSERT_EQ(submission.wait_for(60s), std::future_status::ready);
    EXPECT_THROW(submission.get(), OperationCancelled);
    EXPECT_EQ(scheduler.operations(), (std::vector<int>{IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB}));
}

} // namespace
} // namespace vaskel
