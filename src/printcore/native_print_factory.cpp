#include "printcore/native_print_factory.h"

#include "base/machine_number.h"
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"
#include "printcore/printer_queue_name.h"
#include "printcore/scheduler_connection.h"
#include "printcore/scheduler_deadline.h"
#include "printcore/scheduler_failure.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace vaskel {

namespace {

using IPPMessage = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

std::string printerURI(const SchedulerAddress& address, const std::string& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, address.host.c_str(), address.port,
                     "/printers/%s", queue.c_str());
    return uri;
}

[[noreturn]] void schedulerFailure(http_t* connection, http_status_t status)
{
    throw VaskelError::invalid(SchedulerFailure::observe(connection, status).description());
}

[[noreturn]] void queueNotFound(const QString& queueName)
{
    throw VaskelError::invalid(localizedText("未找到指定的系统打印队列：%1。请刷新后重新选择。",
                                             "The specified system print queue was not found: %1. Refresh and "
                                             "select it again.")
                                   .arg(queueName));
}

[[noreturn]] void printerMatchLate(const QString& queueName, const SchedulerDeadline& deadline)
{
    throw VaskelError::invalid(localizedText("打印系统未在 %1 秒内应答，无法确认队列 %2，未打开打印。",
                                             "The print system did not answer within %1 s, so the queue %2 could not "
                                             "be confirmed. Printing was not opened.")
                                   .arg(deadline.limitInSeconds(), queueName));
}

[[noreturn]] void submissionLate(const SchedulerDeadline& deadline)
{
    throw VaskelError::invalid(localizedText("打印系统未在 %1 秒内应答，打印未发送。",
                                             "The print system did not answer within %1 s. The print was not sent.")
                                   .arg(deadline.limitInSeconds()));
}

[[noreturn]] void uploadStalled(const SchedulerDeadline& deadline)
{
    throw VaskelError::invalid(localizedText("打印系统在 %1 秒内未接收任何打印数据，打印未发送。",
                                             "The print system took none of the print's data for %1 s. The print was "
                                             "not sent.")
                                   .arg(deadline.limitInSeconds()));
}

// Throws OperationCancelled when `deadline` was stopped, and calls `late` when its time ran out.
template <typename Late>
void giveUpWhenEnded(const SchedulerDeadline& deadline, Late late)
{
    deadline.throwIfStopped();
    if (deadline.passed()) {
        late(deadline);
    }
}

// Cancels `job` on a connection of its own, within a deadline of its own that no stop ends.
void cancelJob(const SchedulerAddress& address, const std::string& queue, int job, std::chrono::milliseconds timeLimit)
{
    SchedulerDeadline deadline(timeLimit);
    if (const SchedulerConnection cancelling = deadline.connect(address)) {
        deadline.hold(cancelling.get());
        cupsCancelJob2(cancelling.get(), queue.c_str(), job, 0);
    }
}

class JobOptions {
public:
    JobOptions() = default;
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    // A later option replaces an earlier one of the same name.
    void add(const std::string& name, const std::string& value)
    {
        count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
    }

    void remove(const char* name) { count_ = cupsRemoveOption(name, count_, &options_); }

    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

} // namespace

NativePrinter NativePrintFactory::resolvePrinter(const QString& queueName, const std::string& schedulerAddress,
                                                 std::stop_token stop, std::chrono::milliseconds timeLimit)
{
    if (!PrinterQueueName::isValid(queueName)) {
        queueNotFound(queueName);
    }
    const std::string name = queueName.toStdString();
    const SchedulerAddress address = SchedulerAddress::parse(schedulerAddress);
    SchedulerDeadline deadline(timeLimit, std::move(stop));
    const auto late = [&queueName](const SchedulerDeadline& ended) { printerMatchLate(queueName, ended); };
    const SchedulerConnection connection = deadline.connect(address);
    giveUpWhenEnded(deadline, late);
    if (!connection) {
        queueNotFound(queueName);
    }
    deadline.hold(connection.get());
    const std::string uri = printerURI(address, name);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const requested[] = {"printer-name", "printer-type"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, requested);
    const IPPMessage response(cupsDoRequest(connection.get(), request, "/"), &ippDelete);
    giveUpWhenEnded(deadline, late);
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        queueNotFound(queueName);
    }
    ipp_attribute_t* const printerName = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
    const char* const reportedName = printerName != nullptr ? ippGetString(printerName, 0, nullptr) : nullptr;
    ipp_attribute_t* const printerType = ippFindAttribute(response.get(), "printer-type", IPP_TAG_ENUM);
    if (reportedName == nullptr || name != reportedName || printerType == nullptr
        || (ippGetInteger(printerType, 0) & CUPS_PRINTER_CLASS) != 0) {
        throw VaskelError::invalid(localizedText("无法准确对应所选打印机，未回退到其他打印机。",
                                                 "The selected printer could not be matched exactly. No other printer "
                                                 "was used as a fallback."));
    }
    return {queueName};
}

