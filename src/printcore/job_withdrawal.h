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
// it can print any more: the scheduler cancelled it now, knows no such job, or (asked after a
// cancellation it refused) lists it as cancelled or aborted. False when it may print or the
// scheduler did not say: it refused the cancellation and lists the job as pending, held,
// processing, stopped or completed, or it did not answer within `timeLimit`.
bool withdraw(const SchedulerAddress& address, const std::string& queue, int job, std::chrono::milliseconds timeLimit);

// The same for the job that a Create-Job carrying the job-uuid `uuid` made, when the answer that
// would have named it never came: looked for among the queue's unfinished jobs of this user. True
// also when there is no such job; false when the scheduler did not list the jobs.
bool withdrawByUUID(const SchedulerAddress& address, const std::string& queue, const std::string& uuid,
                    std::chrono::milliseconds timeLimit);

} // namespace vaskel::JobWithdrawal
