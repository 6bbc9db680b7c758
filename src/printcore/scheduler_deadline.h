// How long the program waits on the print scheduler: every request it makes, and everything it
// reads or writes for one, ends by one deadline, held from outside the code that waits, so that
// neither a scheduler that keeps sending, however slowly, nor a library that waits on its own
// terms can stretch it. The deadline also ends at the request of whoever started the wait (a
// window that closes), so that an abandoned request keeps nothing alive.
#pragma once

#include "printcore/scheduler_connection.h"

#include <QString>

#include <chrono>
#include <memory>
#include <stop_token>

namespace vaskel {

// How long the program waits on the scheduler for one request, its answer included (the printer
// match, a driver file, a job's creation, the answer to its document, its cancellation), and
// for any progress while a document goes out.
inline constexpr std::chrono::milliseconds schedulerTimeLimit = std::chrono::seconds(30);

class SchedulerDeadline {
public:
    // Ends `timeLimit` from now, or at once when the time limit is 0 or less, or when `stop` is
    // requested, whichever comes first; the first of them is the reason it ended for good.
    explicit SchedulerDeadline(std::chrono::milliseconds timeLimit, std::stop_token stop = {});
    ~SchedulerDeadline();
    SchedulerDeadline(const SchedulerDeadline&) = delete;
    SchedulerDeadline& operator=(const SchedulerDeadline&) = delete;

    // A connection to `address` (see connectToScheduler) made within the time that is left;
    // nothing when it cannot be made by then, or when the deadline has ended first.
    SchedulerConnection connect(const SchedulerAddress& address) const;

    // Holds every wait on `socket` to the deadline, from now until the deadline goes or holds
    // another socket: once it ends, the socket is shut down (at once when it has ended already),
    // so that every read and write on it returns, whatever the scheduler sends.
    void hold(int socket);

    // Moves the end to the time limit from now, unless the deadline has ended: the limit then
    // bounds each stretch of waiting on its own, for steps that show progress.
    void restart();

    // From now on, whenever the scheduler is seen to have taken some of the bytes sent on the held
    // socket (the socket's queue of bytes it has not taken shrinks, looked at every tenth of a
    // second), the deadline restarts: a document's upload, and the wait for its answer while its
    // last bytes still wait in the connection's buffers, end by a pause in the scheduler's
    // taking, never by the document's length, and never sooner than the time limit after the
    // last progress seen.
    void countTakingAsProgress();

    // Waits for `pause`, or until the deadline ends when that comes sooner: for a request to be
    // made again a while later within the same deadline.
    void waitFor(std::chrono::milliseconds pause);

    // Whether the deadline ended because the stop was requested first.
    bool stopped() const;
    // Whether the deadline ended because the time ran out first.
    bool passed() const;
    // Throws OperationCancelled when stopped().
    void throwIfStopped() const;
    // The time left before the end; zero once the deadline has ended.
    std::chrono::milliseconds remaining() const;

    // The time limit in seconds as the operator reads it: "30", "2", "0.5".
    QString limitInSeconds() const;

private:
    class Watch;

    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<Watch> watch_;
};

} // namespace vaskel
