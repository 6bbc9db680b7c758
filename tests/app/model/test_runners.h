// Background runners for tests: the inline runner finishes every job inside run(); with the manual
// runner the test decides when each work runs and when each completion arrives, to show stale
// results, stops and overlapping jobs one step at a time.
#pragma once

#include "app/model/background_runner.h"

#include <deque>
#include <functional>
#include <vector>

namespace vaskel::testing {

class InlineRunner final : public BackgroundRunner {
public:
    void waitForDone() override {}

private:
    void start(Job job) override;
};

class ManualRunner final : public BackgroundRunner {
public:
    std::size_t waitingJobs() const { return jobs_.size(); }
    std::size_t waitingCompletions() const { return completions_.size(); }
    // The priorities of the jobs whose work has not run, oldest first.
    std::vector<BackgroundPriority> waitingPriorities() const;

    // Runs the oldest waiting work here and now; its completion then waits for completeNext().
    void runNext();
    // Calls the oldest waiting completion (which drops it when the stop was requested).
    void completeNext();
    // Calls the waiting completion at `index`, 0 being the oldest: results that arrive out of order.
    void completeAt(std::size_t index);
    // Runs every work and calls every completion, oldest first, until nothing waits (completions
    // may start new jobs).
    void finishAll();

    // Works run only when the test says so, so there is nothing to wait for.
    void waitForDone() override {}

private:
    void start(Job job) override { jobs_.push_back(std::move(job)); }

    std::deque<Job> jobs_;
    std::deque<std::function<void()>> completions_;
};

} // namespace vaskel::testing
