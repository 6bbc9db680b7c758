/*
 * Tests CUPSService::discover. It lists queues with lpstat -p, then for each queue reads the
 * device address (-v), the job list (-W) and the driver options (lpoptions). A failed reading is
 * written into that queue's diagnostic instead of ending the inspection. Only a failed queue
 * listing throws CUPSInspectionError, and a stop token throws OperationCancelled. lpstatBody
 * builds one fake lpstat that answers all three queries. Messages follow the current
 * VaskelLanguage, set per test with ScopedOverride. The settings clamping is tested here too.
 */
#include "printcore/cups_service.h"

#include "base/operation_cancelled.h"
#include "cups_sandbox.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_inspection_error.h"
#include "qstring_printer.h"
#include "thrown_message.h"
#include "tool_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <stop_token>
#include <thread>

namespace vaskel {
namespace {

using testing::CupsSandbox;

// The whole diagnostic of a queue whose every reading succeeded.
const QString reassurance = "Local CUPS was inspected read-only. Confirm device connectivity, hardware errors and cutting "
                            "behavior on the printer panel.";
// Added when lpoptions succeeds but gives no line that parses as an option.
const QString noOptions = "The driver returned no readable options. This does not establish media or cutting capabilities.";
// Added when lpstat -v fails or names no device for this queue.
const QString noDevice = "This queue did not return a device address.";

// A stand-in lpstat answering -p, -v and the job listing with the given shell commands.
std::string lpstatBody(const std::string& printers, const std::string& devices, const std::string& jobs)
{
    // The branch is chosen by "$1" alone. A first argument matching none of the three runs
    // nothing, and the script exits 0 with no output.
    return "case \"$1\" in\n-p) " + printers + " ;;\n-v) " + devices + " ;;\n-W) " + jobs + " ;;\nesac";
}

// The timeout is clamped to 0.2–30 s and the output limit to 1024–1048576 bytes. Values at or just
// inside a bound pass unchanged. A NaN timeout falls to 0.2 and a negative limit to 1024.
TEST(CUPSServiceTest, SettingsAreClamped)
{
    struct Case {
        double timeout;
        std::int64_t outputLimit;
        double clampedTimeout;
        std::int64_t clampedOutputLimit;
    };
    for (const auto& [timeout, outputLimit, clampedTimeout, clampedOutputLimit] : {
             Case{0, 10, 0.2, 1024},
             Case{60, 5'000'000, 30, 1'048'576},
             Case{0.2, 1024, 0.2, 1024},
             Case{30, 1'048'576, 30, 1'048'576},
             Case{30.5, 1'048'575, 30, 1'048'575},
             Case{0.21, 1025, 0.21, 1025},
             Case{6, 262'144, 6, 262'144},
             Case{NAN, -5, 0.2, 1024},
         }) {
        const CUPSService service(timeout, outputLimit);
        EXPECT_EQ(service.timeout(), clampedTimeout) << timeout;
        EXPECT_EQ(service.outputLimit(), clampedOutputLimit) << outputLimit;
    }
}

// The list counts as empty only for blank output with exit 0, or for "No destinations added" in
// any letter case, even with exit 1. Anything else throws. The message adds "Exit status N." only
// when that status is nonzero, names the seconds when the limit was hit, and ends with the output
// without its final line break. Truncated output fails even when it starts with the
// no-destinations line: 31 characters of it plus 993 x's fill the 1024 limit.
TEST(CUPSServiceTest, AQueueListWithoutQueuesIsEmptyOnlyWhenLpstatSaysSo)
{
    struct Case {
        std::string printers;
        double timeout;
        std::int64_t outputLimit;
        VaskelLanguage language;
        // Empty when the list is empty.
        QString failure;
    };
    const QString noDestinations = "lpstat: No destinations added.\n";
    const Case cases[] = {
        {"exit 0", 6, 1024, VaskelLanguage::english, ""},
        {"echo; echo '  '; exit 0", 6, 1024, VaskelLanguage::english, ""},
        {"echo 'lpstat: No destinations added.' >&2; exit 1", 6, 1024, VaskelLanguage::english, ""},
        {"echo 'NO DESTINATIONS ADDED'; exit 0", 6, 1024, VaskelLanguage::english, ""},
        {"echo 'something else'", 6, 1024, VaskelLanguage::english, "Local CUPS did not list its printers. something else"},
        {"echo 'lpstat: Scheduler is not running.'; exit 1", 6, 1024, VaskelLanguage::english,
         "Local CUPS did not list its printers. Exit status 1. lpstat: Scheduler is not running."},
        {"exit 1", 6, 1024, VaskelLanguage::simplifiedChinese, "本机 CUPS 未列出打印机。退出状态 1。"},
        {"exec sleep 60", 0.5, 1024, VaskelLanguage::english,
         "Local CUPS did not list its printers within 0.5 s."},
        {"echo 'lpstat: No destinations added.'; head -c 2000 /dev/zero | tr '\\0' x", 6, 1024, VaskelLanguage::english,
         "Local CUPS did not list its printers. Output exceeded the safe length limit. Results are incomplete. "
             + noDestinations + QString(1024 - noDestinations.size(), u'x')},
    };
    for (const Case& testCase : cases) {
        // Each case speaks its own language, so the Chinese case checks the translated message.
        const VaskelLanguage::ScopedOverride language(testCase.language);
        FakeTools fakes;
        ToolLocations tools;
        tools.lpstat = fakes.script("lpstat", lpstatBody(testCase.printers, "exit 0", "exit 0"));
        const CUPSService service(testCase.timeout, testCase.outputLimit, tools);
        if (testCase.failure.isEmpty()) {
            EXPECT_TRUE(service.discover().empty()) << testCase.printers;
        } else {
            EXPECT_EQ(QString::fromStdString(thrownMessage<CUPSInspectionError>([&] { service.discover(); })),
                      testCase.failure)
                << testCase.printers;
        }
    }
}

// Each case breaks one reading of queue A and keeps the working defaults for the rest. The
// snapshot keeps whatever succeeded. Each failure adds one line to the diagnostic, in the order
// status, device, jobs, options, with the exit status and the tool's output. The reassurance
// appears only when nothing failed. A failed job or options reading leaves that list empty even
// when its output would have parsed. A status reading that timed out still gives "is idle." from
// what arrived first.
TEST(CUPSServiceTest, PartialReadingsAreWrittenIntoEachQueue)
{
    struct Case {
        const char* name;
        double timeout = 6;
        std::string printers = "echo 'printer A is idle.'";
        std::string devices = "echo 'device for A: usb://a'";
        std::string jobs = "echo 'A-1 root 1024'";
        std::string lpoptions = "echo 'Resolution/Resolution: 300 *600'";
        PrinterSnapshot expected;
    };
    // "Resolution/Resolution: 300 *600" gives keyword, label and choices, and the starred choice
    // becomes the default.
    const DriverOption resolution{"Resolution", "Resolution", {"300", "600"}, "600"};
    // The job id is the line's first field, and the whole line is kept with it.
    const SystemPrintJob job{"A-1", "A-1 root 1024"};
    const Case cases[] = {
        {.name = "complete", .expected = {"A", "is idle.", "usb://a", {resolution}, {job}, {}, reassurance}},
        {.name = "status timed out",
         .timeout = 1,
         .printers = "echo 'printer A is idle.'; exec sleep 60",
         .expected = {"A", "is idle.", "usb://a", {resolution}, {job}, {},
                      "Queue status is incomplete. The command timed out and was stopped. printer A is "
                      "idle."}},
        {.name = "devices failed",
         .devices = "echo 'lpstat: boom'; exit 1",
         .expected = {"A", "is idle.", "", {resolution}, {job}, {},
                      "Cannot read the device address. Exit status 1. lpstat: boom\n" + noDevice}},
        {.name = "device missing",
         .devices = "echo 'device for B: usb://b'",
         .expected = {"A", "is idle.", "", {resolution}, {job}, {}, noDevice}},
        {.name = "jobs failed",
         .jobs = "echo 'A-1 root 1024'; exit 2",
         .expected = {"A", "is idle.", "usb://a", {resolution}, {}, {},
                      "Cannot read the system job list. Exit status 2. A-1 root 1024"}},
        {.name = "options failed",
         .lpoptions = "echo 'Resolution/Resolution: 300 *600'; exit 1",
         .expected = {"A", "is idle.", "usb://a", {}, {job}, {},
                      "Cannot read driver options. Exit status 1. Resolution/Resolution: 300 *600"}},
        {.name = "no options",
         .lpoptions = "echo 'lpoptions: Unable to get PPD file for A: Not Found'",
         .expected = {"A", "is idle.", "usb://a", {}, {job}, {}, noOptions}},
        {.name = "every reading failed",
         .printers = "echo 'printer A is idle.'; exit 1",
         .devices = "exit 1",
         .jobs = "exit 2",
         .lpoptions = "exit 3",
         .expected = {"A", "is idle.", "", {}, {}, {},
                      "Queue status is incomplete. Exit status 1. printer A is idle.\nCannot read the device address. "
                      "Exit status 1.\n" + noDevice + "\nCannot read the system job list. Exit status 2.\nCannot read "
                      "driver options. Exit status 3."}},
        {.name = "devices failed, no options",
         .devices = "exit 1",
         .lpoptions = "exit 0",
         .expected = {"A", "is idle.", "", {}, {job}, {},
                      "Cannot read the device address. Exit status 1.\n" + noDevice + "\n" + noOptions}},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const Case& testCase : cases) {
        FakeTools fakes;
        ToolLocations tools;
        tools.lpstat = fakes.script("lpstat", lpstatBody(testCase.printers, testCase.devices, testCase.jobs));
        tools.lpoptions = fakes.script("lpoptions", testCase.lpoptions);
        const std::vector<PrinterSnapshot> snapshots = CUPSService(testCase.timeout, 262'144, tools).discover();
        ASSERT_EQ(snapshots.size(), 1u) << testCase.name;
        PrinterSnapshot expected = testCase.expected;
        // capturedAt is the moment of capture, so it is copied from the result to leave it out of
        // the comparison.
        expected.capturedAt = snapshots[0].capturedAt;
        EXPECT_EQ(snapshots[0], expected) << testCase.name << "\n" << snapshots[0].diagnostic.toStdString();
    }
}

TEST(CUPSServiceTest, DiscoversThePrivateSchedulersQueues)
{
    const CupsSandbox& sandbox = CupsSandbox::shared();
    const QString printer = QString::fromStdString(sandbox.printerURI());
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::vector<PrinterSnapshot> snapshots = CUPSService(6, 262'144, sandboxTools(sandbox)).discover();

    struct Expected {
        QString name;
        QString deviceURI;
        int jobs;
        QString diagnostic;
    };
    const std::vector<Expected> expected{
        {CupsSandbox::nonAsciiQueue, printer, 1, reassurance}, {CupsSandbox::disabledQueue, printer, 1, reassurance},
        {CupsSandbox::photoQueue, printer, 2, reassurance},    {CupsSandbox::ppdQueue, printer, 1, reassurance},
        {CupsSandbox::rawQueue, "///dev/null", 0, noOptions},  {CupsSandbox::everywhereQueue, printer, 0, reassurance},
    };
    ASSERT_EQ(snapshots.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const PrinterSnapshot& snapshot = snapshots[index];
        EXPECT_EQ(snapshot.name, expected[index].name);
        EXPECT_EQ(snapshot.deviceURI, expected[index].deviceURI) << snapshot.name.toStdString();
        EXPECT_EQ(snapshot.jobs.size(), std::size_t(expected[index].jobs)) << snapshot.name.toStdString();
        EXPECT_EQ(snapshot.diagnostic, expected[index].diagnostic) << snapshot.name.toStdString();
        EXPECT_EQ(snapshot.capturedAt, snapshots[0].capturedAt) << snapshot.name.toStdString();
        EXPECT_EQ(snapshot.options.empty(), snapshot.name == CupsSandbox::rawQueue) << snapshot.name.toStdString();
    }
    // The disabled queue's summary ends with its disabled message on a line of its own.
    EXPECT_TRUE(snapshots[1].summary.endsWith(QString("\n") + CupsSandbox::disabledMessage)) << snapshots[1].summary.toStdString();
    // The label and dpi choices come from the PPD of the queue that has one.
    const auto resolution = std::find_if(snapshots[3].options.begin(), snapshots[3].options.end(),
                                         [](const DriverOption& option) { return option.keyword == "Resolution"; });
    ASSERT_NE(resolution, snapshots[3].options.end());
    EXPECT_EQ(*resolution, (DriverOption{"Resolution", "Output Resolution", {"300dpi", "600dpi", "1200dpi"}, "600dpi"}));
}

TEST(CUPSServiceTest, DiagnosticsFollowTheCurrentLanguage)
{
    const CupsSandbox& sandbox = CupsSandbox::shared();
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const std::vector<PrinterSnapshot> snapshots = CUPSService(6, 262'144, sandboxTools(sandbox)).discover();
    // Index 3 is the queue with a PPD, which gets the reassurance, and index 4 is the raw queue,
    // which gets noOptions.
    ASSERT_EQ(snapshots.size(), 6u);
    EXPECT_EQ(snapshots[3].diagnostic, "已只读检查本机 CUPS。设备可达性、硬件错误与裁切行为仍需在打印机面板确认。");
    EXPECT_EQ(snapshots[4].diagnostic, "驱动未返回可解析选项；不能据此判断介质或裁切能力。");
}

// With the real lpstat, an empty scheduler gives an empty list and a stopped one throws, naming
// exit status 1.
TEST(CUPSServiceTest, AnEmptyOrStoppedSchedulerWithTheRealLpstat)
{
    const auto sandbox = CupsSandbox::startEmpty();
    const CUPSService service(6, 262'144, sandboxTools(*sandbox));
    EXPECT_TRUE(service.discover().empty());
    sandbox->stop();
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(thrownMessage<CUPSInspectionError>([&] { service.discover(); }),
              "Local CUPS did not list its printers. Exit status 1. lpstat: Scheduler is not running.");
}

TEST(CUPSServiceTest, CancellationStopsTheRunningCommandAndEndsTheInspection)
{
    FakeTools fakes;
    ToolLocations tools;
    tools.lpstat = fakes.script("lpstat", lpstatBody("printf 'printer A idle\\nprinter B idle\\nprinter C idle\\n'",
                                                     "exit 0", "exit 0"));
    // "$2" is the queue name, because the options command passes -p, the name and -l. Only B's
    // reading blocks, after it leaves the marker file.
    tools.lpoptions = fakes.script("lpoptions", "if [ \"$2\" = B ]; then touch '" + fakes.path("B").string()
                                                    + "'; exec sleep 60; fi\necho 'Resolution: *300'");
    const CUPSService service(30, 262'144, tools);

    std::stop_source stopped;
    // A token stopped before the call throws before any tool starts, so lpstat never gets a
    // process id.
    stopped.request_stop();
    EXPECT_THROW(service.discover(stopped.get_token()), OperationCancelled);
    EXPECT_EQ(fakes.pidOf("lpstat"), 0) << "nothing runs once cancelled";

    std::stop_source stop;
    std::exception_ptr failure;
    std::jthread inspection([&] {
        try {
            service.discover(stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Waiting for the marker makes sure the stop lands while B's lpoptions is asleep, after A's
    // options were already read.
    ASSERT_TRUE(fakes.waitFor("B"));
    const auto requested = std::chrono::steady_clock::now();
    stop.request_stop();
    inspection.join();
    EXPECT_LT(std::chrono::steady_clock::now() - requested, std::chrono::seconds(5));
    // A cancelled inspection must throw, not return the queues read so far. The child must be
    // stopped within 5 s and reaped.
    ASSERT_TRUE(failure) << "the cancelled inspection returned a list";
    EXPECT_THROW(std::rethrow_exception(failure), OperationCancelled);
    expectReaped(fakes, "lpoptions");
}

} // namespace
} // namespace vaskel
