/*
 * Runs tasks on a fixed set of threads that take them in order from one queue held in the
 * heap-allocated Shared state, guarded by its mutex and signalled by its condition variable. The
 * destructor sets stopping and empties the queue under the lock, then joins every thread; the
 * removed tasks are destroyed only after the joins, which breaks their promises.
 */
#include "base/worker_pool.h"

#include <algorithm>

namespace vaskel {

WorkerPool::WorkerPool(unsigned threads)
{
    // hardware_concurrency() may report 0, hence the floor of one thread.
    const unsigned count = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(count);
    for (unsigned index = 0; index < count; ++index) {
        threads_.emplace_back([shared = shared_.get()] { work(*shared); });
    }
}

WorkerPool::~WorkerPool()
{
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        dropped.swap(shared_->queue);
    }
    shared_->wake.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::enqueue(std::function<void()> task)
{
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(task));
    }
    shared_->wake.notify_one();
}

void WorkerPool::work(Shared& shared)
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(shared.mutex);
            shared.wake.wait(lock, [&shared] { return shared.stopping || !shared.queue.empty(); });
            // Stopping is checked before the queue, so no task starts once the destructor has
            // begun.
            if (shared.stopping) {
                return;
            }
            task = std::move(shared.queue.front());
            shared.queue.pop_front();
        }
        task();
    }
}

void WorkerPool::forEach(std::size_t count, const std::function<void(std::size_t)>& body)
{
    std::vector<std::future<void>> results;
    results.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        results.push_back(submit([&body, index] { body(index); }));
    }
    // Every task borrows `body`, so all must have ended before a failure leaves this frame.
    for (std::future<void>& result : results) {
        result.wait();
    }
    // Calling get() in index order rethrows the exception of the lowest failing index.
    for (std::future<void>& result : results) {
        result.get();
    }
}

} // namespace vaskel
