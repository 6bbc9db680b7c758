/*
 * Checks the CUPSParsers functions that read text printed by the CUPS command-line tools into
 * printer statuses, device URIs, driver options and print jobs, and checks how PrinterSnapshot
 * compares. Table tests pin each grammar's edges on hand-written text. One test feeds in listings
 * near the runner's 1 MiB output cap. A fixture runs the real tools through CUPSService against
 * the shared CupsSandbox scheduler and parses what they print.
 */
#include "printcore/cups_parsers.h"

#include "cups_sandbox.h"
#include "printcore/cups_service.h"
#include "qstring_printer.h"
#include "tool_fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace vaskel {

// Lets GoogleTest show parser results in failure messages.
static void PrintTo(const DriverOption& option, std::ostream* out)
{
    *out << option.keyword.toStdString() << '/' << option.label.toStdString() << ':';
    // A star marks the default choice, as in the tool's own listing.
    for (const QString& choice : option.choices) {
        *out << ' ' << (choice == option.defaultChoice ? "*" : "") << choice.toStdString();
    }
}

static void PrintTo(const SystemPrintJob& job, std::ostream* out)
{
    *out << job.id.toStdString() << " | " << job.rawLine.toStdString();
}

namespace CUPSParsers {
// Declared in PrinterStatus's namespace so that GoogleTest finds it through argument-dependent
// lookup.
static void PrintTo(const PrinterStatus& status, std::ostream* out)
{
    *out << status.name.toStdString() << " | " << status.summary.toStdString();
}
} // namespace CUPSParsers

