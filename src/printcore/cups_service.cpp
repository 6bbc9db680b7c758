/*
 * Runs the read-only inspection commands as child processes and builds the per-queue snapshots
 * from their output. run starts one command with a nonblocking pipe for both output streams.
 * supervise then polls the command every 20 ms while OutputCollector drains the pipe up to the
 * byte limit, and turns the end, a timeout or a stop into an InspectionResult. discover calls run
 * for the queue list, devices and jobs, then for each queue's options, and hands the texts to
 * CUPSParsers. Anything that could not be read becomes diagnostic lines in each snapshot.
 */
#include "printcore/cups_service.h"

#include "base/child_process.h"
#include "base/operation_cancelled.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_inspection_error.h"
#include "printcore/cups_parsers.h"
#include "printcore/cups_text.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vaskel {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Keeps at most `limit` bytes of what the child writes and reads on past the limit, so the child
// never blocks on a full pipe.
class OutputCollector {
public:
    OutputCollector(int descriptor, std::int64_t limit) : descriptor_(descriptor), limit_(limit) {}

    // Up to 32 reads of up to 8 KiB, ending early at end of file or when nothing is there.
    void readPass()
    {
        // Bounding a pass at 32 reads (256 KiB) returns control to the caller's deadline and stop
        // checks even while the child writes without pause.
        for (int read = 0; read < 32; ++read) {
            // The read end is nonblocking, so an empty pipe gives -1 at once instead of waiting; 0
            // means every write end is closed.
            const ssize_t count = ::read(descriptor_, buffer_.data(), buffer_.size());
            if (count <= 0) {
                return;
            }
            // Example with limit 1,024: holding 1,000 bytes and reading 100 gives room 24, so 24
            // bytes are kept and truncated_ is set. Once room is 0 or less, reads are discarded,
            // which still drains the pipe.
            const std::int64_t room = limit_ - std::int64_t(bytes_.size());
            if (room >= 1) {
                bytes_.append(buffer_.data(), qsizetype(std::min<std::int64_t>(count, room)));
            }
            truncated_ = truncated_ || room < count;
        }
    }

    const QByteArray& bytes() const { return bytes_; }
    bool truncated() const { return truncated_; }

private:
    int descriptor_;
    std::int64_t limit_;
    QByteArray bytes_;
    bool truncated_ = false;
    std::array<char, 8192> buffer_{};
};

// Waits up to `limit` for the child to end, reading its output meanwhile.
void waitForEnd(ChildProcess& child, OutputCollector& output, Clock::duration limit)
{
    const Clock::time_point end = Clock::now() + limit;
    // Reading while waiting keeps the pipe drained, so the child is not held up writing its last
    // output while it handles the signal.
    while (child.isRunning() && Clock::now() < end) {
        output.readPass();
        std::this_thread::sleep_for(10ms);
    }
}

// The child has been started; runs it to its end or stops it.
InspectionResult supervise(ChildProcess& child, OutputCollector& output, Clock::duration timeout,
                           const std::stop_token& stop)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    bool timedOut = false;
    // A child already gone skips the loop, and its result is not timed out.
    if (child.isRunning()) {
        do {
            output.readPass();
            // A stop and the deadline both set timedOut, so a cancelled run looks timed out.
            // discover checks for cancellation first.
            if (stop.stop_requested() || Clock::now() >= deadline) {
                timedOut = true;
                break;
            }
            std::this_thread::sleep_for(20ms);
        } while (child.isRunning());
    }
    if (timedOut) {
        child.signal(SIGTERM);
        waitForEnd(child, output, 350ms);
        if (child.isRunning()) {
            child.signal(SIGKILL);
            waitForEnd(child, output, 500ms);
        }
    }
    // One more pass collects what the child wrote between the last pass and its exit.
    output.readPass();
    const std::optional<int> status = child.isRunning() ? std::nullopt : child.terminationStatus();
    // QString::fromUtf8 turns invalid bytes, including a sequence cut by truncation, into U+FFFD.
    return {QString::fromUtf8(output.bytes()), status, timedOut, output.truncated()};
}

// Without a queue lpstat says "No destinations added." (status 1) or prints nothing (status 0);
// any other output that lists no queue is a failed reading.
bool listsNoQueues(const InspectionResult& printers)
{
    // Partial output may have lost the queue lines, so it never counts as an empty list.
    if (printers.timedOut || printers.outputTruncated) {
        return false;
    }
    // Lowercasing matches the phrase in any letter case, whatever the exit status.
    if (printers.output.toLower().contains(u"no destinations added")) {
        return true;
    }
    // Otherwise only status 0 with nothing but white space counts; a silent exit with status 1 is
    // a failed reading.
    return printers.exitStatus == 0 && trimmedWhiteSpace(printers.output).isEmpty();
}

} // namespace

// !(timeout > 0.2) is also true for NaN, which becomes 0.2. Examples: 0.1 gives 0.2, 45 gives 30,
// and 5 stays 5; an output limit of 500 gives 1,024.
CUPSService::CUPSService(double timeout, std::int64_t outputLimit, ToolLocations tools)
    : timeout_(!(timeout > 0.2) ? 0.2 : timeout > 30 ? 30 : timeout),
      outputLimit_(outputLimit <= 1024 ? 1024 : outputLimit >= 1'048'576 ? 1'048'576 : outputLimit),
      tools_(std::move(tools))
{
}

