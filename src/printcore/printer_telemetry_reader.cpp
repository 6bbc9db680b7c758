/*
 * Runs ipptool with a verified read-only script for one queue and hands its standard output to the
 * parser. read builds the command, checks for cancellation, verifies the script and opens two
 * non-blocking pipes. It then starts the child and polls, while RunOutput drains both pipes and
 * keeps standard output up to a limit shared by both. Cancellation, too much output or the 8 s
 * deadline ends the loop, followed by SIGTERM, then SIGKILL, each with further draining. The
 * results are checked in a fixed order: cancellation, size, time, exit status, then parsing.
 */
#include "printcore/printer_telemetry_reader.h"

#include "base/child_process.h"
#include "base/file_bytes.h"
#include "base/operation_cancelled.h"
#include "localization/vaskel_language.h"
#include "printcore/printer_telemetry_command.h"
#include "printcore/printer_telemetry_error.h"
#include "printcore/printer_telemetry_parser.h"

#include <QStringDecoder>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vaskel {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One budget for standard output and standard error together.
constexpr std::int64_t maximumOutputBytes = 1'048'576;
// Far beyond any real script; a larger file is not even decoded.
constexpr std::uintmax_t maximumScriptFileBytes = 65'536;

// What one run has read so far.
class RunOutput {
public:
    // The descriptors are not owned; the pipes in read keep them open for as long as this object
    // is used.
    RunOutput(int standardOutput, int standardError) : standardOutput_(standardOutput), standardError_(standardError) {}

    // Whatever both pipes hold right now, up to 16 reads of 8 KiB each; standard error is only counted.
    void drainBoth()
    {
        drain(standardOutput_, true);
        drain(standardError_, false);
    }

    const QByteArray& report() const { return report_; }
    bool tooLarge() const { return tooLarge_; }

private:
    // Stops on end of file, on an error (including the empty non-blocking pipe), or after 16
    // reads, so one call cannot spin on a talkative child. Bytes from both pipes add to total_.
    // Once the total passes the limit, the current chunk and everything after it is only counted.
    // For example, with 1,048,000 bytes kept, the next 8,192-byte read brings the total to
    // 1,056,192, sets tooLarge_ and is discarded.
    void drain(int descriptor, bool keep)
    {
        for (int read = 0; read < 16; ++read) {
            const ssize_t count = ::read(descriptor, buffer_.data(), buffer_.size());
            if (count <= 0) {
                return;
            }
            total_ += count;
            if (total_ > maximumOutputBytes) {
                tooLarge_ = true;
            } else if (keep && !tooLarge_) {
                report_.append(buffer_.data(), qsizetype(count));
            }
        }
    }

    int standardOutput_;
    int standardError_;
    QByteArray report_;
    std::int64_t total_ = 0;
    bool tooLarge_ = false;
    std::array<char, 8192> buffer_{};
};

// Keeps draining while waiting, so the child is not stuck writing into a full pipe while it reacts
// to a signal. Returns early once the child has ended.
void drainWhileRunning(ChildProcess& child, RunOutput& output, Clock::duration limit)
{
    const Clock::time_point end = Clock::now() + limit;
    while (child.isRunning() && Clock::now() < end) {
        output.drainBoth();
        std::this_thread::sleep_for(10ms);
    }
}

// Throws unless `path` holds the verified read-only script now.
void verifyScript(const std::filesystem::path& path)
{
    // Built once and thrown from each of the three places where the file cannot be read as text.
    const PrinterTelemetryError unavailable = PrinterTelemetryError::unavailable(
        localizedText("系统只读查询脚本不可用。", "The system read-only query script is unavailable."));
    std::error_code error;
    // The size is taken before the file is read, so an oversized file is never loaded. Too large
    // counts as an unsafe script, not as an unavailable one.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        throw unavailable;
    }
    if (size > maximumScriptFileBytes) {
        throw PrinterTelemetryError::unsafeTestScript();
    }
    std::optional<QByteArray> bytes;
    try {
        bytes = readRegularFile(path);
    } catch (const std::filesystem::filesystem_error&) {
        throw unavailable;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // A read that yields nothing, or any invalid UTF-8, makes the script unavailable.
    const QString script = bytes ? decoder.decode(*bytes) : QString();
    if (!bytes || decoder.hasError()) {
        throw unavailable;
    }
    if (!PrinterTelemetryCommand::isReadOnlyTestScript(script)) {
        throw PrinterTelemetryError::unsafeTestScript();
    }
}

} // namespace

