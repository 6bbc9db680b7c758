/*
 * InlineRunner runs a job's work and then its completion, both inside start(). ManualRunner queues
 * jobs; runNext runs the oldest work and queues its completion, and completeNext or completeAt
 * later call it.
 */
#include "test_runners.h"

#include <stdexcept>

namespace vaskel::testing {

void InlineRunner::start(Job job)
{
    job.work();
    job.complete();
}

std::vector<BackgroundPriority> ManualRunner::waitingPriorities() const
{
    std::vector<BackgroundPriority> priorities;
    for (const Job& job : jobs_) {
        priorities.push_back(job.priority);
    }
    return priorities;
}

void ManualRunner::runNext()
{
    if (jobs_.empty()) {
        throw std::logic_error("ManualRunner::runNext: no job is waiting");
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    job.work();
    completions_.push_back(std::move(job.complete));
}

void ManualRunner::completeNext()
{
    completeAt(0);
}

void ManualRunner::completeAt(std::size_t index)
{
    if (index >= completions_.size()) {
        throw std::logic_error("ManualRunner::completeAt: no such completion is waiting");
    }
    // The completion is removed before it is called, so if it queues more work or completions, it
    // sees the queues without itself.
    const std::function<void()> completion = std::move(completions_[index]);
    completions_.erase(completions_.begin() + std::ptrdiff_t(index));
    completion();
}

void ManualRunner::finishAll()
{
    // Drains all waiting work, then calls one completion, and repeats, because a completion may
    // start new jobs.
    while (!jobs_.empty() || !completions_.empty()) {
        while (!jobs_.empty()) {
            runNext();
        }
        if (!completions_.empty()) {
            completeNext();
        }
    }
}

} // namespace vaskel::testing
