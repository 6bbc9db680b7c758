#include "printcore/driver_paper_geometry.h"

#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include "cups_sandbox.h"
#include "faulty_scheduler.h"
#include "memory_bound.h"
#include "qstring_printer.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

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

using testing::FaultyScheduler;
using Behaviour = FaultyScheduler::Behaviour;

// What a reader that takes the stand-in's whole file finds in it.
const Sizes wholeFileSizes{{"A4", {595, 842}}, {"A3", {842, 1191}}, {"A2", {1191, 1684}}};

std::string lateMessage(const char* seconds)
{
    return std::string("The print system did not send the driver file “/printers/Roll_Printer.ppd” of the queue "
                       "“Roll_Printer” within ")
        + seconds + " s. It was not read.";
}

// The message of the refusal, in each language.
struct Refusal {
    const char* english;
    const char* chinese;
};

const Refusal cutShort{"The print system did not send the driver file “/printers/Roll_Printer.ppd” of the queue "
                       "“Roll_Printer” whole. It was not read.",
                       "打印系统未完整发送队列“Roll_Printer”的驱动文件“/printers/Roll_Printer.ppd”，未读取。"};
const Refusal unreadable{"The print system's answer with the driver file “/printers/Roll_Printer.ppd” of the queue "
                         "“Roll_Printer” could not be read. The file was not read.",
                         "打印系统发送队列“Roll_Printer”的驱动文件“/printers/Roll_Printer.ppd”时的应答无法读取，未读取该文件。"};

const Refusal tooLarge{"The driver file “/printers/Roll_Printer.ppd” of the queue “Roll_Printer” is larger than 16 MiB, "
                       "far more than a driver file holds. It was not read.",
                       "队列“Roll_Printer”的驱动文件“/printers/Roll_Printer.ppd”大于 16 MiB，远超驱动文件应有的大小，未读取。"};

// Each read gives up at its time limit, however far the scheduler got and however busily it
// sends: the longest page is then refused by name rather than left unchecked. A scheduler that is
// merely slow within the limit is waited for.
TEST(DriverPaperGeometryTest, ASchedulerThatStopsAnsweringIsGivenUpOnAtTheTimeLimit)
{
    const QString queue = FaultyScheduler::queue;
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::english);
    // A head that never ends yet is never silent long enough to look stalled.
    for (const Behaviour behaviour : {Behaviour::silent, Behaviour::stalls, Behaviour::dribbledHeaderLine}) {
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
        EXPECT_EQ(DriverPaperGeometry::read(queue, scheduler.address(), 2s), Sizes()) << int(behaviour);
    }

    const FaultyScheduler pausing(Behaviour::pausesOnce);
    EXPECT_EQ(DriverPaperGeometry::longestCustomPage(queue, pausing.address(), 10s), 86400);
    EXPECT_EQ(DriverPaperGeometry::read(queue, pausing.address(), 10s), wholeFileSizes);
}

// A limit that has passed before the read gives up as late without asking the scheduler.
TEST(DriverPaperGeometryTest, ALimitOfZeroOrLessIsLateAtOnce)
{
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::english);
    const FaultyScheduler scheduler(Behaviour::dribbledHeaderLine);
    for (const auto& [limit, seconds] : {std::pair{0ms, "0"}, std::pair{-5ms, "-0.005"}}) {
        EXPECT_EQ(thrownMessage<VaskelError>([&] {
                      DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address(), limit);
                  }),
                  lateMessage(seconds));
        EXPECT_EQ(DriverPaperGeometry::read(FaultyScheduler::queue, scheduler.address(), limit), Sizes());
    }
    EXPECT_EQ(scheduler.connections(), 0);
}

// A stop ends a read however busily the scheduler sends, long before its time limit.
TEST(DriverPaperGeometryTest, AStopAbandonsTheRead)
{
    const FaultyScheduler scheduler(Behaviour::dribbledHeaderLine);
    for (const bool paperSizes : {false, true}) {
        std::stop_source stop;
        std::future<void> read = std::async(std::launch::async, [&] {
            if (paperSizes) {
                DriverPaperGeometry::read(FaultyScheduler::queue, scheduler.address(), 600s, stop.get_token());
            } else {
                DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address(), 600s,
                                                       stop.get_token());
            }
        });
        const int requestsBefore = scheduler.requests();
        while (scheduler.requests() == requestsBefore) {
            std::this_thread::sleep_for(10ms);
        }
        stop.request_stop();
        ASSERT_EQ(read.wait_for(30s), std::future_status::ready) << paperSizes;
        EXPECT_THROW(read.get(), OperationCancelled) << paperSizes;
    }
}

