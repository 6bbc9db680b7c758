// The private print scheduler a screenshot can start against: the tests' CUPS sandbox with three
// queues, the iPF9400 one (auto-selected) on the printer simulator with the fixture PPD, two
// tanks of ink (one running low) and a low-ink state reason, and two raw ones. With `disabled`
// the iPF9400 queue is stopped with the reason "Cutter open", so the window shows it not ready.
#pragma once

#include "cups_sandbox.h"

#include <memory>

namespace vaskel {

enum class ScreenshotSchedulerState { ready, disabled };

// Started from the main thread; stopped when dropped. Throws std::runtime_error with the reason
// when the scheduler cannot be started.
std::unique_ptr<testing::CupsSandbox> startScreenshotScheduler(ScreenshotSchedulerState state);

} // namespace vaskel
