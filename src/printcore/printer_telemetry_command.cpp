/*
 * Builds the ipptool command line that reads one queue's attributes, and checks that a test script
 * is exactly the expected read-only query before it may run. The constructor refuses invalid names
 * before it builds the percent-encoded printer address. isReadOnlyTestScript normalizes a script
 * and compares it line for line with verifiedScriptLines.
 */
#include "printcore/printer_telemetry_command.h"

#include "printcore/cups_text.h"
#include "printcore/printer_telemetry_error.h"
#include "printcore/printer_telemetry_reader.h"

#include <QStringList>

#include <array>

namespace vaskel {
namespace {

// Checked before any parsing, so an oversized script is refused without being split into lines;
// the size is measured in UTF-8 bytes, not QChars.
constexpr qsizetype maximumScriptBytes = 16'384;

// The normalized form a script must equal: one directive per entry, single spaces, no comments,
// and get-printer-attributes as its only operation.
constexpr std::array<const char*, 33> verifiedScriptLines{
    "{",
    "NAME \"Get printer attributes using get-printer-attributes\"",
    "OPERATION get-printer-attributes",
    "VERSION 2.0",
    "GROUP operation",
    "ATTR charset attributes-charset utf-8",
    "ATTR language attributes-natural-language en",
    "ATTR uri printer-uri $uri",
    "ATTR keyword requested-attributes all,media-col-database",
    "STATUS successful-ok",
    "EXPECT charset-configured",
    "EXPECT charset-supported",
    "EXPECT compression-supported",
    "EXPECT document-format-default",
    "EXPECT document-format-supported",
    "EXPECT generated-natural-language-supported",
    "EXPECT ipp-versions-supported",
    "EXPECT media-col-default",
    "EXPECT natural-language-configured",
    "EXPECT operations-supported",
    "EXPECT printer-info",
    "EXPECT printer-is-accepting-jobs",
    "EXPECT printer-location",
    "EXPECT printer-make-and-model",
    "EXPECT printer-more-info",
    "EXPECT printer-name",
    "EXPECT printer-state",
    "EXPECT printer-state-reasons",
    "EXPECT printer-up-time",
    "EXPECT printer-uri-supported",
    "EXPECT uri-authentication-supported",
    "EXPECT uri-security-supported",
    "}",
};

} // namespace

PrinterTelemetryCommand::PrinterTelemetryCommand(const QString& queueName, const ToolLocations& tools)
{
    if (!PrinterTelemetryReader::isValidQueueName(queueName)) {
        throw PrinterTelemetryError::invalidQueueName();
    }
    // Qt leaves "~" unencoded as well; the queue name rule already keeps it out, and encoding it
    // keeps the address to the exact set of plain characters.
    const QByteArray encoded = queueName.toUtf8().toPercentEncoding({}, "~");
    executablePath_ = tools.ipptool;
    arguments_ = {"-X", "-T", "3", "ipp://" + tools.schedulerAddress + "/printers/" + encoded.toStdString(),
                  tools.getPrinterAttributesTest};
}

bool PrinterTelemetryCommand::isReadOnlyTestScript(const QString& script)
{
    if (script.toUtf8().size() > maximumScriptBytes) {
        return false;
    }
    QStringList kept;
    for (const QStringView line : textLines(script)) {
        // Everything from the first "#" is dropped, even inside quotes; no verified line contains
        // one, so cutting cannot make a directive match.
        const qsizetype comment = line.indexOf(u'#');
        QStringList words;
        for (const QStringView word : whiteSpaceTokens(comment < 0 ? line : line.first(comment))) {
            words.append(word.toString());
        }
        if (!words.isEmpty()) {
            kept.append(words.join(u' '));
        }
    }
    // Comparing counts first makes an added or missing directive fail early, and keeps the index
    // below within the bounds of kept.
    if (kept.size() != qsizetype(verifiedScriptLines.size())) {
        return false;
    }
    for (std::size_t index = 0; index < verifiedScriptLines.size(); ++index) {
        // The comparison is exact and case-sensitive, so "status successful-ok" in lower case
        // fails.
        if (kept[qsizetype(index)] != QLatin1String(verifiedScriptLines[index])) {
            return false;
        }
    }
    return true;
}

} // namespace vaskel
