// Which print queues the local printing system has right now, and what it reports about each:
// status text, device URI, driver options and pending jobs, read with the four read-only
// commands of InspectionCommand. Nothing is ever changed. What cannot be read is not hidden but
// written into each snapshot's diagnostic, so a partial reading shows as partial.
#pragma once

#include "printcore/inspection_command.h"
#include "printcore/inspection_result.h"
#include "printcore/printer_snapshot.h"
#include "printcore/tool_locations.h"

#include <cstdint>
#include <stop_token>
#include <vector>

namespace vaskel {

class CUPSService {
public:
    // timeout: 0.2 when at most 0.2 (or not a number), 30 when above 30, else as given.
    // outputLimit: 1,024 when at most 1,024, 1,048,576 when at least that, else as given.
    // The program uses the default tools; tests may point `tools` elsewhere.
    CUPSService(double timeout, std::int64_t outputLimit, ToolLocations tools = {});

    // Seconds each command may run.
    double timeout() const { return timeout_; }
    // Bytes of output kept from each command.
    std::int64_t outputLimit() const { return outputLimit_; }

    // The snapshots of all queues in the order lpstat lists them, or none when there are none;
    // all carry one capturedAt. Runs lpstat -p, -v, the job listing, then lpoptions for each
    // queue, strictly one after another, so it takes up to (3 + queues) × (timeout + 0.85 s).
    // Blocks: run it on a background thread. Throws CUPSInspectionError when the queue list
    // cannot be read: "Local CUPS did not list its printers within <timeout> s." when its
    // command had to be stopped at its deadline, else the status run's diagnostic with the
    // context "Local CUPS did not list its printers"; and OperationCancelled when `stop` is
    // requested: the running command is stopped within about 20 ms plus the stop escalation, and
    // nothing is returned.
    std::vector<PrinterSnapshot> discover(std::stop_token stop = {}) const;

    // Runs one command and blocks until it is over; never throws. The command gets exactly the
    // tool environment, the null device as input and one pipe for both output streams, which
    // is read without blocking while it runs, so a talkative command never stalls on it. When
    // the deadline passes or `stop` is requested, the command is sent SIGTERM, then SIGKILL if
    // it still runs 0.35 s later, and waited for another 0.5 s; the result is then timed out.
    // A command that outlives that is left to end on its own, reaped in the background, and
    // the result has no exit status.
    InspectionResult run(const InspectionCommand& command, std::stop_token stop = {}) const;

private:
    double timeout_;
    std::int64_t outputLimit_;
    ToolLocations tools_;
};

} // namespace vaskel
