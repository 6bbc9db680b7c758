// The window's background task: restore the artwork previews once, then refresh the printer state,
// wait, refresh again, and so on until the window closes. A refresh never overlaps the loop's own
// previous one: the wait starts only when a refresh has finished, and the first refresh only when
// the restoration has.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vaskel {

class RefreshLoop : public QObject {
public:
    // A step starts its (possibly asynchronous) work and calls `finished` once on the GUI thread
    // when it is done; calling it after the loop stopped or was destroyed does nothing.
    using Finished = std::function<void()>;
    using Step = std::function<void(Finished finished)>;

    static constexpr std::chrono::milliseconds defaultWait{30'000};

    RefreshLoop(Step restorePreviews, Step refresh, std::chrono::milliseconds wait, QObject* parent = nullptr);

    // Starts the loop with the restoration; later calls do nothing.
    void start();
    // Ends the loop at once: a running wait is cut short and a step still running is not followed
    // by another. The loop does not start again.
    void stop();

    bool started() const { return started_; }
    bool stopped() const { return stopped_; }
    // True while the loop waits between two refreshes: no step of it is running.
    bool waiting() const { return timer_.isActive(); }

private:
    void runStep(const Step& step, void (RefreshLoop::*next)());
    void refresh();
    void wait();

    Step restorePreviews_;
    Step refresh_;
    QTimer timer_;
    bool started_ = false;
    bool stopped_ = false;
};

} // namespace vaskel
