// Reading one local queue's live state without changing anything: the printing system's ipptool
// runs its own read-only attribute query script, which is read and checked against the verified
// content before every run and never written. The run is bounded in time, in output and by the
// caller's cancellation.
//
// Queue names that the printing system allows but this rule does not ("+", "@", "~", spaces) are
// never queried: such queues cannot be confirmed ready, so the program never prints to them.
#pragma once

#include "printcore/printer_telemetry_snapshot.h"
#include "printcore/tool_locations.h"

#include <QString>

#include <stop_token>

namespace vaskel {

class PrinterTelemetryReader {
public:
    // The program uses the default tools; tests may point `tools` elsewhere.
    explicit PrinterTelemetryReader(ToolLocations tools = {}) : tools_(std::move(tools)) {}

    // True exactly when `queueName` is 1 to 127 UTF-8 bytes, neither "." nor "..", and every
    // character is a letter, mark or number in the Unicode sense (not only ASCII) or one of
    // ".", "_" and "-".
    static bool isValidQueueName(const QString& queueName);

    // The queue's snapshot, sampled when the query ended. Blocks for up to about 9 s: run it on a
    // background thread. In this order:
    // - invalidQueueName: the name fails the rule; nothing is run;
    // - OperationCancelled: `stop` was requested before the start;
    // - unavailable "The system read-only query script is unavailable.": the script file is
    //   missing, not a regular file or not UTF-8;
    // - unsafeTestScript: the script is not the verified one (also when over 64 KiB); nothing is run;
    // - unavailable "Cannot create the status-reading pipe." / "The system ipptool is unavailable.";
    // then, once ipptool ran (stopped with SIGTERM, SIGKILL 0.3 s later, and waited for another
    // 0.5 s when cancelled, too talkative or still running after 8 s):
    // - OperationCancelled: `stop` was requested at any point of the run;
    // - outputTooLarge: more than 1,048,576 bytes on standard output and error together;
    // - timedOut: stopped for time, or still running after the kill (left to the reaper);
    // - queryFailed: ended with another status than 0 (raw and unknown queues do);
    // - the errors of PrinterTelemetryParser::parse for its standard output.
    // Standard error is only counted, never read as a report. Throws nothing else.
    PrinterTelemetrySnapshot read(const QString& queueName, std::stop_token stop = {}) const;

private:
    ToolLocations tools_;
};

} // namespace vaskel
