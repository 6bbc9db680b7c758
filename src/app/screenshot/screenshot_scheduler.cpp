/*
 * Starts a CUPS sandbox whose printer simulator reports two ink supplies, then adds the fixture
 * queue between two raw queues. One raw job makes the fixture queue take in the simulator's
 * levels, and a low-supply state reason is set on top. With `disabled` the queue is finally
 * stopped with a reason.
 */
#include "screenshot_scheduler.h"

namespace vaskel {

std::unique_ptr<testing::CupsSandbox> startScreenshotScheduler(ScreenshotSchedulerState state)
{
    // Parallel lists, one entry per supply: levels 62 and 9 against low levels of 10, so only the
    // second supply is under its low mark.
    constexpr const char* ink = "ATTR keyword marker-types ink-cartridge,ink-cartridge\n"
                                "ATTR name marker-names \"Photo Black\",\"Matte Black\"\n"
                                "ATTR name marker-colors \"#000000\",\"#1A1A1A\"\n"
                                "ATTR integer marker-levels 62,9\n"
                                "ATTR integer marker-low-levels 10,10\n"
                                "ATTR integer marker-high-levels 100,100\n";
    constexpr const char* canon = "Canon_iPF9400";
    std::unique_ptr<testing::CupsSandbox> scheduler = testing::CupsSandbox::startWithSimulator(ink);
    scheduler->addAcceptingRawQueue("Office_Plotter");
    scheduler->addFixtureQueue(canon);
    scheduler->addAcceptingRawQueue("Proof_Printer");
    // The first job brings the simulator's ink levels to the queue.
    scheduler->printRawJob(canon, "ink levels\n");
    scheduler->setQueueAttributes(canon, "ATTR keyword printer-state-reasons marker-supply-low-warning\n");
    if (state == ScreenshotSchedulerState::disabled) {
        // Runs last, so the stopped queue already carries its ink levels and state reason.
        scheduler->runTool("/usr/sbin/cupsdisable", {"-r", "Cutter open", canon});
    }
    return scheduler;
}

} // namespace vaskel
