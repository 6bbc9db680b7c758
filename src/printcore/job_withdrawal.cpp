#include "printcore/job_withdrawal.h"

#include "printcore/ipp_exchange.h"

#include <chrono>
#include <cstring>
#include <optional>

namespace vaskel::JobWithdrawal {
namespace {

struct JobRecord {
    int state = 0;
    // Held with the reason "job-incoming": its document is still to arrive whole.
    bool incoming = false;
    // Whether the job holds a document, as its number-of-documents and job-k-octets say: not when
    // either is 0. Nothing when neither is given.
    std::optional<bool> holdsDocument;
};

struct JobReading {
    // Nothing when the scheduler does not say: it does not list the job or gives no state.
    std::optional<JobRecord> record;
    // It gave no answer, or answered with a server error: asking again later may tell.
    bool unanswered = false;
};

// The value of the integer attribute `name` of `answer`; nothing when it has none, or one below 0.
std::optional<int> count(ipp_t* answer, const char* name)
{
    ipp_attribute_t* const attribute = ippFindAttribute(answer, name, IPP_TAG_INTEGER);
    if (attribute == nullptr || ippGetInteger(attribute, 0) < 0) {
        return std::nullopt;
    }
    return ippGetInteger(attribute, 0);
}

std::optional<bool> holdsDocument(ipp_t* answer)
{
    const std::optional<int> documents = count(answer, "number-of-documents");
    const std::optional<int> kOctets = count(answer, "job-k-octets");
    if (documents == 0 || kOctets == 0) {
        return false;
    }
    if (documents || kOctets) {
        return true;
    }
    return std::nullopt;
}

// An answer of an HTTP or IPP server error: a scheduler that is restarting or busy gives one.
bool serverError(const IPPExchange& exchange)
{
    constexpr int serverErrors = 0x0500;
    return exchange.httpStatus >= HTTP_STATUS_SERVER_ERROR
        || (exchange.httpStatus == HTTP_STATUS_OK && (exchange.status() & 0xff00) == serverErrors);
}

// The job as the scheduler lists it: its state, whether its document is still arriving, and
// what it holds of it.
JobReading jobRecord(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& uri, int job)
{
    const IPPMessage request = ippRequest(IPP_OP_GET_JOB_ATTRIBUTES, uri);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    static const char* const requested[] = {"job-state", "job-state-reasons", "number-of-documents", "job-k-octets"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, requested);
    const IPPExchange asked = IPPExchange::perform(deadline, address, "/", *request);
    ipp_attribute_t* const state =
        asked.succeeded() ? ippFindAttribute(asked.answer.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    if (state == nullptr) {
        return {std::nullopt, asked.stage != IPPExchange::Stage::answered || serverError(asked)};
    }
    JobRecord record;
    record.state = ippGetInteger(state, 0);
    ipp_attribute_t* const reasons = ippFindAttribute(asked.answer.get(), "job-state-reasons", IPP_TAG_KEYWORD);
    record.incoming = record.state == IPP_JSTATE_HELD && reasons != nullptr
        && ippContainsString(reasons, "job-incoming") != 0;
    record.holdsDocument = holdsDocument(asked.answer.get());
    return {record, false};
}

bool ended(const std::optional<JobRecord>& record)
{
    return record && (record->state == IPP_JSTATE_CANCELED || record->state == IPP_JSTATE_ABORTED);
}

// The fate of a job listed neither cancelled nor aborted, `cutOff` when nothing more of its
// document could reach the scheduler before it was listed; nothing while it may still be receiving
// its document.
std::optional<DocumentFate> fateOf(const JobRecord& record, bool cutOff)
{
    switch (record.state) {
    case IPP_JSTATE_PROCESSING:
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_COMPLETED:
        // Whatever it holds now: a scheduler may drop a printed job's files.
        return DocumentFate::taken;
    case IPP_JSTATE_PENDING:
    case IPP_JSTATE_HELD:
        if (!record.holdsDocument || *record.holdsDocument) {
            if (record.incoming) {
                return std::nullopt;
            }
            return record.holdsDocument ? DocumentFate::taken : DocumentFate::unknown;
        }
        // Without any document, lost only where nothing else explains it: a job is held without
        // any document while it receives it, for that or for its queue's hold, and for no reason
        // once released from a hold meanwhile.
        if (cutOff || record.state == IPP_JSTATE_PENDING) {
            return DocumentFate::lost;
        }
        return std::nullopt;
    default:
        return DocumentFate::unknown;
    }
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

bool withdraw(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& queue, int job,
              bool documentWhole)
{
    const std::string uri = printerURI(address, queue);
    // A job that holds its whole document and is already being printed is left to print rather
    // than cut off part of the way through the roll.
    if (documentWhole) {
        const std::optional<JobRecord> record = jobRecord(deadline, address, uri, job).record;
        if (ended(record)) {
            return true;
        }
        if (!record || (record->state != IPP_JSTATE_PENDING && record->state != IPP_JSTATE_HELD)) {
            return false;
        }
    }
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
    return ended(jobRecord(deadline, address, uri, job).record);
}

bool withdrawByUUID(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& queue,
                    const std::string& uuid)
{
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
    return made.id && withdraw(deadline, address, queue, *made.id, false);
}

DocumentFate documentFate(SchedulerDeadline& deadline, const SchedulerAddress& address, const std::string& queue,
                          int job, const IPPExchange& document)
{
    // How often a job that may still be receiving its document, or a scheduler that gives no
    // answer, is asked again.
    constexpr std::chrono::milliseconds look{500};
    const std::string uri = printerURI(address, queue);
    for (;;) {
        // Looked at before the job: a scheduler answers, which resets the program's end, only once
        // the job holds the document, so a job listed without it after the connection ended never
        // gets it.
        const bool cutOff = document.cutOff();
        const JobReading reading = jobRecord(deadline, address, uri, job);
        deadline.throwIfStopped();
        if (!reading.record && !reading.unanswered) {
            return DocumentFate::unknown;
        }
        if (ended(reading.record)) {
            return DocumentFate::discarded;
        }
        if (reading.record) {
            if (const std::optional<DocumentFate> fate = fateOf(*reading.record, cutOff)) {
                return *fate;
            }
        }
        if (deadline.passed()) {
            return DocumentFate::unknown;
        }
        deadline.waitFor(look);
    }
}

} // namespace vaskel::JobWithdrawal
