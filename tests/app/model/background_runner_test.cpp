/*
 * Tests the background runners and the model's background work. A real pool runs work off the GUI
 * thread, each completion runs on the GUI thread, and a thrown error becomes the outcome's
 * description instead of escaping. A requested stop keeps both further work and pending
 * completions from running. ManualRunner lets a test step the queued works and, separately, the
 * queued completions; InlineRunner finishes inside run. The model tests check that stopping, or
 * quitting the application's event loop, leaves every completion unapplied.
 */
#include "app/model/background_runner.h"

#include "app/model/thread_pool_runner.h"
#include "app/model/vaskel_model.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::InlineRunner;
using testing::ManualRunner;
using testing::TestServices;

// True when called on the thread that owns the application object, which these tests treat as the
// GUI thread.
bool onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What a completion saw: the value or the description of the failure, and where it ran.
struct Seen {
    QString text;
    bool onGuiThread;

    // Defaulted equality lets a whole vector of completions be checked with one EXPECT_EQ.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Only for numeric T, since QString::number formats the value; onGuiThread is sampled here, so it
// records where the completion callback itself ran.
template <typename T>
Seen seen(const Outcome<T>& outcome)
{
    return {outcome.succeeded() ? QString::number(outcome.value()) : outcome.errorDescription(), onGuiThread()};
}

TEST(BackgroundRunner, ManualRunnerRunsAndCompletesWhenTheTestSays)
{
    // English is forced because the expected descriptions are English text.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    ManualRunner runner;
    std::stop_source stop;
    std::vector<Seen> completions;
    const auto record = [&](const Outcome<int>& outcome) { completions.push_back(seen(outcome)); };
    // Three jobs: one succeeds, one throws the program's own error, one throws a filesystem_error;
    // waitingPriorities shows them queued in submission order with their priorities.
    runner.run(BackgroundPriority::userInitiated, stop.get_token(), [](std::stop_token) { return 7; }, record);
    runner.run(BackgroundPriority::utility, stop.get_token(),
               [](std::stop_token) -> int { throw VaskelError::invalid("Duplicate artwork IDs."); }, record);
    runner.run(BackgroundPriority::utility, stop.get_token(),
               [](std::stop_token) -> int {
                   throw fs::filesystem_error("Cannot open", "/qa/queue.json", std::make_error_code(std::errc::is_a_directory));
               },
               record);
    EXPECT_EQ(runner.waitingPriorities(), (std::vector{BackgroundPriority::userInitiated, BackgroundPriority::utility,
                                                        BackgroundPriority::utility}));

    // Each runNext runs one work, but its completion is only queued, so nothing is recorded until
    // finishAll delivers all three.
    runner.runNext();
    runner.runNext();
    runner.runNext();
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(runner.waitingCompletions(), 3U);
    runner.finishAll();

    // The expectation embeds the standard library's message for is_a_directory, so it holds
    // whatever that wording is; a filesystem_error is described with its path in curly quotes.
    const QString isADirectory = QString::fromStdString(std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_EQ(completions, (std::vector<Seen>{
                               {"7", true},
                               {"Duplicate artwork IDs.", true},
                               {"The file operation on “/qa/queue.json” failed: " + isADirectory + ".", true},
                           }));
}

TEST(BackgroundRunner, NothingRunsOrCompletesOnceTheStopIsRequested)
{
    ManualRunner runner;
    std::stop_source stop;
    int works = 0;
    std::vector<bool> completions;
    const auto work = [&](std::stop_token token) {
        ++works;
        throwIfCancelled(token);
        return 1;
    };
    // Records only whether each delivered outcome was a cancellation; none is expected, because
    // nothing is delivered after the stop.
    const auto complete = [&](const Outcome<int>& outcome) { completions.push_back(outcome.cancelled()); };

    runner.run(BackgroundPriority::userInitiated, stop.get_token(), work, complete);
    runner.run(BackgroundPriority::userInitiated, stop.get_token(), work, complete);
    // The first work runs before the stop; the second still runs after it (works reaches 2) but
    // throws from throwIfCancelled.
    runner.runNext();
    stop.request_stop();
    runner.runNext();
    // A job submitted after the stop is not left waiting, so waitingJobs is 0 and works stays at
    // 2.
    runner.run(BackgroundPriority::userInitiated, stop.get_token(), work, complete);
    EXPECT_EQ(runner.waitingJobs(), 0U);
    // Even the first job's completion, produced before the stop, is dropped: completions stays
    // empty.
    runner.finishAll();

    EXPECT_EQ(works, 2);
    EXPECT_TRUE(completions.empty());

    // Outcome::capture turns the throw from throwIfCancelled into a cancelled outcome, while an
    // ordinary value is not cancelled.
    std::stop_source other;
    other.request_stop();
    const auto cancelled = Outcome<int>::capture([&] { return work(other.get_token()); });
    EXPECT_TRUE(cancelled.cancelled());
    EXPECT_FALSE(Outcome<int>::capture([] { return 1; }).cancelled());
}

// InlineRunner has no queue: the completion is set before run returns, on the calling thread,
// which here is the GUI thread.
TEST(BackgroundRunner, InlineRunnerCompletesBeforeRunReturns)
{
    InlineRunner runner;
    std::stop_source stop;
    std::optional<Seen> completion;
    runner.run(BackgroundPriority::utility, stop.get_token(), [](std::stop_token) { return 3; },
               [&](const Outcome<int>& outcome) { completion = seen(outcome); });
    EXPECT_EQ(completion, (Seen{"3", true}));
}

TEST(ThreadPoolRunner, UtilityPoolRunsAtLowPriorityWithAtLeastThreeThreads)
{
    // The utility pool has at least three threads at low priority; the user-initiated pool is
    // sized to the machine's ideal thread count.
    const ThreadPoolRunner runner;
    EXPECT_GE(runner.pool(BackgroundPriority::utility).maxThreadCount(), 3);
    EXPECT_EQ(runner.pool(BackgroundPriority::utility).threadPriority(), QThread::LowPriority);
    EXPECT_EQ(runner.pool(BackgroundPriority::userInitiated).maxThreadCount(), QThread::idealThreadCount());
}

TEST(ThreadPoolRunner, WorkRunsOnAPoolThreadAndNoExceptionEscapesIt)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    ThreadPoolRunner runner;
    std::stop_source stop;
    // Atomic because it is written from a pool thread while the test thread reads it.
    std::atomic<int> workOnGuiThread = 0;
    std::vector<Seen> completions;
    const auto record = [&](const Outcome<int>& outcome) { completions.push_back(seen(outcome)); };
    runner.run(BackgroundPriority::userInitiated, stop.get_token(), [&](std::stop_token) {
        workOnGuiThread += onGuiThread();
        return 5;
    }, record);
    // Throwing a plain int shows that an exception of unknown type is caught and reported with the
    // generic description.
    runner.run(BackgroundPriority::utility, stop.get_token(), [](std::stop_token) -> int { throw 42; }, record);
    runner.run(BackgroundPriority::utility, stop.get_token(),
               [](std::stop_token) -> int { throw VaskelError::invalid("Cannot parse the ICC profile."); }, record);

    // Completions arrive through the GUI event loop, which qWaitFor spins for up to 60 seconds;
    // the assertion ends the test if they never all come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions.size() == 3; }, 60'000));
    EXPECT_EQ(workOnGuiThread, 0);
    // Pool threads may finish in any order, so completions are sorted by text before comparing.
    std::sort(completions.begin(), completions.end(), [](const Seen& a, const Seen& b) { return a.text < b.text; });
    EXPECT_EQ(completions, (std::vector<Seen>{
                               {"5", true},
                               {"An unexpected error occurred.", true},
                               {"Cannot parse the ICC profile.", true},
                           }));
}

// A work function that waits until its stop is requested, as a blocking kit call does.
int waitForStop(std::stop_token stop, std::atomic<bool>& started, std::atomic<bool>& ended)
{
    // The mutex and condition are local and the predicate is always false, so only a stop request
    // on the token can end the wait.
    std::mutex mutex;
    std::condition_variable_any condition;
    std::unique_lock lock(mutex);
    started = true;
    condition.wait(lock, stop, [] { return false; });
    // ended is set only once the stop woke the wait; throwIfCancelled then turns that wake-up into
    // a cancellation rather than a result.
    ended = true;
    throwIfCancelled(stop);
    return 1;
}

TEST(VaskelModelBackgroundWork, StopEndsWaitingJobsDropsTheirResultsAndReleasesTheirOwners)
{
    QTemporaryDir folder;
    auto model = std::make_unique<VaskelModel>(TestServices(folder.path().toStdString(), std::make_unique<ThreadPoolRunner>()).bundle);
    std::atomic<bool> started = false;
    std::atomic<bool> ended = false;
    std::atomic<bool> quickDone = false;
    int applied = 0;
    // The first completion captures the model's busy hold, and busy() is expected to be true while
    // the job is pending.
    model->runInBackground(BackgroundPriority::utility,
                           [&](std::stop_token stop) { return waitForStop(stop, started, ended); },
                           [&, hold = model->holdBusy()](const Outcome<int>&) { ++applied; });
    model->runInBackground(BackgroundPriority::userInitiated, [&](std::stop_token) {
        quickDone = true;
        return 2;
    }, [&](const Outcome<int>&) { ++applied; });
    // Both works run; the quick one has finished, but its completion waits in the event queue.
    while (!started || !quickDone) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(model->busy());

    // Stopping must wake the blocked work through its token; processEvents gives the quick job's
    // queued completion a chance to run, which it must not take, before the model is destroyed.
    model->stopBackgroundWork();
    QCoreApplication::processEvents();
    model.reset();

    // ended shows the blocked work returned after the stop; applied 0 shows neither completion
    // ran.
    EXPECT_TRUE(ended);
    EXPECT_EQ(applied, 0);
}

TEST(VaskelModelBackgroundWork, QuittingTheApplicationStopsTheModelsWork)
{
    QTemporaryDir folder;
    auto runner = std::make_unique<ManualRunner>();
    ManualRunner& manual = *runner;
    VaskelModel model(TestServices(folder.path().toStdString(), std::move(runner)).bundle);
    bool applied = false;
    model.runInBackground(BackgroundPriority::userInitiated, [](std::stop_token) { return 1; },
                          [&](const Outcome<int>&) { applied = true; });

    // quit is queued so that exec returns at once; quitting is expected to stop the model's
    // background work.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // Running whatever is left after the quit still applies nothing.
    manual.finishAll();
    EXPECT_FALSE(applied);
}

} // namespace
} // namespace vaskel
