// What a test scheduler did with the jobs sent to it: a job's attributes as the scheduler keeps
// them, its final state, and the documents the printer simulator received.
#pragma once

#include "cups_sandbox.h"

#include <cups/cups.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace vaskel::testing {

class SchedulerJobs {
public:
    explicit SchedulerJobs(const CupsSandbox& sandbox);

    // Get-Job-Attributes of `job`.
    std::unique_ptr<ipp_t, decltype(&ippDelete)> attributes(int job) const;
    // Waits up to a minute for the job to end; its final job-state (0 when it did not end).
    int finalState(int job) const;
    // The attribute `name` of `job` as ippAttributeString writes it; "(none)" when the job has
    // none.
    std::string text(int job, const char* name) const;

    // The documents the simulator kept, its PDFs (beside each it keeps its print command's
    // output).
    std::set<std::filesystem::path> receivedDocuments() const;

private:
    std::string address_;
    std::filesystem::path jobs_;
};

} // namespace vaskel::testing