bool PrinterTelemetryReader::isValidQueueName(const QString& queueName)
{
    // The limit counts UTF-8 bytes, not characters. For example, 43 three-byte characters make 129
    // bytes and are rejected.
    const qsizetype bytes = queueName.toUtf8().size();
    if (bytes == 0 || bytes > 127 || queueName == u"." || queueName == u"..") {
        return false;
    }
    // toUcs4 makes a character outside the Basic Multilingual Plane count as one scalar, so it is
    // not judged as two surrogate halves.
    for (const char32_t scalar : queueName.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        // Relies on Qt's category order: the three mark categories are followed by the three
        // number categories, and the five letter categories are contiguous.
        const bool alphanumeric = (category >= QChar::Mark_NonSpacing && category <= QChar::Number_Other)
            || (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        if (!alphanumeric && scalar != U'.' && scalar != U'_' && scalar != U'-') {
            return false;
        }
    }
    return true;
}

PrinterTelemetrySnapshot PrinterTelemetryReader::read(const QString& queueName, std::stop_token stop) const
{
    const PrinterTelemetryCommand command(queueName, tools_);
    throwIfCancelled(stop);
    // The script is checked again on every call; no earlier result is reused.
    verifyScript(tools_.getPrinterAttributesTest);

    std::optional<ChildOutputPipe> standardOutput;
    std::optional<ChildOutputPipe> standardError;
    try {
        // Creating the pipes inside the try turns any failure into unavailable. Non-blocking read
        // ends let drain return at once when a pipe is empty.
        standardOutput.emplace();
        standardError.emplace();
        standardOutput->makeReadEndNonBlocking();
        standardError->makeReadEndNonBlocking();
    } catch (const std::system_error&) {
        throw PrinterTelemetryError::unavailable(
            localizedText("无法创建状态读取管道。", "Cannot create the status-reading pipe."));
    }
    std::optional<ChildProcess> child;
    try {
        child.emplace(ChildProcess::start(command.executablePath(), command.arguments(), tools_.toolEnvironment(),
                                          standardOutput->writeEnd(), standardError->writeEnd()));
    } catch (const std::system_error&) {
        throw PrinterTelemetryError::unavailable(localizedText("系统 ipptool 不可用。", "The system ipptool is unavailable."));
    }
    // The parent must close its write ends so that the read ends reach end of file once the child
    // exits.
    standardOutput->closeWriteEnd();
    standardError->closeWriteEnd();

    RunOutput output(standardOutput->readEnd(), standardError->readEnd());
    // One deadline, 8 s from the start of the run.
    const Clock::time_point deadline = Clock::now() + 8s;
    bool stoppedForTime = false;
    bool stopping = false;
    while (child->isRunning()) {
        output.drainBoth();
        // Each of the three conditions breaks out of the loop without waiting for the child to
        // finish.
        if (stop.stop_requested() || output.tooLarge() || Clock::now() >= deadline) {
            stopping = true;
            break;
        }
        std::this_thread::sleep_for(15ms);
    }
    if (stopping) {
        // The stop counts as a time-out only when neither cancellation nor oversize caused it, so
        // those two are reported as themselves.
        stoppedForTime = !stop.stop_requested() && !output.tooLarge();
        child->signal(SIGTERM);
    }
    // When the child exited on its own, both escalation steps are skipped.
    if (child->isRunning()) {
        drainWhileRunning(*child, output, 300ms);
        if (child->isRunning()) {
            child->signal(SIGKILL);
            drainWhileRunning(*child, output, 500ms);
        }
    }
    // The final drain picks up output written just before the child exited.
    output.drainBoth();

    throwIfCancelled(stop);
    if (output.tooLarge()) {
        throw PrinterTelemetryError::outputTooLarge();
    }
    // A child that is still running after SIGKILL is reported as a time-out.
    if (stoppedForTime || child->isRunning()) {
        throw PrinterTelemetryError::timedOut();
    }
    if (child->terminationStatus() != 0) {
        throw PrinterTelemetryError::queryFailed();
    }
    // The sample time is taken after the query ended, not when it started.
    return PrinterTelemetryParser::parse(output.report(), queueName, ReferenceDate::now());
}

} // namespace vaskel
