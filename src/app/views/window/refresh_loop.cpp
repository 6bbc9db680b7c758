/*
 * Chains the loop's steps through their callbacks: start() runs the restoration, whose report runs
 * refresh(); each refresh's report calls wait(), which arms the single-shot timer, and its timeout
 * calls refresh() again.
 */
#include "app/views/window/refresh_loop.h"

#include <QPointer>

#include <memory>

namespace vaskel {

RefreshLoop::RefreshLoop(Step restorePreviews, Step refresh, std::chrono::milliseconds wait, QObject* parent)
    : QObject(parent), restorePreviews_(std::move(restorePreviews)), refresh_(std::move(refresh))
{
    // Single-shot, so the next wait begins only when a refresh reports back, not on a fixed clock.
    timer_.setSingleShot(true);
    timer_.setInterval(wait);
    connect(&timer_, &QTimer::timeout, this, &RefreshLoop::refresh);
}

void RefreshLoop::start()
{
    if (started_ || stopped_) {
        return;
    }
    started_ = true;
    runStep(restorePreviews_, &RefreshLoop::refresh);
}

void RefreshLoop::stop()
{
    stopped_ = true;
    timer_.stop();
}

void RefreshLoop::runStep(const Step& step, void (RefreshLoop::*next)())
{
    QPointer<RefreshLoop> self(this);
    // A step that reports twice must not start two waits.
    auto reported = std::make_shared<bool>(false);
    step([self, next, reported] {
        if (*reported || !self || self->stopped_) {
            return;
        }
        *reported = true;
        (self->*next)();
    });
}

void RefreshLoop::refresh()
{
    if (!stopped_) {
        runStep(refresh_, &RefreshLoop::wait);
    }
}

void RefreshLoop::wait()
{
    timer_.start();
}

} // namespace vaskel
