#include "printcore/scheduler_deadline.h"

#include "base/file_descriptor.h"
#include "base/operation_cancelled.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vaskel {

class SchedulerDeadline::Watch {
public:
    enum class Ending { none, stopped, passed };

    // How often the scheduler's taking of bytes is looked at while it counts as progress.
    static constexpr std::chrono::milliseconds takingLook{100};

    explicit Watch(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit), end_(Clock::now() + timeLimit)
    {
        settle();
        timer_ = std::jthread([this](const std::stop_token& letGo) {
            std::unique_lock lock(mutex_);
            while (settle() == Ending::none) {
                // The end only ever moves later: waking at an earlier one just waits again.
                const bool counting = countTaking_;
                const Clock::time_point wake = counting ? std::min(end_, Clock::now() + takingLook) : end_;
                changed_.wait_until(lock, letGo, wake,
                                    [&] { return ending_ != Ending::none || countTaking_ != counting; });
                if (letGo.stop_requested()) {
                    return;
                }
            }
        });
    }

    void stopAt(std::stop_token stop)
    {
        onStop_.emplace(std::move(stop), [this] {
            const std::lock_guard lock(mutex_);
            end(Ending::stopped);
            changed_.notify_all();
        });
    }

    Ending ending()
    {
        const std::lock_guard lock(mutex_);
        return settle();
    }

    std::chrono::milliseconds remaining()
    {
        const std::lock_guard lock(mutex_);
        if (settle() != Ending::none) {
            return std::chrono::milliseconds(0);
        }
        return std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now());
    }

    void waitFor(std::chrono::milliseconds pause)
    {
        std::unique_lock lock(mutex_);
        const Clock::time_point until = std::min(end_, Clock::now() + pause);
        changed_.wait_until(lock, until, [this] { return settle() != Ending::none; });
    }

    void restart()
    {
        const std::lock_guard lock(mutex_);
        if (settle() == Ending::none) {
            end_ = Clock::now() + timeLimit_;
        }
    }

    void countTakingAsProgress()
    {
        const std::lock_guard lock(mutex_);
        countTaking_ = true;
        untaken_ = untakenBytes();
        changed_.notify_all();
    }

    void hold(int socket)
    {
        const std::lock_guard lock(mutex_);
        // A socket of its own: its owner may close its descriptor, whose number may then name
        // another file, while the watch still holds the socket.
        socket_.reset(fcntl(socket, F_DUPFD_CLOEXEC, 0));
        untaken_ = untakenBytes();
        if (settle() != Ending::none) {
            shutDown();
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    // Restarts for the progress the scheduler made since the last look, when that counts; ends
    // the watch for time once its end has come. Returns the ending, whatever it is now. Called
    // with the mutex held.
    Ending settle()
    {
        if (ending_ != Ending::none) {
            return ending_;
        }
        const Clock::time_point now = Clock::now();
        if (countTaking_) {
            const int untaken = untakenBytes();
            if (untaken < untaken_) {
                end_ = std::max(end_, now + timeLimit_);
            }
            untaken_ = untaken;
        }
        if (now >= end_) {
            end(Ending::passed);
        }
        return ending_;
    }

    // The bytes sent on the held socket that the scheduler has not taken yet; 0 without one.
    int untakenBytes() const
    {
        int untaken = 0;
        return socket_.isOpen() && ioctl(socket_.get(), SIOCOUTQ, &untaken) == 0 ? untaken : 0;
    }

    // Called with the mutex held.
    void end(Ending why)
    {
        if (ending_ == Ending::none) {
            ending_ = why;
        }
        shutDown();
    }

    void shutDown() const
    {
        if (socket_.isOpen()) {
            shutdown(socket_.get(), SHUT_RDWR);
        }
    }

    const std::chrono::milliseconds timeLimit_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    Clock::time_point end_;
    Ending ending_ = Ending::none;
    FileDescriptor socket_;
    bool countTaking_ = false;
    int untaken_ = 0;
    // Go first: the callback and the timer touch everything above.
    std::jthread timer_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

SchedulerDeadline::SchedulerDeadline(std::chrono::milliseconds timeLimit, std::stop_token stop)
    : timeLimit_(timeLimit), watch_(std::make_unique<Watch>(timeLimit))
{
    watch_->stopAt(std::move(stop));
}

SchedulerDeadline::~SchedulerDeadline() = default;

SchedulerConnection SchedulerDeadline::connect(const SchedulerAddress& address) const
{
    const std::chrono::milliseconds left = remaining();
    if (left <= std::chrono::milliseconds(0)) {
        return SchedulerConnection(nullptr, &httpClose);
    }
    return connectToScheduler(address, left);
}

void SchedulerDeadline::hold(int socket)
{
    watch_->hold(socket);
}

void SchedulerDeadline::restart()
{
    watch_->restart();
}

void SchedulerDeadline::waitFor(std::chrono::milliseconds pause)
{
    watch_->waitFor(pause);
}

void SchedulerDeadline::countTakingAsProgress()
{
    watch_->countTakingAsProgress();
}

bool SchedulerDeadline::stopped() const
{
    return watch_->ending() == Watch::Ending::stopped;
}

bool SchedulerDeadline::passed() const
{
    return watch_->ending() == Watch::Ending::passed;
}

void SchedulerDeadline::throwIfStopped() const
{
    if (stopped()) {
        throw OperationCancelled();
    }
}

std::chrono::milliseconds SchedulerDeadline::remaining() const
{
    return watch_->remaining();
}

QString SchedulerDeadline::limitInSeconds() const
{
    return QString::number(double(timeLimit_.count()) / 1000);
}

} // namespace vaskel
