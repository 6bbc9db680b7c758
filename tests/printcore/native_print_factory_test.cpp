// Runs against its own test scheduler whose printer simulator is a 60-inch roll printer, so this
// is a test program of its own.
#include "printcore/native_print_factory.h"

#include "kit/pdf/pdf_writer.h"
#include "kit/pdf/roll_pdf_user_unit.h"
#include "kit/vaskel_error.h"

#include "base/file_descriptor.h"
#include "base/operation_cancelled.h"
#include "cups_sandbox.h"
#include "localization/vaskel_language.h"
#include "loopback_listener.h"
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
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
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

// A scheduler that creates every job and cancels it on request but takes no document: at the
// start of one it answers at once with a refusal, or drops the connection; or it reads the first
// part of the document and then ends the connection without an answer, or answers with an HTTP
// error; or it reads the whole document and ends the connection without an answer.
class DocumentRefusingScheduler {
public:
    enum class Failure { refusal, droppedConnection, closedMidway, httpErrorMidway, closedAfterDocument };
    static constexpr const char* refusalText = "Job #7 is finished and cannot be altered.";

    explicit DocumentRefusingScheduler(Failure failure) : failure_(failure), listener_(listenOnLoopback(port_))
    {
        thread_ = std::jthread([this](const std::stop_token& stop) { serve(stop); });
    }

    std::string address() const { return "localhost:" + std::to_string(port_); }

    // The operations of the requests it answered, in order.
    std::vector<int> operations() const
    {
        const std::lock_guard lock(mutex_);
        return operations_;
    }

private:
    void serve(const std::stop_token& stop)
    {
        for (;;) {
            // Each connection is closed before the next is waited for.
            const FileDescriptor connection = nextConnection(listener_, stop);
            if (!connection.isOpen()) {
                return;
            }
            const timeval patience{5, 0};
            setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            converse(connection.get());
        }
    }

    void converse(int connection)
    {
        for (std::string head = readHead(connection); !head.empty(); head = readHead(connection)) {
            if (head.find("Transfer-Encoding: chunked") != std::string::npos) {
                endDocument(connection);
                return;
            }
            if (head.find("Expect: 100-continue") != std::string::npos) {
                send(connection, "HTTP/1.1 100 Continue\r\n\r\n");
            }
            const std::size_t field = head.find("Content-Length: ");
            const std::size_t length = field == std::string::npos ? 0 : std::stoul(head.substr(field + 16));
            std::string body(length, '\0');
            if (length < 8 || recv(connection, body.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length)) {
                return;
            }
            {
                const std::lock_guard lock(mutex_);
                operations_.push_back((static_cast<unsigned char>(body[2]) << 8) | static_cast<unsigned char>(body[3]));
            }
            send(connection, ipp(IPP_STATUS_OK, nullptr, ""));
        }
    }

