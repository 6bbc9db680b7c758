#include "printcore/job_withdrawal.h"

#include "printcore/ipp_exchange.h"
#include "printcore/scheduler_deadline.h"

#include <cstring>
#include <optional>

namespace vaskel::JobWithdrawal {
namespace {

// The job's state as the scheduler lists it; nothing when it did not say.
std::optional<int> jobState(const SchedulerAddress& address, const std::string& uri, int job,
                            std::chrono::milliseconds timeLimit)
{
    SchedulerDeadline deadline(timeLimit);
    const IPPMessage request = ippRequest(IPP_OP_GET_JOB_ATTRIBUTES, uri);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    const IPPExchange asked = IPPExchange::perform(deadline, address, "/", *request);
    ipp_attribute_t* const state =
        asked.succeeded() ? ippFindAttribute(asked.answer.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    if (state == nullptr) {
        return std::nullopt;
    }
    return ippGetInteger(state, 0);
}

struct ListedJob {
    bool listed = false;
    std::optional<int> id;
};

// The job of `jobs`, a Get-Jobs answer, whose job-uuid is `uuid`. Each job's attributes form a
// group of their own, ended by another group or by a separator without a name.
ListedJob listedJob(ipp_t* jobs, const std::string& uuid)
{
    ListedJob job;
    ipp_tag_t group = IPP_TAG_ZERO;
    for (ipp_attribute_t* attribute = ippFirstAttribute(jobs); attribute != nullptr;
         attribute = ippNextAttribute(jobs)) {
        const char* const name = ippGetName(attribute);
        if (name == nullptr || ippGetGroupTag(attribute) != group) {
            if (job.listed) {
                return job;
            }
            job.id.reset();
            group = ippGetGroupTag(attribute);
        }
        if (name == nullptr) {
            continue;
        }
        if (std::strcmp(name, "job-id") == 0 && ippGetValueTag(attribute) == IPP_TAG_INTEGER) {
            job.id = ippGetInteger(attribute, 0);
        } else if (std::strcmp(name, "job-uuid") == 0 && ippGetValueTag(attribute) == IPP_TAG_URI) {
            const char* const value = ippGetString(attribute, 0, nullptr);
            job.listed = value != nullptr && uuid == value;
        }
    }
    return job;
}

} // namespace

bool withdraw(const SchedulerAddress& address, const std::string& queue, int job, bool documentWhole,
              std::chrono::milliseconds timeLimit)
{
    const std::string uri = printerURI(address, queue);
    const auto ended = [](std::optional<int> state) {
        return state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
    };
    // A job that holds its whole document and is already being printed is left to print rather
    // than cut off part of the way through the roll.
    if (documentWhole) {
        const std::optional<int> state = jobState(address, uri, job, timeLimit);
        if (ended(state)) {
            return true;
        }
        if (state != IPP_JSTATE_PENDING && state != IPP_JSTATE_HELD) {
            return false;
        }
    }
    {
        SchedulerDeadline deadline(timeLimit);
        const IPPMessage request = ippRequest(IPP_OP_CANCEL_JOB, uri);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        const IPPExchange cancelled = IPPExchange::perform(deadline, address, "/jobs/", *request);
        if (cancelled.succeeded()) {
            return true;
        }
        // A scheduler that let the cancellation go unanswered is not asked again.
        if (cancelled.stage != IPPExchange::Stage::answered) {
            return false;
        }
        if (cancelled.httpStatus == HTTP_STATUS_OK && cancelled.status() == IPP_STATUS_ERROR_NOT_FOUND) {
            return !documentWhole;
        }
    }
    return ended(jobState(address, uri, job, timeLimit));
}

bool withdrawByUUID(const SchedulerAddress& address, const std::string& queue, const std::string& uuid,
                    std::chrono::milliseconds timeLimit)
{
    SchedulerDeadline deadline(timeLimit);
    const IPPMessage request = ippRequest(IPP_OP_GET_JOBS, printerURI(address, queue));
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    static const char* const requested[] = {"job-id", "job-uuid"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, requested);
    const IPPExchange listed = IPPExchange::perform(deadline, address, "/", *request);
    if (!listed.succeeded()) {
        return false;
    }
    const ListedJob made = listedJob(listed.answer.get(), uuid);
    if (!made.listed) {
        return true;
    }
    return made.id && withdraw(address, queue, *made.id, false, timeLimit);
}

} // namespace vaskel::JobWithdrawal
