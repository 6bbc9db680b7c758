// Slow work (decoding, rendering, CUPS queries, fingerprints) never runs on the GUI thread. A model
// operation hands it to the BackgroundRunner as a work function over value copies; the work runs on
// a pool thread with the model's stop token, and what it returned or threw comes back to the GUI
// thread as an Outcome, where the operation's completion applies it to the model.
#pragma once

#include "base/operation_cancelled.h"
#include "printcore/error_text.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vaskel {

// User-initiated work is what the operator waits for (image loading, rendering, packing); utility
// work runs on its own low-priority pool (queue inspection, telemetry, fingerprints), so a hung
// CUPS query never holds up a render, and the reverse.
enum class BackgroundPriority { userInitiated, utility };

// What a work function gave: its value, or the exception it threw.
template <typename T>
class Outcome {
public:
    // Runs `work` and keeps its value or whatever it throws; never throws itself.
    template <typename Work>
    static Outcome capture(Work&& work) noexcept
    {
        Outcome outcome;
        try {
            outcome.value_.emplace(std::forward<Work>(work)());
        } catch (...) {
            outcome.error_ = std::current_exception();
        }
        return outcome;
    }

    bool succeeded() const { return value_.has_value(); }
    // The value of a success.
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    // The exception of a failure; null for a success.
    const std::exception_ptr& error() const { return error_; }

    // True when the work stopped on request (OperationCancelled): nothing to show the operator.
    bool cancelled() const
    {
        if (!error_) {
            return false;
        }
        try {
            std::rethrow_exception(error_);
        } catch (const OperationCancelled&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // The failure in the current message language (ErrorText::describe).
    QString errorDescription() const { return ErrorText::describe(error_); }

private:
    Outcome() = default;

    std::optional<T> value_;
    std::exception_ptr error_;
};

class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;

    // Runs `work(stop)` away from the GUI thread at `priority`, then `complete(Outcome<T>)` on the
    // GUI thread, T being the work's result type. Call on the GUI thread.
    // - Nothing `work` throws escapes it: the exception arrives in the Outcome.
    // - `work` must touch no model state: it gets value copies and the stop token, and passes the
    //   token on to every kit call that takes one.
    // - Once `stop` has been requested, `complete` is no longer called: a job started after the
    //   request does not run at all, and a result arriving after it is dropped. `complete` (which
    //   may own a BusyHold) is always destroyed on the GUI thread.
    // - `complete` must not throw.
    template <typename Work, typename Complete>
    void run(BackgroundPriority priority, std::stop_token stop, Work work, Complete complete);

    // Blocks until every work function started so far has returned; completions still due are
    // not applied by this call.
    virtual void waitForDone() = 0;

protected:
    struct Job {
        BackgroundPriority priority;
        // Runs the work and keeps its outcome; never throws.
        std::function<void()> work;
        // Applies the kept outcome unless a stop was requested; to be called once, on the GUI
        // thread, after `work` has returned.
        std::function<void()> complete;
    };

    // Runs job.work once, later job.complete once on the GUI thread, and destroys job.complete on
    // the GUI thread (also when it is never called).
    virtual void start(Job job) = 0;
};

template <typename Work, typename Complete>
void BackgroundRunner::run(BackgroundPriority priority, std::stop_token stop, Work work, Complete complete)
{
    using Result = std::invoke_result_t<Work&, std::stop_token>;
    if (stop.stop_requested()) {
        return;
    }
    // The work side and the GUI side share only the slot; the completion stays on the GUI side.
    struct Slot {
        Work work;
        std::optional<Outcome<Result>> outcome;
    };
    auto slot = std::make_shared<Slot>(Slot{std::move(work), std::nullopt});
    auto completion = std::make_shared<Complete>(std::move(complete));
    start(Job{
        .priority = priority,
        .work = [slot, stop] { slot->outcome.emplace(Outcome<Result>::capture([&] { return slot->work(stop); })); },
        .complete =
            [slot, completion, stop] {
                if (!stop.stop_requested()) {
                    (*completion)(std::move(*slot->outcome));
                }
            },
    });
}

} // namespace vaskel