// Once the request is out, a read that fails is refused by name: the part that came may lack the
// very line that limits the roll, which then would go out unchecked. An answer counts as whole at
// its stated length, at its last chunk (whatever the size lines look like), or, with neither, at
// the connection's orderly end. A number too large for the reader stays too large, never wraps
// around to a small one.
TEST(DriverPaperGeometryTest, AFailedReadIsRefusedByName)
{
    const QString queue = FaultyScheduler::queue;
    const std::pair<Behaviour, const Refusal*> failures[] = {
        {Behaviour::cutShort, &cutShort},
        {Behaviour::resetMidFile, &cutShort},
        {Behaviour::cutShortChunked, &cutShort},
        {Behaviour::resetCloseDelimited, &cutShort},
        {Behaviour::headLineWithoutColon, &unreadable},
        {Behaviour::hugeHeaderLine, &unreadable},
        {Behaviour::endlessHeaderLines, &unreadable},
        {Behaviour::chunkSizeNotANumber, &unreadable},
        {Behaviour::gzipCoded, &unreadable},
        {Behaviour::wrappingStatus, &unreadable},
        {Behaviour::wrappingLength, &tooLarge},
    };
    for (const auto& [behaviour, refusal] : failures) {
        const FaultyScheduler scheduler(behaviour);
        for (const auto& [language, message] : {std::pair{VaskelLanguage::english, refusal->english},
                                                std::pair{VaskelLanguage::simplifiedChinese, refusal->chinese}}) {
            const VaskelLanguage::ScopedOverride speaking(language);
            EXPECT_EQ(thrownMessage<VaskelError>(
                          [&] { DriverPaperGeometry::longestCustomPage(queue, scheduler.address()); }),
                      message)
                << int(behaviour);
        }
        EXPECT_EQ(DriverPaperGeometry::read(queue, scheduler.address()), Sizes()) << int(behaviour);
    }

    for (const Behaviour whole :
         {Behaviour::closeDelimited, Behaviour::chunkExtensions, Behaviour::trickledChunkExtensions}) {
        const FaultyScheduler scheduler(whole);
        EXPECT_EQ(DriverPaperGeometry::longestCustomPage(queue, scheduler.address()), 86400) << int(whole);
        EXPECT_EQ(DriverPaperGeometry::read(queue, scheduler.address()), wholeFileSizes) << int(whole);
    }
}

// A status other than 200, even one the HTTP library has no name for, is a definite answer that
// there is no driver file.
TEST(DriverPaperGeometryTest, AnyStatusButOKIsNoDriverFile)
{
    for (const Behaviour behaviour :
         {Behaviour::unknownStatus, Behaviour::redirect, Behaviour::notFound, Behaviour::serverError}) {
        const FaultyScheduler scheduler(behaviour);
        EXPECT_EQ(DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address()), std::nullopt)
            << int(behaviour);
        EXPECT_EQ(DriverPaperGeometry::read(FaultyScheduler::queue, scheduler.address()), Sizes()) << int(behaviour);
    }
}

// What Print asks for by default: the whole read, not just the connection, ends after 30 s.
TEST(DriverPaperGeometryTest, TheDefaultReadGivesUpOnASilentSchedulerAfterThirtySeconds)
{
    const FaultyScheduler scheduler(Behaviour::silent);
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
    const FaultyScheduler scheduler(Behaviour::hugeFile);
    const VaskelLanguage::ScopedOverride speaking(VaskelLanguage::english);
    EXPECT_EQ(thrownMessage<VaskelError>(
                  [&] { DriverPaperGeometry::longestCustomPage(FaultyScheduler::queue, scheduler.address()); }),
              "The driver file “/printers/Roll_Printer.ppd” of the queue “Roll_Printer” is larger than 16 MiB, far "
              "more than a driver file holds. It was not read.");
    EXPECT_LT(scheduler.bytesSent(), FaultyScheduler::hugeFileSize / 4);
}

} // namespace
} // namespace vaskel
