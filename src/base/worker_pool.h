// A fixed set of worker threads that run submitted tasks in submission order, for work that splits
// into independent pieces (bands of an image, artworks of a roll). Results and exceptions come back
// through std::future, so a failure on a worker reaches the thread that waits for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace vaskel {

class WorkerPool {
public:
    // Starts `threads` workers; 0 starts one per processor the system reports (at least one).
    explicit WorkerPool(unsigned threads = 0);
    // Tasks not yet started are dropped (their futures report std::future_error broken_promise);
    // tasks running are waited for.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned size() const { return unsigned(threads_.size()); }

    // Queues `task` and returns the future of its result.
    template <typename Task>
    auto submit(Task task) -> std::future<std::invoke_result_t<Task&>>
    {
        using Result = std::invoke_result_t<Task&>;
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        enqueue([packaged] { (*packaged)(); });
        return result;
    }

    // Runs `body(index)` for every index below `count` on the workers and returns when all have
    // run; the exception of the lowest failing index is rethrown after all have ended.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& body);

private:
    // What the workers share. It lives on the heap, freed once they have ended, so that the memory
    // of a pool made on the stack holds no lock when the stack is used again (race checkers track
    // locks by address).
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        bool stopping = false;
    };

    void enqueue(std::function<void()> task);
    static void work(Shared& shared);

    std::unique_ptr<Shared> shared_ = std::make_unique<Shared>();
    std::vector<std::thread> threads_;
};

} // namespace vaskel
