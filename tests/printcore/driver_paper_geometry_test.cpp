#include "printcore/driver_paper_geometry.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include "cups_sandbox.h"
#include "loopback_listener.h"
#include "memory_bound.h"
#include "qstring_printer.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vaskel {

// Lets GoogleTest show sizes in failure messages.
static void PrintTo(const Size& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

namespace {

using testing::CupsSandbox;
using Sizes = std::map<QString, Size>;
using namespace std::chrono_literals;

Sizes sizesOf(const QString& ppd)
{
    return DriverPaperGeometry::paperDimensions(ppd.toUtf8());
}

TEST(DriverPaperGeometryTest, PaperDimensionGrammar)
{
    struct Case {
        QString ppd;
        Sizes sizes;
    };
    const Case cases[] = {
        {R"(*PaperDimension Letter/US Letter: "612 792")", {{"Letter", {612, 792}}}},
        {R"(*PaperDimension A4: "595 842")", {{"A4", {595, 842}}}},
        {R"(*PaperDimension A4: 595 842)", {{"A4", {595, 842}}}},
        {R"(*PaperDimension  A4 /A4: "595 842")", {{"A4", {595, 842}}}},
        // A number must be positive, and there must be exactly two.
        {R"(*PaperDimension A4: "0 842")", {}},
        {R"(*PaperDimension A4: "-595 842")", {}},
        {R"(*PaperDimension A4: "595")", {}},
        {R"(*PaperDimension A4: "595 842 1")", {}},
        // Only the exact keyword with its one space.
        {R"(*paperdimension A4: "595 842")", {}},
        {R"(*PaperDimensionA4: "595 842")", {}},
        {R"(*PaperDimension	A4: "595 842")", {}},
        {R"( *PaperDimension A4: "595 842")", {}},
        // The key is what comes before the first ":" and "/", leading ones passed over.
        {R"(*PaperDimension :A4/A4: "595 842")", {{"A4", {595, 842}}}},
        {R"(*PaperDimension //Roll60/60 x 40 in: "4320 2880")", {{"Roll60", {4320, 2880}}}},
        {R"(*PaperDimension A4/A4: "595 842": "1 1")", {}},
        {R"(*PaperDimension //: "595 842")", {}},
        {R"(*PaperDimension  /A4: "595 842")", {}},
        {R"(*PaperDimension A4 "595 842")", {}},
        {R"(*PaperDimension A4:)", {}},
        {R"(*PaperDimension : "595 842")", {}},
        // Whole numbers in C syntax; other pieces are ignored, names of numbers are not.
        {R"(*PaperDimension A: "595.5 .25e3")", {{"A", {595.5, 250}}}},
        {R"(*PaperDimension A: "+0x1p9 0X1.8P9")", {{"A", {512, 768}}}},
        {R"(*PaperDimension A: "612. 7.92E+2 pt")", {{"A", {612, 792}}}},
        {R"(*PaperDimension A: "612" "792")", {{"A", {612, 792}}}},
        {R"(*PaperDimension A: "612pt 792 0x 1e 595,5")", {}},
        {R"(*PaperDimension A: "612 792 inf")", {}},
        {R"(*PaperDimension A: "nan 792")", {}},
        {R"(*PaperDimension A: "1e999 792")", {}},
        {R"(*PaperDimension A: "1e-999 792")", {}},
        {R"(*PaperDimension A: "0x-1p9 792")", {}},
        {R"(*PaperDimension A: "--612 792")", {}},
        {QStringLiteral("*PaperDimension A: \"\uFF16\uFF11\uFF12 792\""), {}},
        // Every line break ends a line; a later entry replaces an earlier one.
        {"*PaperDimension A4: \"1 1\"\r\n*PaperDimension A4: \"595 842\"\r*PaperDimension B: \"2 3\"",
         {{"A4", {595, 842}}, {"B", {2, 3}}}},
        {QStringLiteral("*PaperDimension A: \"1 2\"\u2028*PaperDimension B: \"3 4\"\u0085*PaperDimension C: \"5 6\""),
         {{"A", {1, 2}}, {"B", {3, 4}}, {"C", {5, 6}}}},
        {QStringLiteral("*PaperDimension A: \"1\u00A02\"\u3000"), {{"A", {1, 2}}}},
        {"*PaperDimension A: \"1\n2\"", {}},
        {QStringLiteral("*PaperDimension Größe/Größe: \"100 200\""), {{QStringLiteral("Größe"), {100, 200}}}},
        {"", {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(sizesOf(testCase.ppd), testCase.sizes) << testCase.ppd.toStdString();
    }
    // A file that is not UTF-8 gives nothing, whatever else it holds.
    EXPECT_EQ(DriverPaperGeometry::paperDimensions("*PaperDimension A4: \"595 842\"\n*% \xFF\n"), Sizes());
}

TEST(DriverPaperGeometryTest, LongestCustomPageIsTheGreatestHeightOfTheCustomSize)
{
    struct Case {
        QString ppd;
        std::optional<double> longest;
    };
    const Case cases[] = {
        {"*ParamCustomPageSize Width: 1 points 72 4320\n*ParamCustomPageSize Height: 2 points 72 51840", 51840},
        {R"(*ParamCustomPageSize Height/Page length: "2 points 0 1.5e4")", 15000},
        // The last entry that can be read counts.
        {"*ParamCustomPageSize Height: 2 points 72 100\n*ParamCustomPageSize Height: 2 points 72 200\n"
         "*ParamCustomPageSize Height: 2 points 72 0",
         200},
        {"*ParamCustomPageSize Width: 1 points 72 4320", std::nullopt},
        {"*ParamCustomPageSize height: 2 points 72 51840", std::nullopt},
        {"*ParamCustomPageSize Height: 2 points 51840", std::nullopt},
        {"*ParamCustomPageSize Height: 2 points 72 51840 1", std::nullopt},
        {"*ParamCustomPageSize Height: 2 points 72 inf", std::nullopt},
        {"*ParamCustomPageSize Height: 2 points 72 -1", std::nullopt},
        {"*MaxMediaHeight: \"51840\"", std::nullopt},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(DriverPaperGeometry::longestCustomPageHeight(testCase.ppd.toUtf8()), testCase.longest)
            << testCase.ppd.toStdString();
    }
}

TEST(DriverPaperGeometryTest, ReadsTheQueuesPPDFromTheScheduler)
{
    const CupsSandbox& sandbox = CupsSandbox::shared();
    const std::string address = sandbox.schedulerAddress();
    // Only the explicit address counts; the system's own PPD folder has no such queue either.
    const char* const previous = std::getenv("CUPS_SERVER");
    const std::optional<std::string> restore = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("CUPS_SERVER", "localhost:1", 1);

    EXPECT_EQ(DriverPaperGeometry::read(CupsSandbox::ppdQueue, address),
              (Sizes{{"A4", {595, 842}}, {"A4_CUT", {595, 842}}, {"Roll60x40", {4320, 2880}}}));
    EXPECT_FALSE(DriverPaperGeometry::read(CupsSandbox::everywhereQueue, address).empty());
    for (const QString& nothing : {QString(CupsSandbox::rawQueue), QString("No_Such_Queue"), QString("Canon iPF9400"),
                                   QString("../printers/Canon_iPF9400"), QString(CupsSandbox::nonAsciiQueue), QString()}) {
        EXPECT_EQ(DriverPaperGeometry::read(nothing, address), Sizes()) << nothing.toStdString();
    }
    EXPECT_EQ(DriverPaperGeometry::read(CupsSandbox::ppdQueue, "localhost:1"), Sizes());

    if (restore) {
        setenv("CUPS_SERVER", restore->c_str(), 1);
    } else {
        unsetenv("CUPS_SERVER");
    }
}

// The driver file is taken up to its bound. One a byte larger gives no sizes and refuses the
// longest page by name; one far larger is not read into memory on the way.
TEST(DriverPaperGeometryTest, ADriverFileAboveTheBoundIsRefusedByName)
{
    const std::unique_ptr<CupsSandbox> sandbox = CupsSandbox::startWithSimulator();
    const std::string queue = "Long_Roll";
    sandbox->addLongestPageQueue(queue, 86400);
    const std::string address = sandbox->schedulerAddress();
    const std::filesystem::path served = sandbox->folder() / "etc" / "ppd" / (queue + ".ppd");
    // Comment lines up to `size` bytes, the last one cut to fit.
    const auto growTo = [&served](std::uintmax_t size) {
        const std::string line = "*% " + std::string(76, '.') + "\n";
        std::string padding;
        for (std::uintmax_t length = std::filesystem::file_size(served); length < size; length += line.size()) {
            padding += line;
        }
        std::ofstream(served, std::ios::binary | std::ios::app) << padding;
        std::filesystem::resize_file(served, size);
    };
    const auto longest = [&] { return DriverPaperGeometry::longestCustomPage(QString::fromStdString(queue), address); };

    growTo(DriverPaperGeometry::largestDriverFile);
    EXPECT_EQ(longest(), 86400);
    EXPECT_FALSE(DriverPaperGeometry::read(QString::fromStdString(queue), address).empty());

    growTo(DriverPaperGeometry::largestDriverFile + 1);
    EXPECT_EQ(DriverPaperGeometry::read(QString::fromStdString(queue), address), Sizes());
    const std::pair<VaskelLanguage::Case, const char*> refusals[] = {
        {VaskelLanguage::english, "The driver file “/printers/Long_Roll.ppd” of the queue “Long_Roll” is larger than "
                                  "16 MiB, far more than a driver file holds. It was not read."},
        {VaskelLanguage::simplifiedChinese,
         "队列“Long_Roll”的驱动文件“/printers/Long_Roll.ppd”大于 16 MiB，远超驱动文件应有的大小，未读取。"},
    };
    for (const auto& [language, refusal] : refusals) {
        const VaskelLanguage::ScopedOverride speaking(language);
        EXPECT_EQ(thrownMessage<VaskelError>(longest), refusal);
    }

    std::filesystem::resize_file(served, std::uintmax_t(64) << 20);
    const MeasuredRun run = runMeasuringMemory([&] { return thrownMessage<VaskelError>(longest); });
    EXPECT_NE(run.result, "no error");
    EXPECT_LT(run.peakGrowth, std::uint64_t(32) << 20);
}

// A stand-in for a scheduler that hands over a driver file badly once it has taken the
// connection: it answers nothing at all; it sends the head of its answer and the start of the file,
// then nothing more; it pauses once for a second in the middle of the file; it sends a file of
// 256 MiB, counting what it got out before the reader hung up; it hangs up, or resets the
// connection, after the start of a file whose length it declared, or hangs up before the last
// chunk of a chunked one; it sends the whole file with no length and hangs up after it; it sends
// header lines without end, or one header line a byte at a time, faster than a reader's patience
// for silence runs out; or it answers with a status beyond any the HTTP library names.
class FaultyScheduler {
public:
    enum class Behaviour {
        silent,
        stalls,
        pausesOnce,
        hugeFile,
        cutShort,
        resetMidFile,
        cutShortChunked,
        closeDelimited,
        endlessHeaderLines,
        dribbledHeaderLine,
        unknownStatus,
    };
    static constexpr const char* queue = "Roll_Printer";
    static constexpr std::uint64_t hugeFileSize = std::uint64_t(256) << 20;

    explicit FaultyScheduler(Behaviour behaviour) : behaviour_(behaviour), listener_(testing::listenOnLoopback(port_))
    {
        thread_ = std::jthread([this](const std::stop_token& stop) {
            // Each connection is closed before the next is awaited: a hang-up is part of some answers.
            for (;;) {
                const FileDescriptor connection = testing::nextConnection(listener_, stop);
                if (!connection.isOpen()) {
                    return;
                }
                answer(connection.get(), stop);
            }
        });
    }

    std::string address() const { return "localhost:" + std::to_string(port_); }
    std::uint64_t bytesSent() const { return sent_; }

private:
    void answer(int connection, const std::stop_token& stop)
    {
        const std::string start = "*PPD-Adobe: \"4.3\"\n*PaperDimension A4/A4: \"595 842\"\n";
        const std::string end = "*ParamCustomPageSize Height: 2 points 72 86400\n";
        const std::string file = start + end;
        const auto head = [](std::uint64_t length) {
            return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length)
                + "\r\n\r\n";
        };
        if (testing::readHead(connection).empty()) {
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
                std::this_thread::sleep_for(1s);
                send(connection, end, stop);
            }
            break;
        case Behaviour::hugeFile:
            if (send(connection, head(hugeFileSize), stop)) {
                const std::string lines = [] {
                    std::string line = "*% " + std::string(60, '.') + "\n";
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
        case Behaviour::resetMidFile:
            if (send(connection, head(file.size()) + start, stop)) {
                // Closing now resets the connection rather than ending it.
                const linger abort{1, 0};
                setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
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
        case Behaviour::endlessHeaderLines:
            for (bool open = send(connection, "HTTP/1.1 200 OK\r\n", stop); open;
                 open = send(connection, "X-Padding: " + std::string(60, '.') + "\r\n", stop)) {
            }
            break;
        case Behaviour::dribbledHeaderLine:
            for (bool open = send(connection, "HTTP/1.1 200 OK\r\nX-Padding: ", stop); open;
                 open = send(connection, ".", stop)) {
                std::this_thread::sleep_for(50ms);
            }
            break;
        case Behaviour::unknownStatus:
            send(connection, "HTTP/1.0 20200 OK\r\nContent-Length: " + std::to_string(file.size()) + "\r\n\r\n" + file,
                 stop);
            break;
        }
        holdUntilHungUp(connection, stop);
    }

    static std::string hexadecimal(std::size_t number)
    {
        char digits[16];
        const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number, 16);
        return std::string(std::begin(digits), end);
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
    std::jthread thread_;
};

std::string lateMessage(const char* seconds)
{
    return std::string("The print system did not send the driver file “/printers/Roll_Printer.ppd” of the queue "
                       "“Roll_Printer” within ")
        + seconds + " s. It was not read.";
}

// Each read gives up at its time limit, however far the scheduler got: the longest page is then
// refused by name rather than left unchecked. A scheduler that is merely slow within the limit is
// waited for.
TEST(DriverPaperGeometryTest, ASchedulerThatStopsAnsweringIsGivenUpOnAtTheTimeLimit)
{
    using Behaviour = FaultyScheduler::Behaviour;
    const QString queue = FaultyScheduler::queue;
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::english);
    for (const Behaviour behaviour : {Behaviour::silent, Behaviour::stalls}) {
        const FaultyScheduler scheduler(behaviour);
        const auto start = std::chrono::steady_clock::now();
        const auto longest = [&] { return DriverPaperGeometry::longestCustomPage(queue, scheduler.address(), 2s); };
        EXPECT_EQ(thrownMessage<VaskelError>(longest), lateMessage("2"));
        EXPECT_EQ(DriverPaperGeometry::read(queue, scheduler.address(), 2s), Sizes());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << int(behaviour);
    }

    const FaultyScheduler pausing(Behaviour::pausesOnce);
    EXPECT_EQ(DriverPaperGeometry::longestCustomPage(queue, pausing.address(), 10s), 86400);
    EXPECT_EQ(DriverPaperGeometry::read(queue, pausing.address(), 10s), (Sizes{{"A4", {595, 842}}}));
}

// The limit holds however busily the scheduler sends: header lines without end, or one header line
// that never ends yet is never silent long enough to look stalled.
TEST(DriverPaperGeometryTest, AHeadWithoutEndIsGivenUpOnAtTheTimeLimit)
{
    using Behaviour = FaultyScheduler::Behaviour;
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::english);
    for (const Behaviour behaviour : {Behaviour::endlessHeaderLines, Behaviour::dribbledHeaderLine}) {
        // Declared first so that it goes last: should the read hang on, the scheduler's end closes
        // the connection and so ends the read.
        std::future<std::string> refusal;
        const FaultyScheduler scheduler(behaviour);
        refusal = std::async(std::launch::async, [address = scheduler.address()] {
            return thrownMessage<VaskelError>(
                [&] { DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, address, 2s); });
        });
        ASSERT_EQ(refusal.wait_for(30s), std::future_status::ready) << int(behaviour);
        EXPECT_EQ(refusal.get(), lateMessage("2")) << int(behaviour);
    }
}

// An answer that declared its length, or came in chunks, and broke off before its end is not
// read: the part that came may lack the very line that limits the roll, which then would go out
// unchecked. One without either ends with the connection and is read as it came.
TEST(DriverPaperGeometryTest, ADriverFileCutShortIsRefusedByName)
{
    using Behaviour = FaultyScheduler::Behaviour;
    const QString queue = FaultyScheduler::queue;
    const std::pair<VaskelLanguage::Case, const char*> refusals[] = {
        {VaskelLanguage::english, "The print system did not send the driver file “/printers/Roll_Printer.ppd” of the "
                                  "queue “Roll_Printer” whole. It was not read."},
        {VaskelLanguage::simplifiedChinese,
         "打印系统未完整发送队列“Roll_Printer”的驱动文件“/printers/Roll_Printer.ppd”，未读取。"},
    };
    for (const Behaviour behaviour : {Behaviour::cutShort, Behaviour::resetMidFile, Behaviour::cutShortChunked}) {
        const FaultyScheduler scheduler(behaviour);
        for (const auto& [language, refusal] : refusals) {
            const VaskelLanguage::ScopedOverride speaking(language);
            EXPECT_EQ(thrownMessage<VaskelError>(
                          [&] { DriverPaperGeometry::longestCustomPage(queue, scheduler.address()); }),
                      refusal)
                << int(behaviour);
        }
        EXPECT_EQ(DriverPaperGeometry::read(queue, scheduler.address()), Sizes()) << int(behaviour);
    }

    const FaultyScheduler closing(Behaviour::closeDelimited);
    EXPECT_EQ(DriverPaperGeometry::longestCustomPage(queue, closing.address()), 86400);
    EXPECT_EQ(DriverPaperGeometry::read(queue, closing.address()), (Sizes{{"A4", {595, 842}}}));
}

// A status the HTTP library has no name for is, like every status but 200, no driver file.
TEST(DriverPaperGeometryTest, AnUnknownStatusIsNoDriverFile)
{
    const FaultyScheduler scheduler(FaultyScheduler::Behaviour::unknownStatus);
    EXPECT_EQ(DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address()), std::nullopt);
    EXPECT_EQ(DriverPaperGeometry::read(FaultyScheduler::queue, scheduler.address()), Sizes());
}

// What Print asks for by default: the whole read, not just the connection, ends after 30 s.
TEST(DriverPaperGeometryTest, TheDefaultReadGivesUpOnASilentSchedulerAfterThirtySeconds)
{
    const FaultyScheduler scheduler(FaultyScheduler::Behaviour::silent);
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::simplifiedChinese);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownMessage<VaskelError>(
                  [&] { DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address()); }),
              "打印系统未在 30 秒内发送完队列“Roll_Printer”的驱动文件“/printers/Roll_Printer.ppd”，未读取。");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

// The read stops at the bound: the scheduler gets out little more than 16 MiB (what the
// connection's buffers take) of a far larger file before it is refused.
TEST(DriverPaperGeometryTest, AFileFarAboveTheBoundIsNotReadToItsEnd)
{
    const FaultyScheduler scheduler(FaultyScheduler::Behaviour::hugeFile);
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::english);
    EXPECT_EQ(thrownMessage<VaskelError>(
                  [&] { DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address()); }),
              "The driver file “/printers/Roll_Printer.ppd” of the queue “Roll_Printer” is larger than 16 MiB, far "
              "more than a driver file holds. It was not read.");
    EXPECT_LT(scheduler.bytesSent(), FaultyScheduler::hugeFileSize / 4);
}

} // namespace
} // namespace vaskel
