// The program's BackgroundRunner: two thread pools, and completions delivered through the event
// loop of the thread that made the runner (the GUI thread).
#pragma once

#include "app/model/background_runner.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <map>

namespace vaskel {

class ThreadPoolRunner final : public BackgroundRunner {
public:
    // The user-initiated pool has as many threads as the machine has cores; the utility pool at
    // least three, at low priority, so that a queue inspection stuck on its deadline cannot delay
    // the telemetry reading of a print.
    ThreadPoolRunner();
    // Waits for every started work function; completions still due are dropped.
    ~ThreadPoolRunner() override;

    void waitForDone() override;

    const QThreadPool& pool(BackgroundPriority priority) const;

private:
    void start(Job job) override;
    void complete(std::uint64_t job);

    // Lives on the GUI thread; finished work is posted to it.
    QObject receiver_;
    std::map<std::uint64_t, std::function<void()>> completions_;
    std::uint64_t nextJob_ = 0;
    QThreadPool userInitiated_;
    QThreadPool utility_;
};

} // namespace vaskel
