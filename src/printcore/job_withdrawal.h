// Withdrawing a job the program made on the scheduler for a print it could not see through, and
// learning from the scheduler's own record of the job whether anything of that print can still
// come out of the printer. Each request goes on a connection of its own, and all the requests of
// one withdrawal or inquiry end by the one deadline they are given, however many there are.
#pragma once

#include "printcore/ipp_exchange.h"
#include "printcore/scheduler_connection.h"
#include "printcore/scheduler_deadline.h"

#include <string>

namespace vaskel::JobWithdrawal {

// Cancels the job `job` of the queue `queue` at the scheduler at `address`. True when nothing of
// it can print any more: the scheduler cancelled it now, lists it as cancelled or aborted, or,
// unless `documentWhole`, knows no such job. False when it may print or the scheduler did not
// say before `deadline` ended. With `documentWhole` (the whole document went out, and the
// scheduler refused it) the job is cancelled only while it waits, pending or held: one that is
// printing, stopped or completed is left as it is, and a job the scheduler no longer knows may
// have printed and left its history.
bool withdraw(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& queue, int job,
              bool documentWhole);

// The same for the job, without a document, that a Create-Job carrying the job-uuid `uuid` made
// when the answer that would have named it never came: looked for among the queue's unfinished
// jobs of this user. True also when there is no such job; false when the scheduler did not list
// the jobs.
bool withdrawByUUID(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& queue,
                    const std::string& uuid);

// What the scheduler's record says of a job whose whole document went out but whose answer never
// came.
enum class DocumentFate {
    // The job holds the document: it is processing, stopped or completed, or it waits (pending, or
    // held for another reason than its document still arriving) holding a document, as its
    // number-of-documents and job-k-octets say (the scheduler discards a request cut short of its
    // length, so a job that got its document got all of it).
    taken,
    // The job is cancelled or aborted: nothing of it prints.
    discarded,
    // The job waits without any document where nothing but a lost document explains it: it is
    // pending, or nothing more of the document could reach the scheduler (it hung up on the
    // document's connection, or has closed or reset its end since, as a restart does). The
    // scheduler lost what it had not read, and the job can never print.
    lost,
    // The scheduler does not list the job, does not give its state or, of a job that waits, what
    // it holds, or gives no answer when `deadline` ends; or the job may still be receiving its
    // document then: it may be printing.
    unknown,
};

// Asks the scheduler for the state of the job `job` of the queue `queue`, its reasons and what it
// holds of its document, again every half a second while the job may still be receiving its
// document or while the scheduler gives no answer (it cannot be reached, the connection breaks,
// the answer cannot be read, or it answers with a server error, as a scheduler that is restarting
// or busy does), until `deadline` ends. A job held without any document may still be receiving it
// until `document`, the unanswered exchange that sent it, is cut off (IPPExchange::cutOff, looked
// at before each question): the scheduler lists such a job held for "job-incoming", for its
// queue's hold, or, once released from a hold meanwhile, for no reason. Never changes the job.
// Throws OperationCancelled once the deadline is stopped.
DocumentFate documentFate(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& queue,
                          int job, const IPPExchange& document);

} // namespace vaskel::JobWithdrawal