    void endDocument(int connection) const
    {
        if (failure_ == Failure::droppedConnection) {
            const linger reset{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            return;
        }
        if (failure_ == Failure::closedAfterDocument) {
            // The last chunk of a chunked body has no data.
            std::string body;
            char part[4096];
            for (ssize_t count = 0; !body.ends_with("\r\n0\r\n\r\n"); body.append(part, std::size_t(count))) {
                if ((count = recv(connection, part, sizeof part, 0)) <= 0) {
                    return;
                }
                body.erase(0, body.size() - std::min<std::size_t>(body.size(), 8));
            }
        } else if (failure_ != Failure::refusal) {
            char part[1024];
            if (recv(connection, part, sizeof part, MSG_WAITALL) != sizeof part) {
                return;
            }
        }
        if (failure_ == Failure::refusal) {
            send(connection, ipp(IPP_STATUS_ERROR_NOT_POSSIBLE, refusalText, "Connection: close\r\n"));
        } else if (failure_ == Failure::httpErrorMidway) {
            send(connection, "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        } else {
            shutdown(connection, SHUT_WR);
        }
        // Closing on unread data would reset the connection before the client has read the end.
        char rest[4096];
        pollfd pending{connection, POLLIN, 0};
        while (poll(&pending, 1, 200) == 1 && recv(connection, rest, sizeof rest, 0) > 0) {
        }
    }

    static void send(int connection, const std::string& bytes)
    {
        ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // An HTTP response carrying an IPP response with `status`, `message` and job 7.
    static std::string ipp(ipp_status_t status, const char* message, const char* extraHeader)
    {
        const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(ippNew(), &ippDelete);
        ippSetStatusCode(response.get(), status);
        ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
        ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
        if (message != nullptr) {
            ippAddString(response.get(), IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr, message);
        }
        ippAddInteger(response.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
        std::string body;
        ippWriteIO(
            &body,
            [](void* context, ipp_uchar_t* data, std::size_t size) -> ssize_t {
                static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
                return static_cast<ssize_t>(size);
            },
            1, nullptr, response.get());
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" + std::string(extraHeader)
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    Failure failure_;
    int port_ = 0;
    FileDescriptor listener_;
    mutable std::mutex mutex_;
    std::vector<int> operations_;
    std::jthread thread_;
};

// Passes every connection on to the scheduler at `port` and requests `stop` just before it passes
// on the first bytes of the first request. That request is the submission's Create-Job, which the
// scheduler can answer only after the stop: a submission through the proxy is stopped exactly
// once its job exists.
class StoppingProxy {
public:
    StoppingProxy(int schedulerPort, std::stop_source stop)
        : schedulerPort_(schedulerPort), stop_(std::move(stop)), listener_(listenOnLoopback(port_))
    {
        thread_ = std::jthread([this](const std::stop_token& ending) {
            std::vector<std::jthread> relays;
            for (FileDescriptor client = nextConnection(listener_, ending); client.isOpen();
                 client = nextConnection(listener_, ending)) {
                relays.emplace_back([this, client = std::move(client)](const std::stop_token& relayEnding) {
                    relay(client.get(), relayEnding);
                });
            }
        });
    }

    std::string address() const { return "localhost:" + std::to_string(port_); }

private:
    void relay(int client, const std::stop_token& ending)
    {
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
        while (!ending.stop_requested()) {
            if (poll(ends, 2, 50) <= 0) {
                continue;
            }
            for (int from = 0; from < 2; ++from) {
                if (ends[from].revents == 0) {
                    continue;
                }
                const ssize_t count = recv(ends[from].fd, bytes, sizeof bytes, 0);
                if (count <= 0) {
                    return;
                }
                if (from == 0 && !stopped_.exchange(true)) {
                    stop_.request_stop();
                }
                if (send(ends[1 - from].fd, bytes, std::size_t(count), MSG_NOSIGNAL) != count) {
                    return;
                }
            }
        }
    }

    int schedulerPort_;
    std::stop_source stop_;
    std::atomic<bool> stopped_ = false;
    int port_ = 0;
    FileDescriptor listener_;
    std::jthread thread_;
};

class NativePrintFactoryTest : public ::testing::Test {
protected:
    static constexpr const char* rawQueue = "Vaskel_Raw";
    static constexpr const char* printerClass = "Vaskel_Class";

    static void SetUpTestSuite()
    {
        setenv("PRINTER_PROFILE", "roll60", 1);
        // Nothing may reach a scheduler through the client's default server.
        setenv("CUPS_SERVER", "localhost:1", 1);
        CupsSandbox& sandbox = CupsSandbox::shared();
        sandbox.addAcceptingRawQueue(rawQueue);
        sandbox.runTool("/usr/sbin/lpadmin", {"-p", CupsSandbox::everywhereQueue, "-c", printerClass});
        sandbox.runTool("/usr/sbin/cupsenable", {printerClass});
        sandbox.runTool("/usr/sbin/cupsaccept", {printerClass});
    }

    CupsSandbox& sandbox() const { return CupsSandbox::shared(); }

    // A 60 × 300-inch roll page as the renderer writes it: 2880 × 14400 with /UserUnit 1.5.
    fs::path writeRoll(const char* name) const
    {
        const fs::path file = fs::path(directory_.path().toStdString()) / name;
        PDFWriter writer(file, 2880, 14400, QStringLiteral("Roll"), QStringLiteral("Tests"));
        writer.setFillGray(0.25);
        writer.fillRect({100, 100, 2680, 14200});
        writer.finish();
        RollPDFUserUnit::apply(1.5, file);
        return file;
    }

    PreparedNativePrint build(const fs::path& file, const char* queue) const
    {
        return NativePrintFactory::buildOperation(*FileURL::fromPath(file), QString::fromLatin1(queue),
                                                  QStringLiteral("Roll 60 x 300"), 60, 300, sandbox().schedulerAddress());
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

    std::string resolveMessage(const std::string& name, const std::string& address) const
    {
        return thrownMessage<VaskelError>(
            [&] { NativePrintFactory::resolvePrinter(QString::fromStdString(name), address); });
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
    // A scheduler that cannot be reached has no such queue either.
    EXPECT_EQ(resolveMessage(rawQueue, "localhost:1"), notFoundFor(rawQueue));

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
    const int job = print.submit();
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
    const int job = print.submit();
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

    const std::string scheduler = sandbox().schedulerAddress();
    const std::stop_source stop;
    const StoppingProxy proxy(std::stoi(scheduler.substr(scheduler.rfind(':') + 1)), stop);
    NativePrintSource source = NativePrintFactory::openDocument(*FileURL::fromPath(roll), 60, 300);
    const NativePrinter printer{QString::fromLatin1(rawQueue)};
    const NativePrintSettings settings = NativePrintFactory::makePrintInfo(source.geometry(), printer.name);
    const PreparedNativePrint print(std::move(source), printer, settings, QStringLiteral("Roll"), proxy.address());
    EXPECT_THROW(print.submit(stop.get_token()), OperationCancelled);
    EXPECT_TRUE(stop.stop_requested()) << "the job was never created";
    EXPECT_EQ(sandbox().runTool("/usr/bin/lpstat", {"-o", rawQueue}), "");
    EXPECT_NE(endedJobs(), endedBefore) << "the created job did not end";
}

TEST_F(NativePrintFactoryTest, ADocumentTheSchedulerDidNotTakeFailsWithItsReason)
{
    using Failure = DocumentRefusingScheduler::Failure;
    using ::testing::AllOf;
    using ::testing::HasSubstr;
    using ::testing::Not;
    using ::testing::StartsWith;
    // What libcups makes of a broken connection depends on how far the upload got (the system's
    // error on the connection, its own failure text, or a success): the alert says first, in the
    // current language, that the print was not sent, and never that anything succeeded.
    const auto broken = AllOf(StartsWith("The print was not sent because the connection to the print system broke"),
                              Not(HasSubstr("Success")));
    const auto brokenInChinese = AllOf(StartsWith("由于与打印系统的连接中断"), Not(HasSubstr("Success")));
    struct Case {
        Failure failure;
        VaskelLanguage::Case language;
        ::testing::Matcher<std::string> reason;
    };
    const Case cases[] = {
        {Failure::refusal, VaskelLanguage::english, ::testing::Eq(std::string(DocumentRefusingScheduler::refusalText))},
        {Failure::droppedConnection, VaskelLanguage::english, broken},
        {Failure::droppedConnection, VaskelLanguage::simplifiedChinese, brokenInChinese},
        {Failure::closedMidway, VaskelLanguage::english, broken},
        {Failure::closedMidway, VaskelLanguage::simplifiedChinese, brokenInChinese},
        {Failure::closedAfterDocument, VaskelLanguage::english, broken},
        {Failure::closedAfterDocument, VaskelLanguage::simplifiedChinese, brokenInChinese},
        {Failure::httpErrorMidway, VaskelLanguage::english, ::testing::Eq(std::string("Internal Server Error"))},
    };
    const fs::path roll = writeRoll("roll.pdf");
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        const DocumentRefusingScheduler scheduler(c.failure);
        NativePrintSource source = NativePrintFactory::openDocument(*FileURL::fromPath(roll), 60, 300);
        const NativePrinter printer{QString::fromLatin1(rawQueue)};
        const NativePrintSettings settings = NativePrintFactory::makePrintInfo(source.geometry(), printer.name);
        const PreparedNativePrint print(std::move(source), printer, settings, QStringLiteral("Roll"),
                                        scheduler.address());
        EXPECT_THAT(thrownMessage<VaskelError>([&] { print.submit(); }), c.reason) << int(c.failure);
        EXPECT_EQ(scheduler.operations(), (std::vector<int>{IPP_OP_CREATE_JOB, IPP_OP_CANCEL_JOB})) << int(c.failure);
    }
}

} // namespace
} // namespace vaskel