PreparedNativePrint NativePrintFactory::buildOperation(const FileURL& pdfURL, const QString& queueName,
                                                       const QString& title, std::optional<double> expectedWidthInches,
                                                       std::optional<double> expectedHeightInches,
                                                       const std::string& schedulerAddress, std::stop_token stop)
{
    NativePrintSource source = openDocument(pdfURL, expectedWidthInches, expectedHeightInches);
    NativePrinter printer = resolvePrinter(queueName, schedulerAddress, std::move(stop));
    const NativePrintSettings settings = makePrintInfo(source.geometry(), printer.name);
    verify(settings, source.geometry(), queueName);
    PreparedNativePrint prepared(std::move(source), std::move(printer), settings, title, schedulerAddress);
    verify(prepared.settings, prepared.geometry(), queueName);
    return prepared;
}

PreparedNativePrint::PreparedNativePrint(NativePrintSource source, NativePrinter printer, NativePrintSettings settings,
                                         QString title, std::string schedulerAddress)
    : settings(std::move(settings)), source_(std::move(source)), printer_(std::move(printer)), title_(std::move(title)),
      schedulerAddress_(std::move(schedulerAddress))
{
}

int PreparedNativePrint::submit(std::stop_token stop, std::chrono::milliseconds timeLimit) const
{
    NativePrintFactory::verify(settings, geometry(), printer_.name);
    throwIfCancelled(stop);
    JobOptions options;
    for (const auto& [name, value] : settings.jobOptions) {
        options.add(name, value);
    }
    // The page goes out as it is: unrotated, and as the job's one page.
    for (const char* name : {"orientation-requested", "landscape", "page-ranges", "page-set"}) {
        options.remove(name);
    }
    const Size& size = geometry().physicalSizePoints();
    // Without the page's own size and these, the filters fit the page to the queue's default paper.
    options.add("PageSize", "Custom." + plainNumberText(size.width) + "x" + plainNumberText(size.height));
    options.add("print-scaling", "none");
    options.add("fit-to-page", "false");
    options.add("number-up", "1");
    options.add("copies", "1");

    const SchedulerAddress address = SchedulerAddress::parse(schedulerAddress_);
    // Not abandoned at a stop until the scheduler has answered: only its answer names the job
    // that it may have made and that then has to be cancelled.
    SchedulerDeadline deadline(timeLimit);
    const SchedulerConnection connection = deadline.connect(address);
    giveUpWhenEnded(deadline, submissionLate);
    if (!connection) {
        schedulerFailure(nullptr, HTTP_STATUS_ERROR);
    }
    deadline.hold(connection.get());
    const std::string queue = printer_.name.toStdString();
    const std::string title = title_.toStdString();
    const std::string uri = printerURI(address, queue);
    const std::string resource = "/printers/" + queue;
    // Create-Job by hand: cupsCreateJob() takes a connection to any server but the client's
    // default one (CUPS_SERVER, client.conf) for a connection to the printer device itself, and
    // sends the job to the device's address instead of the queue's.
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    cupsEncodeOptions2(request, options.count(), options.options(), IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, options.count(), options.options(), IPP_TAG_JOB);
    const IPPMessage created(cupsDoRequest(connection.get(), request, resource.c_str()), &ippDelete);
    ipp_attribute_t* const jobId = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
    if (!created || cupsLastError() > IPP_STATUS_OK_CONFLICTING || jobId == nullptr) {
        giveUpWhenEnded(deadline, submissionLate);
        schedulerFailure(connection.get(), httpGetStatus(connection.get()));
    }
    const int job = ippGetInteger(jobId, 0);
    deadline.stopAt(std::move(stop));
    deadline.countTakingAsProgress();
    // Each step that waits on the scheduler gets the whole time limit.
    const auto waitFor = [&](auto step, auto late) {
        deadline.throwIfStopped();
        deadline.restart();
        deadline.hold(connection.get());
        auto result = step();
        giveUpWhenEnded(deadline, late);
        return result;
    };
    const auto answer = [&] {
        return waitFor([&] { return IPPMessage(cupsGetResponse(connection.get(), resource.c_str()), &ippDelete); },
                       submissionLate);
    };
    // An answer that comes before the whole document is the scheduler's refusal, still unread.
    const auto requireContinue = [&](http_status_t status) {
        if (status != HTTP_STATUS_CONTINUE) {
            if (status == HTTP_STATUS_OK) {
                answer();
            }
            schedulerFailure(connection.get(), status);
        }
    };
    try {
        requireContinue(waitFor(
            [&] { return cupsStartDocument(connection.get(), queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1); },
            submissionLate));
        source_.readBytes([&](std::span<const char> chunk) {
            // Pieces small enough that a scheduler taking them slowly still shows progress.
            constexpr std::size_t pieceSize = 65536;
            for (std::size_t done = 0; done < chunk.size(); done += pieceSize) {
                const std::span<const char> piece = chunk.subspan(done, std::min(pieceSize, chunk.size() - done));
                requireContinue(waitFor(
                    [&] { return cupsWriteRequestData(connection.get(), piece.data(), piece.size()); }, uploadStalled));
            }
        });
        // Not cupsFinishDocument(): when the connection breaks before the answer, it reports the
        // success of the request before.
        const IPPMessage taken = answer();
        if (!taken || ippGetStatusCode(taken.get()) > IPP_STATUS_OK_CONFLICTING) {
            schedulerFailure(connection.get(), httpGetStatus(connection.get()));
        }
    } catch (...) {
        // A fresh connection: the one the document was streaming on is in an unknown state.
        cancelJob(address, queue, job, timeLimit);
        throw;
    }
    return job;
}

} // namespace vaskel
