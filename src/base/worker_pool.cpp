#include "base/worker_pool.h"

#include <algorithm>

namespace vaskel {

WorkerPool::WorkerPool(unsigned threads)
{
    const unsigned count = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(count);
    for (unsigned index = 0; index < count; ++index) {
        threads_.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool()
{
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::enqueue(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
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
    for (std::future<void>& result : results) {
        result.get();
    }
}

} // namespace vaskel
