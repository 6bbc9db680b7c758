// Withdrawing a job the program made on the scheduler for a print it could not see through, and
// learning from the scheduler whether anything of that print can still come out of the printer.
// Each request goes on a connection of its own, within a deadline of its own that no stop ends:
// a window that closes still has its half-made job withdrawn.
#pragma once

#include "printcore/scheduler_connection.h"

#include <chrono>
#include <string>

namespace vaskel::JobWithdrawal {

// Cancels the job `job` of the queue `queue` at the scheduler at `address`. True when nothing of
// it can print any more: the scheduler cancelled it now, lists it as cancelled or aborted, or,
// unless `documentWhole`, knows no such job. False when it may print or the scheduler did not
// say within `timeLimit` each time it was asked. With `documentWhole` (the job's whole document
// may have reached the scheduler) the job is cancelled only while it waits, pending or held:
// one that is printing, stopped or completed is left as it is, and a job the scheduler no longer
// knows may have printed and left its history.
bool withdraw(const SchedulerAddress& address, const std::string& queue, int job, bool documentWhole,
              std::chrono::milliseconds timeLimit);

// The same for the job, without a document, that a Create-Job carrying the job-uuid `uuid` made
// when the answer that would have named it never came: looked for among the queue's unfinished
// jobs of this user. True also when there is no such job; false when the scheduler did not list
// the jobs.
bool withdrawByUUID(const SchedulerAddress& address, const std::string& queue, const std::string& uuid,
                    std::chrono::milliseconds timeLimit);

} // namespace vaskel::JobWithdrawal
