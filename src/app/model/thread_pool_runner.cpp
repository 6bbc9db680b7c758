/*
 * Runs jobs on one of two thread pools and delivers each completion on the receiver's thread.
 * Start stores the completion under a fresh id, and after the work a queued call looks that id up
 * and runs the completion once.
 */
#include "app/model/thread_pool_runner.h"

#include <QThread>

#include <algorithm>

namespace vaskel {

ThreadPoolRunner::ThreadPoolRunner()
{
    // The utility pool keeps at least three threads even where fewer cores are reported, and runs
    // them at low priority.
    utility_.setMaxThreadCount(std::max(3, QThread::idealThreadCount()));
    utility_.setThreadPriority(QThread::LowPriority);
}

ThreadPoolRunner::~ThreadPoolRunner()
{
    waitForDone();
}

void ThreadPoolRunner::waitForDone()
{
    userInitiated_.waitForDone();
    utility_.waitForDone();
}

const QThreadPool& ThreadPoolRunner::pool(BackgroundPriority priority) const
{
    return priority == BackgroundPriority::utility ? utility_ : userInitiated_;
}

void ThreadPoolRunner::start(Job job)
{
    Q_ASSERT(QThread::currentThread() == receiver_.thread());
    const std::uint64_t id = nextJob_++;
    completions_.emplace(id, std::move(job.complete));
    auto& pool = job.priority == BackgroundPriority::utility ? utility_ : userInitiated_;
    // The receiver outlives every posted call: the destructor waits for the pools first, and the
    // receiver's destruction discards calls that were never delivered.
    pool.start([this, id, work = std::move(job.work)] {
        work();
        QMetaObject::invokeMethod(&receiver_, [this, id] { complete(id); }, Qt::QueuedConnection);
    });
}

void ThreadPoolRunner::complete(std::uint64_t job)
{
    const auto found = completions_.find(job);
    // An id with no entry is ignored.
    if (found == completions_.end()) {
        return;
    }
    // The entry is erased before the completion runs, so a completion that starts new jobs finds
    // its own entry already gone.
    const std::function<void()> completion = std::move(found->second);
    completions_.erase(found);
    completion();
}

} // namespace vaskel
