/*
 * Tests PrinterTelemetryParser::parse. It takes the XML plist report of an ipptool
 * Get-Printer-Attributes run, the expected queue name and a sample time, and yields a
 * PrinterTelemetrySnapshot or throws a PrinterTelemetryError carrying a Case. Helpers build
 * synthetic reports that break one element at a time, and failure reduces each parse to its error
 * case. The tests cover the queue-name rule, structural rejection with size limits, type-strict
 * value extraction, localized error texts, and real reports that ipptool captures from the sandbox
 * scheduler.
 */
#include "printcore/printer_telemetry_parser.h"

#include "cups_sandbox.h"
#include "localization/vaskel_language.h"
#include "printcore/printer_telemetry_error.h"
#include "printcore/printer_telemetry_reader.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

namespace vaskel {
namespace {

using testing::CupsSandbox;
using Case = PrinterTelemetryError::Case;

// Fixed sample time that the parser must copy unchanged into every snapshot.
const ReferenceDate sampled(700'000'000.5);

// A report of one successful test whose response holds `groups` (each a <dict> of attributes).
QByteArray report(const QString& groups, const QString& testSuccessful = "<true/>",
                  const QString& operation = "Get-Printer-Attributes", const QString& status = "successful-ok")
{
    // A well-formed report: top-level Successful true, then exactly one test with its Successful
    // flag, Operation, StatusCode and the ResponseAttributes groups. Each parameter lets a case
    // corrupt one of these on its own.
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict><key>Successful</key><true/><key>Tests</key><array><dict>"
            "<key>Successful</key>" + testSuccessful + "<key>Operation</key><string>" + operation
            + "</string><key>StatusCode</key><string>" + status + "</string>"
            "<key>ResponseAttributes</key><array>" + groups + "</array></dict></array></dict></plist>\n")
        .toUtf8();
}

// Wraps the entries in the single attribute group of an otherwise valid report.
QByteArray attributes(const QString& entries)
{
    return report("<dict>" + entries + "</dict>");
}

// Builds an integer array holding 0 through count − 1, used to reach and pass the marker limit.
QString integers(int count)
{
    QString list = "<array>";
    for (int value = 0; value < count; ++value) {
        list += "<integer>" + QString::number(value) + "</integer>";
    }
    return list + "</array>";
}

// Returns the thrown error's case, or nullopt when parsing succeeds; any other exception type
// propagates out of the test.
std::optional<Case> failure(const QByteArray& bytes, const QString& queueName = "Q")
{
    try {
        PrinterTelemetryParser::parse(bytes, queueName, sampled);
    } catch (const PrinterTelemetryError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// The length limit counts UTF-8 bytes, not characters: 63 two-byte "é" plus "a" is 127 bytes and
// passes, while 64 "é" is 128 bytes and fails. Empty, "." and ".." are rejected, but "..." passes.
// Letters and digits of any script, combining marks, "_", "-" and "." pass. Space, "/", "#", "+",
// "@", "~", format characters and newlines fail.
TEST(PrinterTelemetryParserTest, QueueNameRule)
{
    struct NameCase {
        QString name;
        bool valid;
    };
    for (const auto& [name, valid] : {
             NameCase{QString(127, u'a'), true},
             {QString(128, u'a'), false},
             {QString(63, u'é') + "a", true}, // 127 bytes
             {QString(64, u'é'), false},      // 128 bytes
             {"", false},
             {".", false},
             {"..", false},
             {"...", true},
             {"Canon_iPF9400-2.x", true},
             {"Café", true},
             {"打印机٣", true},
             {"e\u0301", true}, // combining mark
             {"a b", false},
             {"a/b", false},
             {"a#b", false},
             {"a+b", false},
             {"a@b", false},
             {"a~b", false},
             {"a\u200Db", false}, // format character
             {"a\nb", false},
         }) {
        // The name rule lives on the reader and is exercised directly, without parsing.
        EXPECT_EQ(PrinterTelemetryReader::isValidQueueName(name), valid) << name.toStdString();
    }
}

// Each case expects one error case, or nullopt for success. The input size is checked after the
// queue name but before the XML is parsed.
TEST(PrinterTelemetryParserTest, RejectsEveryBrokenReportWithItsCase)
{
    const QByteArray valid = attributes("<key>printer-state</key><integer>3</integer>");
    QByteArray padded = valid;
    // Pads with trailing spaces to exactly 1'048'576 bytes, so this report sits at the limit and
    // still parses.
    padded.append(QByteArray(1'048'576 - valid.size(), ' '));
    QByteArray tooLong = padded + ' ';
    // 1025 levels, one more than the 1024 markers allowed.
    const QString manyLevels = "<key>marker-levels</key>" + integers(1025);
    struct BrokenCase {
        const char* what;
        QByteArray report;
        std::optional<Case> failure;
        QString queueName = "Q";
    };
    // The rows that follow fix the structural rules. The test's Successful flag may be true,
    // integer 1 or real 1.0, but not 2 or text. There must be exactly one test, with Operation
    // matching case-sensitively and StatusCode exactly "successful-ok". At least one group is
    // needed, each a dictionary, and an attribute may appear only once across all groups.
    // printer-name must equal the queue exactly, unless it is the "<<unknown>>" placeholder or not
    // a string. The name check comes before the marker count.
    const BrokenCase cases[] = {
        {"valid", valid, std::nullopt},
        {"exactly 1 MiB", padded, std::nullopt},
        {"one byte more", tooLong, Case::outputTooLarge},
        {"name checked first", tooLong, Case::invalidQueueName, "a b"},
        {"not a plist", "printer-state: 3", Case::invalidResponse},
        {"binary plist", QByteArray("bplist00\xd1\x01\x02", 11), Case::invalidResponse},
        {"top level list", "<plist version=\"1.0\"><array/></plist>", Case::invalidResponse},
        {"internal entity",
         "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist version=\"1.0\"><dict><key>Successful</key><true/></dict></plist>",
         Case::invalidResponse},
        {"integer beyond 64 bits", attributes("<key>printer-state</key><integer>9223372036854775808</integer>"),
         Case::invalidResponse},
        {"repeated key in one group",
         attributes("<key>printer-state</key><integer>3</integer><key>printer-state</key><integer>4</integer>"),
         Case::invalidResponse},
        {"top Successful false", QByteArray(valid).replace("<key>Successful</key><true/><key>Tests", "<key>Successful</key><false/><key>Tests"), Case::invalidResponse},
        {"top Successful missing", QByteArray(valid).replace("<key>Successful</key><true/><key>Tests", "<key>Tests"), Case::invalidResponse},
        {"test Successful false", report("<dict/>", "<false/>"), Case::invalidResponse},
        {"test Successful as 1", report("<dict/>", "<integer>1</integer>"), std::nullopt},
        {"test Successful as 1.0", report("<dict/>", "<real>1.0</real>"), std::nullopt},
        {"test Successful as 2", report("<dict/>", "<integer>2</integer>"), Case::invalidResponse},
        {"test Successful as text", report("<dict/>", "<string>true</string>"), Case::invalidResponse},
        {"two tests", QByteArray(valid).replace("</dict></array></dict></plist>", "</dict><dict/></array></dict></plist>"),
         Case::invalidResponse},
        {"no tests", QByteArray("<plist version=\"1.0\"><dict><key>Successful</key><true/><key>Tests</key><array/></dict></plist>"),
         Case::invalidResponse},
        {"other operation", report("<dict/>", "<true/>", "Get-Jobs"), Case::invalidResponse},
        {"operation in another case", report("<dict/>", "<true/>", "get-printer-attributes"), Case::invalidResponse},
        {"longer status", report("<dict/>", "<true/>", "Get-Printer-Attributes", "successful-ok-ignored-or-substituted-attributes"),
         Case::invalidResponse},
        {"no groups", report(""), Case::invalidResponse},
        {"group not a dictionary", report("<dict/><string>x</string>"), Case::invalidResponse},
        {"attribute in two groups",
         report("<dict><key>printer-state</key><integer>3</integer></dict><dict><key>printer-state</key><integer>3</integer></dict>"),
         Case::invalidResponse},
        {"other printer", attributes("<key>printer-name</key><string>Other</string>"), Case::invalidResponse},
        {"name in another case", attributes("<key>printer-name</key><string>q</string>"), Case::invalidResponse},
        {"placeholder name", attributes("<key>printer-name</key><string>&lt;&lt;unknown&gt;&gt;</string>"), std::nullopt},
        {"name of another type", attributes("<key>printer-name</key><integer>5</integer>"), std::nullopt},
        {"1024 markers", attributes("<key>marker-levels</key>" + integers(1024)), std::nullopt},
        {"1025 markers", attributes(manyLevels), Case::outputTooLarge},
        {"name checked before markers", attributes("<key>printer-name</key><string>Other</string>" + manyLevels),
         Case::invalidResponse},
    };
    // The report's description labels any mismatch.
    for (const BrokenCase& broken : cases) {
        EXPECT_EQ(failure(broken.report, broken.queueName), broken.failure) << broken.what;
    }
}

// A value of the wrong type is dropped rather than rejected. printer-state accepts an integer, or
// a real with an integral value inside the 64-bit range, so 4.0 gives 4 while 4.5, inf and 2^63
// give nothing. Acceptance needs a boolean. Reason arrays keep their strings in order, duplicates
// included, and skip other types.
TEST(PrinterTelemetryParserTest, TakesEachValueOnlyWithItsType)
{
    struct ValueCase {
        const char* what;
        QString entries;
        std::function<void(const PrinterTelemetrySnapshot&)> check;
    };
    // Marker lists of unequal length are joined by index, and the longest list sets the count. For
    // example, two names, one color string, three levels and one low level give three markers. A
    // placeholder or a wrong-typed entry leaves that field empty, a lone value acts as a
    // one-element list, and a negative job count is kept.
    const ValueCase cases[] = {
        {"state as real", "<key>printer-state</key><real>4.0</real>",
         [](const auto& s) { EXPECT_EQ(s.queueState, 4); }},
        {"state as fraction", "<key>printer-state</key><real>4.5</real>",
         [](const auto& s) { EXPECT_EQ(s.queueState, std::nullopt); }},
        {"state as infinity", "<key>printer-state</key><real>inf</real>",
         [](const auto& s) { EXPECT_EQ(s.queueState, std::nullopt); }},
        {"state as 2^63", "<key>printer-state</key><real>9223372036854775808</real>",
         [](const auto& s) { EXPECT_EQ(s.queueState, std::nullopt); }},
        {"state as boolean", "<key>printer-state</key><true/>",
         [](const auto& s) { EXPECT_EQ(s.queueState, std::nullopt); }},
        {"state as text", "<key>printer-state</key><string>3</string>",
         [](const auto& s) { EXPECT_EQ(s.queueState, std::nullopt); }},
        {"state as date", "<key>printer-state</key><date>2024-01-01T00:00:00Z</date>",
         [](const auto& s) { EXPECT_EQ(s.queueState, std::nullopt); }},
        {"accepting as 1", "<key>printer-is-accepting-jobs</key><integer>1</integer>",
         [](const auto& s) { EXPECT_EQ(s.isAcceptingJobs, std::nullopt); }},
        {"accepting false", "<key>printer-is-accepting-jobs</key><false/>",
         [](const auto& s) { EXPECT_EQ(s.isAcceptingJobs, false); }},
        {"placeholder message", "<key>printer-state-message</key><string>&lt;&lt;none&gt;&gt;</string>",
         [](const auto& s) { EXPECT_EQ(s.queueMessage, ""); }},
        {"message as data", "<key>printer-state-message</key><data>aGk=</data>",
         [](const auto& s) { EXPECT_EQ(s.queueMessage, ""); }},
        {"single reason", "<key>printer-state-reasons</key><string>none</string>",
         [](const auto& s) { EXPECT_EQ(s.queueReasons, QStringList{"none"}); }},
        {"mixed reasons",
         "<key>printer-state-reasons</key><array><string>paused</string><integer>1</integer><string>paused</string></array>",
         [](const auto& s) { EXPECT_EQ(s.queueReasons, (QStringList{"paused", "paused"})); }},
        {"counts", "<key>queued-job-count</key><integer>-2</integer><key>marker-change-time</key><integer>123456</integer>",
         [](const auto& s) {
             EXPECT_EQ(s.queuedJobCount, -2);
             EXPECT_EQ(s.markerChangeTime, 123456);
         }},
        {"single level", "<key>marker-levels</key><integer>42</integer>",
         [](const auto& s) { EXPECT_EQ(s.markers, (std::vector<PrinterMarkerTelemetry>{{0, {}, {}, {}, 42, {}, {}}})); }},
        {"unequal lists",
         "<key>marker-names</key><array><string>Black</string><string>&lt;&lt;x&gt;&gt;</string></array>"
         "<key>marker-colors</key><string>#000000</string>"
         "<key>marker-levels</key><array><integer>5</integer><string>7</string><real>9.0</real></array>"
         "<key>marker-low-levels</key><array><integer>10</integer></array>",
         [](const auto& s) {
             EXPECT_EQ(s.markers, (std::vector<PrinterMarkerTelemetry>{{0, "Black", {}, "#000000", 5, 10, {}},
                                                                       {1, {}, {}, {}, {}, {}, {}},
                                                                       {2, {}, {}, {}, 9, {}, {}}}));
         }},
        {"nothing", "", [](const auto& s) {
             // An empty group leaves every optional field empty and the message "", with only the
             // queue name and sample time set.
             EXPECT_EQ(s, (PrinterTelemetrySnapshot{"Q", sampled, {}, "", {}, {}, {}, {}, {}}));
         }},
    };
    for (const ValueCase& value : cases) {
        // Labels each expectation inside a case's check with the case's description.
        SCOPED_TRACE(value.what);
        const PrinterTelemetrySnapshot snapshot = PrinterTelemetryParser::parse(attributes(value.entries), "Q", sampled);
        EXPECT_EQ(snapshot.queueName, "Q");
        EXPECT_EQ(snapshot.sampledAt, sampled);
        value.check(snapshot);
    }
}

// Each error factory must give the listed Chinese description and English what() text. Equality
// covers the detail that unavailable carries as well as the case.
TEST(PrinterTelemetryParserTest, ErrorMessagesInBothLanguages)
{
    struct MessageCase {
        PrinterTelemetryError error;
        const char* chinese;
        const char* english;
    };
    const MessageCase cases[] = {
        {PrinterTelemetryError::unavailable("X"), "无法读取本机 CUPS 状态：X", "Cannot read local CUPS status: X"},
        {PrinterTelemetryError::invalidQueueName(), "无效的本机打印队列名称。", "Invalid local print queue name."},
        {PrinterTelemetryError::invalidResponse(), "CUPS 未返回有效的只读状态数据。",
         "CUPS did not return valid read-only status data."},
        {PrinterTelemetryError::queryFailed(), "本机 CUPS 状态查询失败；设备状态未知。",
         "The local CUPS status query failed. Device status is unknown."},
        {PrinterTelemetryError::unsafeTestScript(), "系统状态查询脚本与已核验的只读内容不符，未执行。",
         "The system status script does not match the verified read-only script. It was not run."},
        {PrinterTelemetryError::timedOut(), "读取本机 CUPS 状态超时；设备状态未知。",
         "Reading local CUPS status timed out. Device status is unknown."},
        {PrinterTelemetryError::outputTooLarge(), "CUPS 状态数据过大，未使用不完整数据。",
         "The CUPS status response is too large. Incomplete data was not used."},
    };
    for (const MessageCase& message : cases) {
        {
            // The inner block ends the Chinese override before English is forced for what().
            const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
            EXPECT_EQ(message.error.errorDescription(), QString::fromUtf8(message.chinese));
        }
        const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
        EXPECT_STREQ(message.error.what(), message.english);
    }
    EXPECT_EQ(PrinterTelemetryError::unavailable("X"), PrinterTelemetryError::unavailable("X"));
    EXPECT_NE(PrinterTelemetryError::unavailable("X"), PrinterTelemetryError::unavailable("Y"));
    EXPECT_NE(PrinterTelemetryError::timedOut(), PrinterTelemetryError::queryFailed());
}

// ipptool's own report of a queue of the private scheduler.
QByteArray capturedReport(const char* queue)
{
    const CupsSandbox& sandbox = CupsSandbox::shared();
    // ipptool runs with XML output (-X) and a 3-second timeout (-T), using the stock
    // Get-Printer-Attributes test against the sandbox scheduler's queue URI.
    return QByteArray::fromStdString(sandbox.runTool(
        "/usr/bin/ipptool", {"-X", "-T", "3", "ipp://" + sandbox.schedulerAddress() + "/printers/" + queue,
                             "/usr/share/cups/ipptool/get-printer-attributes.test"}));
}

// The disabled sandbox queue reports state 5 and a paused reason yet still accepts jobs, with one
// queued job and no markers. The idle PPD queue reports state 3 with reason "none".
TEST(PrinterTelemetryParserTest, ReadsRealReports)
{
    const PrinterTelemetrySnapshot disabled
        = PrinterTelemetryParser::parse(capturedReport(CupsSandbox::disabledQueue), CupsSandbox::disabledQueue, sampled);
    EXPECT_EQ(disabled.queueState, 5);
    EXPECT_EQ(disabled.queueMessage, CupsSandbox::disabledMessage);
    EXPECT_EQ(disabled.queueReasons, QStringList{"paused"});
    EXPECT_EQ(disabled.isAcceptingJobs, true);
    EXPECT_EQ(disabled.queuedJobCount, 1);
    EXPECT_TRUE(disabled.markers.empty());

    const QByteArray idle = capturedReport(CupsSandbox::ppdQueue);
    const PrinterTelemetrySnapshot snapshot = PrinterTelemetryParser::parse(idle, CupsSandbox::ppdQueue, sampled);
    EXPECT_EQ(snapshot.queueState, 3);
    EXPECT_EQ(snapshot.queueReasons, QStringList{"none"});
    EXPECT_EQ(snapshot.isAcceptingJobs, true);
    // The report names its printer, so it is no reading of any other queue.
    EXPECT_EQ(failure(idle, CupsSandbox::photoQueue), Case::invalidResponse);
}

} // namespace
} // namespace vaskel