namespace {

using testing::CupsSandbox;
using CUPSParsers::PrinterStatus;

TEST(CUPSParsersTest, PrinterStatusGrammar)
{
    struct Case {
        QString text;
        std::vector<PrinterStatus> statuses;
    };
    // A status line must start with lowercase "printer", one space and a name, with something
    // after the name, even a lone space. Each following line that starts with white space is
    // trimmed and appended after a "\n"; lines before any printer, or holding only white space,
    // are dropped. CRLF, U+2028 and U+0085 all end a line, and no-break and ideographic spaces
    // count as white space.
    const Case cases[] = {
        {"printer Canon_iPF9400 is idle.  enabled since Mon\n\tReady to print.\n\tRendering completed",
         {{"Canon_iPF9400", "is idle.  enabled since Mon\nReady to print.\nRendering completed"}}},
        {"printer Canon_iPF9400", {}},
        {"printer Canon_iPF9400 ", {{"Canon_iPF9400", ""}}},
        {"printer  A idle", {}},
        {"Printer A idle", {}},
        {"\tbefore any printer\nprinter A idle", {{"A", "idle"}}},
        // The first listing wins; continuations go to the last entry in the result.
        {"printer A one\nprinter B two\nprinter A again\n\tnote", {{"A", "one"}, {"B", "two\nnote"}}},
        {"printer A idle\r\n\tnote\r\n", {{"A", "idle\nnote"}}},
        {QStringLiteral("printer A idle\u2028\tnote\u0085 more"), {{"A", "idle\nnote\nmore"}}},
        {QStringLiteral("printer A\u00A0idle\u3000"), {{"A", "idle"}}},
        {"printer A\tidle\n \t \n", {{"A", "idle"}}},
        {"", {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(CUPSParsers::printerStatuses(testCase.text), testCase.statuses) << testCase.text.toStdString();
    }
}

TEST(CUPSParsersTest, DeviceURIGrammar)
{
    struct Case {
        QString text;
        std::map<QString, QString> uris;
    };
    // Unlike statuses, a later line for the same queue replaces the earlier URI. A line must start
    // exactly with lowercase "device for ", the name must not be empty, and a colon must follow
    // it. White space around the name and URI is trimmed, and an empty URI is kept.
    const Case cases[] = {
        {"device for Canon_iPF9400: usb://Canon/iPF9400?serial=1", {{"Canon_iPF9400", "usb://Canon/iPF9400?serial=1"}}},
        {"device for A: ipp://one\ndevice for A: ipp://two", {{"A", "ipp://two"}}},
        {"device for : usb://x", {}},
        {"device for A:", {{"A", ""}}},
        {"device for \tA \t:  ipp://h:631/p  ", {{"A", "ipp://h:631/p"}}},
        {"device for A usb", {}},
        {"device for ", {}},
        {" device for A: x\nDevice for B: y", {}},
    };
    for (const Case& testCase : cases) {
        const QHash<QString, QString> uris = CUPSParsers::deviceURIs(testCase.text);
        // Copied into a sorted std::map so the comparison and the failure message do not depend on
        // hash order.
        EXPECT_EQ((std::map<QString, QString>(uris.keyValueBegin(), uris.keyValueEnd())), testCase.uris)
            << testCase.text.toStdString();
    }
}

TEST(CUPSParsersTest, DriverOptionGrammar)
{
    struct Case {
        QString text;
        std::vector<DriverOption> options;
    };
    // A line reads a keyword, an optional "/label", a colon, and choices split on white space. The
    // label runs to the colon, keeps its spaces, may hold "/", and falls back to the keyword when
    // missing or empty. A leading star marks the default and is stripped once, and the last
    // starred choice wins. A repeated choice is kept only at its first place, and a lone star is
    // no choice. A space before the slash, a leading digit, a non-ASCII letter or an empty choice
    // list yields nothing.
    const Case cases[] = {
        {"Resolution/Output Resolution: 300dpi *600dpi 1200dpi",
         {{"Resolution", "Output Resolution", {"300dpi", "600dpi", "1200dpi"}, "600dpi"}}},
        {"  Resolution/Resolution: *300 600  ", {{"Resolution", "Resolution", {"300", "600"}, "300"}}},
        {"PageSize: A4 *A3 *A2", {{"PageSize", "PageSize", {"A4", "A3", "A2"}, "A2"}}},
        {"MediaType/Media: *Plain *Photo Plain", {{"MediaType", "Media", {"Plain", "Photo"}, "Photo"}}},
        {"MediaType/Media: *Plain Photo *Plain", {{"MediaType", "Media", {"Plain", "Photo"}, "Plain"}}},
        {"Key/: a", {{"Key", "Key", {"a"}, std::nullopt}}},
        {"Key/A/B: x", {{"Key", "A/B", {"x"}, std::nullopt}}},
        {"Key/ Label : x", {{"Key", " Label ", {"x"}, std::nullopt}}},
        {"Key: * a*b **c", {{"Key", "Key", {"a*b", "*c"}, "*c"}}},
        {"Cut_Mode.2-x:\ta\tb", {{"Cut_Mode.2-x", "Cut_Mode.2-x", {"a", "b"}, std::nullopt}}},
        {"Resolution /Resolution: 300", {}},
        {"9Pin/Nine: a", {}},
        {"Kéy: a", {}},
        {"Key/Label:", {}},
        {"Key: *", {}},
        {"No colon here", {}},
        {"lpoptions: Unable to get PPD file for X: Not Found", {}},
        // The first valid listing of a keyword wins; one without choices does not count.
        {"Key: *\nKey: a\nKey: *b", {{"Key", "Key", {"a"}, std::nullopt}}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(CUPSParsers::driverOptions(testCase.text), testCase.options) << testCase.text.toStdString();
    }
}

// What the tools can print within the runner's 1 MiB output cap, as the scheduler could list
// it: every repeat check must be a lookup, not a scan of the result so far.
TEST(CUPSParsersTest, OutputAtTheRunnerCapIsReadWhole)
{
    // Each choice is a space and a base-36 number, which keeps the line near 1 MiB but under it,
    // as the assertion below checks.
    constexpr int choiceCount = 186'000;
    QString choices = "Many/Many choices:";
    for (int index = 0; index < choiceCount; ++index) {
        choices += u' ' + QString::number(index, 36);
    }
    // The starred repeat of "0" must only move the default, the repeated last choice must not be
    // added twice, and the second "Many" listing must be ignored.
    choices += " *0 " + QString::number(choiceCount - 1, 36) + "\nMany: a\n";
    ASSERT_LE(choices.toUtf8().size(), 1 << 20);
    const std::vector<DriverOption> options = CUPSParsers::driverOptions(choices);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].choices.size(), choiceCount);
    EXPECT_EQ(options[0].choices.back(), QString::number(choiceCount - 1, 36));
    EXPECT_EQ(options[0].defaultChoice, "0");

    constexpr int printerCount = 55'000;
    QString printers;
    for (int index = 0; index < printerCount; ++index) {
        printers += "printer " + QString::number(index, 36) + " idle\n";
    }
    // A repeated printer name adds no entry.
    printers += "printer 0 again\n";
    ASSERT_LE(printers.toUtf8().size(), 1 << 20);
    const std::vector<PrinterStatus> statuses = CUPSParsers::printerStatuses(printers);
    ASSERT_EQ(statuses.size(), std::size_t(printerCount));
    EXPECT_EQ(statuses.front(), (PrinterStatus{"0", "idle"}));
    EXPECT_EQ(statuses.back(), (PrinterStatus{QString::number(printerCount - 1, 36), "idle"}));

    QString keywords;
    for (int index = 0; index < 40'000; ++index) {
        keywords += "K" + QString::number(index) + ": a\n";
    }
    // A repeated keyword leaves the first listing's choices in place.
    keywords += "K0: b\n";
    const std::vector<DriverOption> listed = CUPSParsers::driverOptions(keywords);
    ASSERT_EQ(listed.size(), 40'000u);
    EXPECT_EQ(listed.front().choices, QStringList{"a"});
}

TEST(CUPSParsersTest, JobGrammar)
{
    struct Case {
        QString queue;
        QString text;
        std::vector<SystemPrintJob> jobs;
    };
    // After trimming, a job line must start with the queue name, "-" and digits followed by white
    // space, and it is kept trimmed as its raw line. A longer queue name sharing the prefix does
    // not match, and repeated lines give repeated jobs. Either hex case is accepted in escapes, a
    // cut-short escape is not, and "%41" in a queue name is matched only as "%2541", never as "A".
    const Case cases[] = {
        {"Q", "Q-17 user 1024 Mon", {{"Q-17", "Q-17 user 1024 Mon"}}},
        {"Q", "  Q-17   user  ", {{"Q-17", "Q-17   user"}}},
        {"Q", "Q-\nQ-1x\nQ17\nq-1\nQQ-1\nX Q-1", {}},
        {"Q", "Q-1 a\nQ-1 a", {{"Q-1", "Q-1 a"}, {"Q-1", "Q-1 a"}}},
        {"Canon", "Canon-Photo-12 root 1024\nCanon-12 root 1024\nCanon-12a root",
         {{"Canon-12", "Canon-12 root 1024"}}},
        {"Canon-Photo", "Canon-Photo-12 root\nCanon-12 root", {{"Canon-Photo-12", "Canon-Photo-12 root"}}},
        // lpstat escapes the bytes of a non-ASCII queue name, and "%".
        {"Café", "Caf%C3%A9-2 root\nCaf%c3%a9-3 root\nCafé-4 root\nCaf%C3-5 root",
         {{"Caf%C3%A9-2", "Caf%C3%A9-2 root"}, {"Caf%c3%a9-3", "Caf%c3%a9-3 root"}, {"Café-4", "Café-4 root"}}},
        {"A%41", "A%2541-1 root\nAA-2 root", {{"A%2541-1", "A%2541-1 root"}}},
        {"Q", "", {}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(CUPSParsers::jobs(testCase.text, testCase.queue), testCase.jobs)
            << testCase.queue.toStdString() << ": " << testCase.text.toStdString();
    }
}

TEST(CUPSParsersTest, SnapshotsAreEqualOnlyWhenEveryFieldIs)
{
    const DriverOption resolution{"Resolution", "Resolution", {"300", "600"}, "600"};
    const DriverOption cut{"CNCutMode", "Cut Mode", {"Manual"}, std::nullopt};
    const PrinterSnapshot snapshot{"A", "idle", "usb://a", {resolution, cut}, {{"A-1", "A-1 root"}}, ReferenceDate(1), ""};

    PrinterSnapshot later = snapshot;
    later.capturedAt = ReferenceDate(2);
    PrinterSnapshot reordered = snapshot;
    reordered.options = {cut, resolution};
    EXPECT_EQ(PrinterSnapshot(snapshot), snapshot);
    EXPECT_NE(later, snapshot);
    // Options compare in order, so reordering them alone makes the snapshots differ, as does a
    // later capture time.
    EXPECT_NE(reordered, snapshot);
}

// The parsers on what the real tools print for the private scheduler's queues.
class CUPSParsersRealOutputTest : public ::testing::Test {
protected:
    QString outputOf(const InspectionCommand& command) const
    {
        // An incomplete run fails the test, but its output is still returned so the parser checks
        // report as well.
        const InspectionResult result = CUPSService(6, 262'144, sandboxTools(sandbox_)).run(command);
        EXPECT_TRUE(result.isComplete()) << result.diagnostic("run").toStdString();
        return result.output;
    }

    // Every test here reads the same sandbox scheduler, with the queues and jobs it was set up
    // with.
    CupsSandbox& sandbox_ = CupsSandbox::shared();
};

TEST_F(CUPSParsersRealOutputTest, PrinterStatusesListEveryQueueWithItsMessage)
{
    const std::vector<PrinterStatus> statuses = CUPSParsers::printerStatuses(outputOf(InspectionCommand::printers()));
    std::vector<QString> names;
    for (const PrinterStatus& status : statuses) {
        names.push_back(status.name);
    }
    EXPECT_EQ(names, (std::vector<QString>{CupsSandbox::nonAsciiQueue, CupsSandbox::disabledQueue, CupsSandbox::photoQueue,
                                           CupsSandbox::ppdQueue, CupsSandbox::rawQueue, CupsSandbox::everywhereQueue}));
    // Names are compared first so that a mismatch shows the whole list; the size is asserted
    // before the indexing below.
    ASSERT_EQ(statuses.size(), 6u);
    // The disabled queue's summary begins with its state and ends with its message on a
    // continuation line.
    EXPECT_TRUE(statuses[1].summary.startsWith("disabled since ")) << statuses[1].summary.toStdString();
    EXPECT_TRUE(statuses[1].summary.endsWith(QString("\n") + CupsSandbox::disabledMessage)) << statuses[1].summary.toStdString();
    // The PPD queue is idle and has no continuation line.
    EXPECT_TRUE(statuses[3].summary.startsWith("is idle.  enabled since ")) << statuses[3].summary.toStdString();
    EXPECT_FALSE(statuses[3].summary.contains(u'\n')) << statuses[3].summary.toStdString();
    EXPECT_TRUE(statuses[4].summary.endsWith(QString("\n") + CupsSandbox::rejectingReason)) << statuses[4].summary.toStdString();
}

TEST_F(CUPSParsersRealOutputTest, DeviceURIsOfEveryQueue)
{
    const QHash<QString, QString> uris = CUPSParsers::deviceURIs(outputOf(InspectionCommand::devices()));
    const QString printer = QString::fromStdString(sandbox_.printerURI());
    // Only the raw queue points somewhere other than the sandbox's printer.
    const std::map<QString, QString> expected{
        {CupsSandbox::nonAsciiQueue, printer}, {CupsSandbox::disabledQueue, printer},
        {CupsSandbox::photoQueue, printer},    {CupsSandbox::ppdQueue, printer},
        {CupsSandbox::rawQueue, "///dev/null"}, {CupsSandbox::everywhereQueue, printer},
    };
    EXPECT_EQ((std::map<QString, QString>(uris.keyValueBegin(), uris.keyValueEnd())), expected);
}

TEST_F(CUPSParsersRealOutputTest, DriverOptionsOfTheFixtureDriver)
{
    const std::vector<DriverOption> expected{
        {"PageSize", "Page Size", {"A4", "A4_CUT", "Roll60x40"}, "A4"},
        {"Resolution", "Output Resolution", {"300dpi", "600dpi", "1200dpi"}, "600dpi"},
        {"CNCutMode", "Cut Mode", {"Automatic", "Manual", "Off"}, "Manual"},
    };
    EXPECT_EQ(CUPSParsers::driverOptions(outputOf(InspectionCommand::options(CupsSandbox::ppdQueue))), expected);
    EXPECT_EQ(CUPSParsers::driverOptions(outputOf(InspectionCommand::options(CupsSandbox::nonAsciiQueue))), expected);
    // For the raw queue, the tool prints nothing the grammar accepts.
    EXPECT_EQ(CUPSParsers::driverOptions(outputOf(InspectionCommand::options(CupsSandbox::rawQueue))),
              std::vector<DriverOption>{});
}

TEST_F(CUPSParsersRealOutputTest, JobsGoToTheirOwnQueue)
{
    const QString listing = outputOf(InspectionCommand::jobs());
    const auto idsOf = [&](const QString& queue) {
        QStringList ids;
        for (const SystemPrintJob& job : CUPSParsers::jobs(listing, queue)) {
            EXPECT_TRUE(job.rawLine.startsWith(job.id + ' ')) << job.rawLine.toStdString();
            // Dropping the final "-number" leaves the queue part of each job id.
            ids << job.id.section(u'-', 0, -2);
        }
        return ids;
    };
    EXPECT_EQ(idsOf(CupsSandbox::ppdQueue), QStringList{"Canon_iPF9400"});
    // This queue's name is a prefix of the photo queue's, whose jobs must not be counted here.
    EXPECT_EQ(idsOf(CupsSandbox::disabledQueue), QStringList{"Canon"});
    EXPECT_EQ(idsOf(CupsSandbox::photoQueue), (QStringList{"Canon-Photo", "Canon-Photo"}));
    // The non-ASCII queue's ids come back in lpstat's escaped form.
    EXPECT_EQ(idsOf(CupsSandbox::nonAsciiQueue), QStringList{"Caf%C3%A9"});
    EXPECT_EQ(idsOf(CupsSandbox::rawQueue), QStringList{});
}

} // namespace
} // namespace vaskel
