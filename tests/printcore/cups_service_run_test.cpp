/*
 * Tests how CUPSService::run starts one inspection tool and reports how it ended. It runs under a
 * time limit, an output cap and an optional stop token. The InspectionResult holds the merged
 * output, the exit status (a signal's number when the tool was killed), and flags for a timeout
 * and for cut-off output. Most cases write a shell script through FakeTools, point ToolLocations
 * at it, run one InspectionCommand and then use expectReaped to check that no child is left. The
 * last test runs the real lpstat against a private scheduler from CupsSandbox.
 */
#include "printcore/cups_service.h"

#include "cups_sandbox.h"
#include "qstring_printer.h"
#include "tool_fixtures.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <stop_token>
#include <thread>

namespace vaskel {
namespace {

using Clock = std::chrono::steady_clock;

// One fake tool body, the run settings, and the result expected from it. The output is standard
// output and error interleaved in the order written, and exitStatus is empty only when the tool
// never ran.
struct RunCase {
    const char* name;
    std::string body;
    double timeout;
    std::int64_t outputLimit;
    QString output;
    std::optional<std::int32_t> exitStatus;
    bool timedOut;
    bool outputTruncated;
};

TEST(CUPSServiceRunTest, ReportsEveryWayACommandEnds)
{
    // A signal is reported as its number. "signalled" kills itself with 9, "slow" is stopped at
    // its 1 s limit with TERM (15), and "stubborn" ignores TERM, so it ends with 9. "talkative"
    // writes 300000 bytes: 262144 are kept, truncation is flagged, and exit 3 still comes through.
    // "invalid" shows a byte that is not UTF-8 turning into U+FFFD.
    const RunCase cases[] = {
        {"plain", "echo out; echo err >&2; echo out2", 6, 262'144, "out\nerr\nout2\n", 0, false, false},
        {"failing", "echo 'lpstat: No destinations added.' >&2; exit 1", 6, 262'144, "lpstat: No destinations added.\n",
         1, false, false},
        // Far more than a pipe holds: the command finishes with its own status instead of blocking.
        {"talkative", "head -c 300000 /dev/zero | tr '\\0' a; exit 3", 6, 262'144, QString(262'144, u'a'), 3, false,
         true},
        {"invalid", "printf 'a\\377b'", 6, 262'144, QStringLiteral("a\uFFFDb"), 0, false, false},
        {"signalled", "kill -KILL $$", 6, 262'144, "", 9, false, false},
        {"slow", "echo started; exec sleep 60", 1, 262'144, "started\n", 15, true, false},
        {"stubborn", "trap '' TERM; echo started; exec sleep 60", 1, 262'144, "started\n", 9, true, false},
    };
    for (const RunCase& runCase : cases) {
        FakeTools fakes;
        ToolLocations tools;
        tools.lpstat = fakes.script(runCase.name, runCase.body);
        const Clock::time_point start = Clock::now();
        const InspectionResult result
            = CUPSService(runCase.timeout, runCase.outputLimit, tools).run(InspectionCommand::printers());
        EXPECT_EQ(result, (InspectionResult{runCase.output, runCase.exitStatus, runCase.timedOut, runCase.outputTruncated}))
            << runCase.name;
        // The 10 s bound fails a run that waited out the 60 s sleep instead of stopping it at the
        // 1 s limit.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << runCase.name;
        expectReaped(fakes, runCase.name);
    }
}

// A tool that cannot be started gives the system's error text as output and no exit status,
// instead of an exception.
TEST(CUPSServiceRunTest, AMissingToolIsReportedNotThrown)
{
    ToolLocations tools;
    tools.lpoptions = "/nonexistent/lpoptions";
    EXPECT_EQ(CUPSService(6, 262'144, tools).run(InspectionCommand::options("A")),
              (InspectionResult{"/nonexistent/lpoptions: No such file or directory", std::nullopt, false, false}));
}

TEST(CUPSServiceRunTest, RunsExactlyTheCommandLineWithFourVariablesAndNoInput)
{
    FakeTools fakes;
    ToolLocations tools;
    // The fake prints its environment one variable per line, then where its standard input, output
    // and error point, then each argument in angle brackets.
    tools.lpoptions = fakes.script("lpoptions", "tr '\\0' '\\n' </proc/$$/environ\n"
                                                "readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2\n"
                                                "printf '<%s>' \"$@\"");
    tools.schedulerAddress = "localhost:1234";
    const QStringList lines = CUPSService(6, 262'144, tools).run(InspectionCommand::options("Café Q")).output.split(u'\n');
    // Four environment lines, three descriptor lines and one argument line make 8, because the
    // final printf ends without a newline. A fifth variable would make 9.
    ASSERT_EQ(lines.size(), 8) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{"LC_ALL=C", "LANG=C", "CUPS_SERVER=localhost:1234", "PATH=/usr/bin:/bin:/usr/sbin:/sbin"}));
    EXPECT_EQ(lines[4], "/dev/null");
    EXPECT_TRUE(lines[5].startsWith("pipe:")) << lines[5].toStdString();
    EXPECT_EQ(lines[6], lines[5]) << "standard output and error share one pipe";
    // The queue name with its space and non-ASCII letter arrives as one argument, between -p and
    // -l.
    EXPECT_EQ(lines[7], "<-p><Café Q><-l>");
}

// A stop requested after 200 ms ends the 60 s sleep long before the 30 s limit. The result reads
// like a timeout: TERM status 15, timedOut set, no output.
TEST(CUPSServiceRunTest, CancellationStopsTheCommandPromptly)
{
    FakeTools fakes;
    ToolLocations tools;
    tools.lpstat = fakes.script("lpstat", "exec sleep 60");
    std::stop_source stop;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const Clock::time_point start = Clock::now();
    const InspectionResult result = CUPSService(30, 262'144, tools).run(InspectionCommand::jobs(), stop.get_token());
    EXPECT_EQ(result, (InspectionResult{"", 15, true, false}));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    expectReaped(fakes, "lpstat");
}

// With the real lpstat, an empty scheduler and a stopped one both exit 1 and differ only in the
// message, which the result carries word for word.
TEST(CUPSServiceRunTest, RealLpstatWithoutQueuesOrWithoutScheduler)
{
    const auto sandbox = testing::CupsSandbox::startEmpty();
    const CUPSService service(6, 262'144, sandboxTools(*sandbox));
    EXPECT_EQ(service.run(InspectionCommand::printers()),
              (InspectionResult{"lpstat: No destinations added.\n", 1, false, false}));
    sandbox->stop();
    EXPECT_EQ(service.run(InspectionCommand::printers()),
              (InspectionResult{"lpstat: Scheduler is not running.\n", 1, false, false}));
}

} // namespace
} // namespace vaskel
