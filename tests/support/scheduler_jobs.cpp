/*
 * Asks a test CUPS scheduler over IPP about its jobs and lists the PDFs in the sandbox's jobs
 * folder. attributes() opens a fresh connection to the scheduler's port for each
 * Get-Job-Attributes request; finalState() polls it until a job ends, and text() formats one
 * attribute from it.
 */
#include "scheduler_jobs.h"

#include <chrono>
#include <thread>

namespace vaskel::testing {

namespace fs = std::filesystem;

SchedulerJobs::SchedulerJobs(const CupsSandbox& sandbox)
    : address_(sandbox.schedulerAddress()), jobs_(sandbox.folder() / "jobs")
{
}

std::unique_ptr<ipp_t, decltype(&ippDelete)> SchedulerJobs::attributes(int job) const
{
    // The port is whatever follows the last colon of the scheduler address, e.g. "localhost:8631"
    // gives 8631.
    const int port = std::stoi(address_.substr(address_.rfind(':') + 1));
    http_t* http = httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port, "/jobs/%d", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(http, request, "/"), &ippDelete);
    httpClose(http);
    return response;
}

int SchedulerJobs::finalState(int job) const
{
    // 600 attempts 100 ms apart come to about a minute.
    for (int attempt = 0; attempt < 600; ++attempt) {
        const auto response = attributes(job);
        const int state = ippGetInteger(ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM), 0);
        // Canceled, aborted and completed are the states at or above IPP_JSTATE_CANCELED; a state
        // read as 0 keeps the loop polling.
        if (state >= IPP_JSTATE_CANCELED) {
            return state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

std::string SchedulerJobs::text(int job, const char* name) const
{
    const auto response = attributes(job);
    ipp_attribute_t* attribute = ippFindAttribute(response.get(), name, IPP_TAG_ZERO);
    if (attribute == nullptr) {
        return "(none)";
    }
    char value[256];
    // A value longer than the buffer is cut short to fit it.
    ippAttributeString(attribute, value, sizeof value);
    return value;
}

std::set<fs::path> SchedulerJobs::receivedDocuments() const
{
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(jobs_)) {
        // Files with any other extension are left out.
        if (entry.path().extension() == ".pdf") {
            files.insert(entry.path());
        }
    }
    return files;
}

} // namespace vaskel::testing
