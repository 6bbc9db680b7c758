/*
 * Checks that the telemetry reader runs ipptool with a verified read-only script against one
 * queue, and that every outcome becomes either a snapshot or a typed error case. Most tests swap
 * the tool for a shell script through FakeRun, which leaves a marker file when the fake starts.
 * failure() turns a thrown PrinterTelemetryError into its case so that outcomes can sit in tables.
 * The last two tests read queues from a CUPS sandbox scheduler and pass each report through
 * NativePrintReadinessPolicy. Timing checks bound how long the reader takes to give up, and
 * expectReaped checks that each launched fake was collected.
 */
#include "printcore/printer_telemetry_reader.h"

#include "base/operation_cancelled.h"
#include "cups_sandbox.h"
#include "localization/vaskel_language.h"
#include "printcore/native_print_readiness_policy.h"
#include "printcore/printer_telemetry_command.h"
#include "printcore/printer_telemetry_error.h"
#include "qstring_printer.h"
#include "test_files.h"
#include "tool_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stop_token>
#include <thread>

namespace vaskel {
namespace {

using testing::CupsSandbox;
using Case = PrinterTelemetryError::Case;
using Clock = std::chrono::steady_clock;

// The installed script's text is the baseline that the verifier must accept and that every altered
// case is derived from, so these tests need the host's CUPS ipptool files.
const char* systemScript = "/usr/share/cups/ipptool/get-printer-attributes.test";

QString systemScriptText()
{
    return QString::fromStdString(testing::fileBytes(systemScript));
}

// The error case of reading `queue`, or nothing when a snapshot came back.
std::optional<Case> failure(const PrinterTelemetryReader& reader, const QString& queue, std::stop_token stop = {})
{
    // Only PrinterTelemetryError is caught here; any other exception, such as OperationCancelled,
    // passes through to the caller.
    try {
        reader.read(queue, stop);
    } catch (const PrinterTelemetryError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

TEST(PrinterTelemetryReaderTest, CommandLineEncodesTheQueueName)
{
    ToolLocations tools;
    tools.schedulerAddress = "localhost:631";
    // The expected arguments are -X, -T 3, the printer URI and the script path, and the name is
    // percent-encoded byte by byte in UTF-8: é becomes %C3%A9, while the underscore, dot and
    // hyphen stay literal.
    const PrinterTelemetryCommand command("Café_1.a-b", tools);
    EXPECT_EQ(command.executablePath(), "/usr/bin/ipptool");
    EXPECT_EQ(command.arguments(), (std::vector<std::string>{"-X", "-T", "3", "ipp://localhost:631/printers/Caf%C3%A9_1.a-b",
                                                             systemScript}));
    // Without a scheduler address, the URI names bare localhost with no port.
    EXPECT_EQ(PrinterTelemetryCommand("Q").arguments()[3], "ipp://localhost/printers/Q");
    // Each of these names is refused by the constructor itself, so no command object can exist for
    // it.
    for (const char* invalid : {"a b", "a~b", ""}) {
        try {
            PrinterTelemetryCommand{invalid};
            // This line is reached only when the constructor accepted the invalid name.
            ADD_FAILURE() << invalid;
        } catch (const PrinterTelemetryError& error) {
            EXPECT_EQ(error.errorCase(), Case::invalidQueueName) << invalid;
        }
    }
}

TEST(PrinterTelemetryReaderTest, AcceptsOnlyTheVerifiedScript)
{
    const QString real = systemScriptText();
    QString reformatted = real;
    // Only layout changes here: each tab is padded with spaces, each newline becomes CR LF
    // followed by a comment line and a blank line, and one EXPECT gains a tab and a trailing
    // comment.
    reformatted.replace("\t", "  \t ").replace("\n", "\r\n# note\n\n").replace("EXPECT printer-name", "EXPECT\tprinter-name # why");
    QString padded = real;
    // The padding count comes from the UTF-8 byte size, so the result is exactly 16,384 bytes; the
    // next case adds one byte, which shows that the limit is counted in bytes.
    padded += QString(16'384 - real.toUtf8().size(), u' ');
    struct ScriptCase {
        const char* what;
        QString script;
        bool accepted;
    };
    // Formatting changes are accepted, but any change in meaning is refused: an added expectation,
    // a second test block, a different operation, a commented-out directive or an empty text.
    const ScriptCase cases[] = {
        {"installed", real, true},
        {"comments, tabs, CR LF", reformatted, true},
        {"16,384 bytes", padded, true},
        {"16,385 bytes", padded + " ", false},
        {"added EXPECT", QString(real).replace("EXPECT printer-name", "EXPECT printer-name\nEXPECT printer-info"), false},
        {"second test", real + "{\nOPERATION cancel-job\n}\n", false},
        {"changed operation", QString(real).replace("OPERATION get-printer-attributes", "OPERATION pause-printer"), false},
        {"commented-out line", QString(real).replace("VERSION 2.0", "# VERSION 2.0"), false},
        {"empty", "", false},
    };
    for (const ScriptCase& script : cases) {
        EXPECT_EQ(PrinterTelemetryCommand::isReadOnlyTestScript(script.script), script.accepted) << script.what;
    }
}

// FakeRun writes a fake ipptool that first touches the "started" marker and then runs the given
// body, and it stores the script in its own folder so that each case can supply a different one.
struct FakeRun {
    FakeTools fakes;
    ToolLocations tools;

    explicit FakeRun(const std::string& body, const QString& script = systemScriptText())
    {
        tools.ipptool = fakes.script("ipptool", "touch '" + fakes.path("started").string() + "'\n" + body);
        tools.getPrinterAttributesTest = fakes.path("attributes.test");
        // Binary mode keeps the bytes written exactly as toStdString gives them.
        std::ofstream(tools.getPrinterAttributesTest, std::ios::binary) << script.toStdString();
    }
    bool started() const { return std::filesystem::exists(fakes.path("started")); }
};

TEST(PrinterTelemetryReaderTest, EveryWayARunFails)
{
    // This is a minimal plist report with one successful Get-Printer-Attributes test whose
    // response names the printer Q.
    const std::string validReport
        = "printf '%s' '<plist version=\"1.0\"><dict><key>Successful</key><true/><key>Tests</key><array><dict>"
          "<key>Successful</key><true/><key>Operation</key><string>Get-Printer-Attributes</string><key>StatusCode</key>"
          "<string>successful-ok</string><key>ResponseAttributes</key><array><dict><key>printer-name</key><string>Q</string>"
          "</dict></array></dict></array></dict></plist>'";
    struct RunCase {
        const char* what;
        std::string body;
        QString script;
        std::optional<Case> failure;
        bool started;
    };
    const QString real = systemScriptText();
    // A nonzero exit status fails the run even after a valid report. The two flood cases never end
    // on their own, so only a limit on output size can stop them within the time bound below. The
    // last two cases are refused before the tool starts.
    const RunCase cases[] = {
        {"valid report", validReport, real, std::nullopt, true},
        {"already ended, read by the final drain", validReport + " ; exit 0", real, std::nullopt, true},
        {"status 1 after a valid report", validReport + "; exit 1", real, Case::queryFailed, true},
        {"killed by a signal", "kill -KILL $$", real, Case::queryFailed, true},
        {"flood on both streams", "head -c 700000 /dev/zero; head -c 400000 /dev/zero >&2; exec sleep 60", real,
         Case::outputTooLarge, true},
        {"error stream only", "head -c 1100000 /dev/zero >&2", real, Case::outputTooLarge, true},
        {"not a report", "echo hello", real, Case::invalidResponse, true},
        {"changed script", validReport, QString(real).replace("get-printer-attributes\n", "delete-printer\n"),
         Case::unsafeTestScript, false},
        {"script not UTF-8", validReport, QString(), Case::unavailable, false},
    };
    for (const RunCase& run : cases) {
        FakeRun fake(run.body, run.script);
        // A null script marks the not-UTF-8 case: FakeRun wrote an empty script, and this line
        // replaces it with a byte that is not valid UTF-8, which the reader reports as
        // unavailable.
        if (run.script.isNull()) {
            std::ofstream(fake.tools.getPrinterAttributesTest, std::ios::binary) << "{\xff}";
        }
        // Four seconds is well under the deadline that StopsAToolThatNeverEnds measures, so a run
        // that waited for the deadline would fail this check.
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(failure(PrinterTelemetryReader(fake.tools), "Q"), run.failure) << run.what;
        // Too much output stops the tool at once instead of waiting for the deadline.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << run.what;
        // The marker shows whether the reader launched the tool at all; refused scripts must leave
        // it absent.
        EXPECT_EQ(fake.started(), run.started) << run.what;
        if (run.started) {
            // Only a launched tool leaves a process to reap.
            expectReaped(fake.fakes, "ipptool");
        }
    }
}

TEST(PrinterTelemetryReaderTest, UnavailableDetails)
{
    // The English override makes the expected messages below comparable as English text.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    FakeRun fake("exit 0");
    ToolLocations noTool = fake.tools;
    // Each path points at a file that was never created, so exactly one missing piece is tested
    // per case.
    noTool.ipptool = fake.fakes.path("missing").string();
    ToolLocations noScript = fake.tools;
    noScript.getPrinterAttributesTest = fake.fakes.path("missing.test").string();
    // Each missing piece gets its own sentence after a shared prefix.
    for (const auto& [tools, message] : {
             std::pair{noTool, "Cannot read local CUPS status: The system ipptool is unavailable."},
             std::pair{noScript, "Cannot read local CUPS status: The system read-only query script is unavailable."},
         }) {
        try {
            PrinterTelemetryReader(tools).read("Q");
            ADD_FAILURE() << message;
        } catch (const PrinterTelemetryError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(PrinterTelemetryReaderTest, StopsAToolThatNeverEnds)
{
    // The fake ignores SIGTERM, so the reader has to end it by some other means after the deadline
    // passes.
    FakeRun stubborn("trap '' TERM; exec sleep 60");
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(failure(PrinterTelemetryReader(stubborn.tools), "Q"), Case::timedOut);
    const Clock::duration took = Clock::now() - start;
    // The lower bound shows the deadline was not cut short; the upper bound shows the stubborn
    // tool was still ended.
    EXPECT_GE(took, std::chrono::milliseconds(8300));
    EXPECT_LT(took, std::chrono::seconds(12));
    expectReaped(stubborn.fakes, "ipptool");
}

TEST(PrinterTelemetryReaderTest, CancellationIsNotATimeout)
{
    FakeRun slow("exec sleep 60");
    std::stop_source stop;
    // The stop is requested 200 ms in, while the fake is still sleeping.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const Clock::time_point start = Clock::now();
    // Cancellation throws OperationCancelled rather than a timedOut error, and it has to end well
    // before the deadline.
    EXPECT_THROW(PrinterTelemetryReader(slow.tools).read("Q", stop.get_token()), OperationCancelled);
    canceller.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    expectReaped(slow.fakes, "ipptool");

    // The token is already stopped at this point, so the reader must not launch the tool at all,
    // as the absent marker shows.
    FakeRun never("exit 0");
    EXPECT_THROW(PrinterTelemetryReader(never.tools).read("Q", stop.get_token()), OperationCancelled);
    EXPECT_FALSE(never.started());
    // The name is judged before anything else.
    EXPECT_EQ(failure(PrinterTelemetryReader(never.tools), "a b", stop.get_token()), Case::invalidQueueName);
}

TEST(PrinterTelemetryReaderTest, ReadsThePrivateSchedulersQueues)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // The shared sandbox holds fixture queues, and sandboxTools points the reader at its
    // scheduler.
    CupsSandbox& sandbox = CupsSandbox::shared();
    const PrinterTelemetryReader reader(sandboxTools(sandbox));

    EXPECT_TRUE(NativePrintReadinessPolicy::evaluate(reader.read(CupsSandbox::ppdQueue), CupsSandbox::ppdQueue).isAllowed());
    EXPECT_EQ(reader.read(CupsSandbox::nonAsciiQueue).queueName, CupsSandbox::nonAsciiQueue);
    // The system report joins the state message and the reason with a fullwidth semicolon.
    EXPECT_EQ(NativePrintReadinessPolicy::evaluate(reader.read(CupsSandbox::disabledQueue), CupsSandbox::disabledQueue),
              (NativePrintReadinessAssessment{NativePrintReadinessState::unavailable,
                                              "The system print queue is stopped, disabled or reporting an error. Direct "
                                              "printing is unavailable. Resolve the issue in Canon or the system queue "
                                              "first; the app will not enable the queue automatically.\nSystem report: "
                                              "Paper jam at the cutter；paused"}));
    // A raw queue and a queue that does not exist both surface as queryFailed.
    EXPECT_EQ(failure(reader, CupsSandbox::rawQueue), Case::queryFailed);
    EXPECT_EQ(failure(reader, "NoSuchQueue"), Case::queryFailed);
}

TEST(PrinterTelemetryReaderTest, JudgesQueuesByWhatTheyReport)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // A fresh empty scheduler keeps these queue states out of the shared one; only the fixture PPD
    // is borrowed from the shared sandbox.
    const std::unique_ptr<CupsSandbox> sandbox = CupsSandbox::startEmpty();
    const std::string ppd = (CupsSandbox::shared().folder() / "etc/fixture.ppd").string();
    for (const char* queue : {"Healthy", "LowInk", "Paused", "Rejecting", "MediaEmpty"}) {
        // The -E option enables the queue and makes it accept jobs; each queue prints to
        // /dev/null.
        sandbox->runTool("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "file:///dev/null", "-P", ppd});
    }
    sandbox->setQueueAttributes("LowInk", "ATTR keyword printer-state-reasons marker-supply-low-warning\n");
    // The -r reason becomes part of the System report text in the expected message.
    sandbox->runTool("/usr/sbin/cupsdisable", {"-r", "Cover open", "Paused"});
    sandbox->runTool("/usr/sbin/cupsreject", {"-r", "Maintenance", "Rejecting"});
    sandbox->setQueueAttributes("MediaEmpty", "ATTR keyword printer-state-reasons media-empty-error\n"
                                              "ATTR text printer-state-message \"Roll 1 is empty\"\n");

    const PrinterTelemetryReader reader(sandboxTools(*sandbox));
    const QString stopped = "The system print queue is stopped, disabled or reporting an error. Direct printing is "
                            "unavailable. Resolve the issue in Canon or the system queue first; the app will not enable "
                            "the queue automatically.\nSystem report: ";
    struct QueueCase {
        const char* queue;
        NativePrintReadinessAssessment expected;
    };
    // A low-supply warning leaves the queue ready. A paused queue reports its reason followed by
    // "paused". A queue that rejects jobs gets its own message. A media-empty error reason makes
    // the queue unavailable.
    for (const auto& [queue, expected] : {
             QueueCase{"Healthy", {NativePrintReadinessState::ready, std::nullopt}},
             {"LowInk", {NativePrintReadinessState::ready, std::nullopt}},
             {"Paused", {NativePrintReadinessState::unavailable, stopped + "Cover open；paused"}},
             {"Rejecting",
              {NativePrintReadinessState::unavailable,
               "The system queue is not accepting jobs. Direct printing is unavailable. Check the system queue first; "
               "the app will not change queue settings.\nSystem report: Maintenance"}},
             {"MediaEmpty", {NativePrintReadinessState::unavailable, stopped + "Roll 1 is empty；media-empty-error"}},
         }) {
        const PrinterTelemetrySnapshot snapshot = reader.read(queue);
        EXPECT_EQ(NativePrintReadinessPolicy::evaluate(snapshot, queue), expected) << queue;
        if (QString(queue) == "LowInk") {
            // A warning does not stop the queue.
            EXPECT_EQ(snapshot.queueReasons, QStringList{"marker-supply-low-warning"});
        }
    }
}

} // namespace
} // namespace vaskel
