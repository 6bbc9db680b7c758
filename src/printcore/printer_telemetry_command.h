// The one command line a telemetry reading runs: ipptool with the printing system's own
// read-only attribute query script, aimed at one queue of the local scheduler.
#pragma once

#include "printcore/tool_locations.h"

#include <QString>

#include <string>
#include <vector>

namespace vaskel {

class PrinterTelemetryCommand {
public:
    // <ipptool> -X -T 3 ipp://<scheduler>/printers/<queue> <script>, the queue name percent-encoded
    // (its UTF-8 bytes as "%XX", upper-case hex, except ASCII letters, digits, ".", "_" and "-").
    // Throws PrinterTelemetryError::invalidQueueName when the name fails
    // PrinterTelemetryReader::isValidQueueName.
    explicit PrinterTelemetryCommand(const QString& queueName, const ToolLocations& tools = {});

    const std::string& executablePath() const { return executablePath_; }
    const std::vector<std::string>& arguments() const { return arguments_; }

    // Whether `script` is the verified read-only attribute query: at most 16,384 UTF-8 bytes
    // whose lines, each cut at its first "#", its white space collapsed to single spaces and
    // empty ones dropped, are exactly the printing system's single Get-Printer-Attributes test.
    // Comments, indentation, blank lines and line-end styles do not matter; any added, removed or
    // changed directive does.
    static bool isReadOnlyTestScript(const QString& script);

private:
    std::string executablePath_;
    std::vector<std::string> arguments_;
};

} // namespace vaskel