InspectionResult CUPSService::run(const InspectionCommand& command, std::stop_token stop) const
{
    std::optional<ChildOutputPipe> pipe;
    try {
        pipe.emplace();
        pipe->makeReadEndNonBlocking();
    } catch (const std::system_error&) {
        // Failures before the child exists are returned, not thrown: the error text is the output,
        // with no exit status and neither timeout nor truncation.
        return {localizedText("无法创建非阻塞读取管道。", "Cannot create a nonblocking read pipe."), std::nullopt, false, false};
    }
    std::optional<ChildProcess> child;
    try {
        // Output and errors share one write end, so their lines arrive interleaved in one text.
        child.emplace(ChildProcess::start(command.executablePath(tools_), command.arguments(), tools_.toolEnvironment(),
                                          pipe->writeEnd(), pipe->writeEnd()));
    } catch (const std::system_error& error) {
        return {QString::fromLocal8Bit(error.what()), std::nullopt, false, false};
    }
    // The parent closes its copy of the write end; otherwise reads would never see end of file,
    // even after the child ends.
    pipe->closeWriteEnd();
    OutputCollector output(pipe->readEnd(), outputLimit_);
    // The double count of seconds becomes a steady-clock duration; for example, 2.5 becomes 2,500
    // ms worth of ticks.
    return supervise(*child, output, std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout_)),
                     stop);
}

std::vector<PrinterSnapshot> CUPSService::discover(std::stop_token stop) const
{
    // Cancellation is checked around every run, so a stop becomes OperationCancelled before a
    // stopped run's output is parsed or reported as a timeout.
    throwIfCancelled(stop);
    const InspectionResult printers = run(InspectionCommand::printers(), stop);
    throwIfCancelled(stop);
    const std::vector<CUPSParsers::PrinterStatus> statuses = CUPSParsers::printerStatuses(printers.output);
    // With no status lines, an empty system must be told apart from a failed reading.
    if (statuses.empty()) {
        if (listsNoQueues(printers)) {
            return {};
        }
        if (printers.timedOut) {
            throw CUPSInspectionError::inspectionFailed(
                localizedText("本机 CUPS 未在 %1 秒内列出打印机。", "Local CUPS did not list its printers within %1 s.")
                    .arg(QString::number(timeout_)));
        }
        throw CUPSInspectionError::inspectionFailed(
            printers.diagnostic(localizedText("本机 CUPS 未列出打印机", "Local CUPS did not list its printers")));
    }
    // Devices and jobs are read even when the status run was incomplete; each run's own
    // completeness decides its use below.
    const InspectionResult devices = run(InspectionCommand::devices(), stop);
    throwIfCancelled(stop);
    const InspectionResult jobs = run(InspectionCommand::jobs(), stop);
    throwIfCancelled(stop);

    // URIs are parsed even from an incomplete run; the diagnostic below records that it was
    // incomplete.
    const QHash<QString, QString> deviceURIs = CUPSParsers::deviceURIs(devices.output);
    // The time is taken once, after the listings, so every snapshot carries the same time.
    const ReferenceDate capturedAt = ReferenceDate::now();
    const bool printersComplete = printers.isComplete();
    const bool devicesComplete = devices.isComplete();
    const bool jobsComplete = jobs.isComplete();

    std::vector<PrinterSnapshot> snapshots;
    for (const auto& [name, summary] : statuses) {
        throwIfCancelled(stop);
        const InspectionResult options = run(InspectionCommand::options(name), stop);
        throwIfCancelled(stop);
        std::vector<DriverOption> driverOptions;
        // An incomplete options run is not parsed, so a cut listing yields no partial options.
        if (options.isComplete()) {
            driverOptions = CUPSParsers::driverOptions(options.output);
        }

        QStringList diagnostic;
        if (!printersComplete) {
            diagnostic << printers.diagnostic(localizedText("队列状态读取不完整", "Queue status is incomplete"));
        }
        if (!devicesComplete) {
            diagnostic << devices.diagnostic(localizedText("设备地址读取失败", "Cannot read the device address"));
        }
        if (!deviceURIs.contains(name)) {
            diagnostic << localizedText("此队列未返回设备地址。", "This queue did not return a device address.");
        }
        if (!jobsComplete) {
            diagnostic << jobs.diagnostic(localizedText("系统任务列表读取失败", "Cannot read the system job list"));
        }
        if (!options.isComplete()) {
            diagnostic << options.diagnostic(localizedText("驱动选项读取失败", "Cannot read driver options"));
        } else if (driverOptions.empty()) {
            diagnostic << localizedText("驱动未返回可解析选项；不能据此判断介质或裁切能力。",
                                        "The driver returned no readable options. This does not establish media or cutting "
                                        "capabilities.");
        } else if (diagnostic.isEmpty()) {
            diagnostic << localizedText("已只读检查本机 CUPS。设备可达性、硬件错误与裁切行为仍需在打印机面板确认。",
                                        "Local CUPS was inspected read-only. Confirm device connectivity, hardware errors "
                                        "and cutting behavior on the printer panel.");
        }

        // Each queue's jobs are filtered out of the one shared listing; an incomplete listing
        // gives no jobs rather than a partial list.
        snapshots.push_back({name, summary, deviceURIs.value(name), std::move(driverOptions),
                             jobsComplete ? CUPSParsers::jobs(jobs.output, name) : std::vector<SystemPrintJob>{},
                             capturedAt, diagnostic.join(u'\n')});
    }
    return snapshots;
}

} // namespace vaskel
