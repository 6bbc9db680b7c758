#include "printcore/native_print_factory.h"

#include "base/machine_number.h"
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"
#include "printcore/printer_queue_name.h"
#include "printcore/scheduler_connection.h"
#include "printcore/scheduler_failure.h"

#include <cups/cups.h>

#include <memory>
#include <utility>

namespace vaskel {

namespace {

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

NativePrinter NativePrintFactory::resolvePrinter(const QString& queueName, const std::string& schedulerAddress)
{
    if (!PrinterQueueName::isValid(queueName)) {
        queueNotFound(queueName);
    }
    const std::string name = queueName.toStdString();
    const SchedulerAddress address = SchedulerAddress::parse(schedulerAddress);
    const SchedulerConnection connection = connectToScheduler(address);
    if (!connection) {
        queueNotFound(queueName);
    }
    const std::string uri = printerURI(address, name);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const requested[] = {"printer-name", "printer-type"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, requested);
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(connection.get(), request, "/"),
                                                                &ippDelete);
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
                                                       const std::string& schedulerAddress)
{
    NativePrintSource source = openDocument(pdfURL, expectedWidthInches, expectedHeightInches);
    NativePrinter printer = resolvePrinter(queueName, schedulerAddress);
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

int PreparedNativePrint::submit(std::stop_token stop) const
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
    const SchedulerConnection connection = connectToScheduler(address);
    if (!connection) {
        schedulerFailure(nullptr, HTTP_STATUS_ERROR);
    }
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
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> created(
        cupsDoRequest(connection.get(), request, resource.c_str()), &ippDelete);
    ipp_attribute_t* const jobId = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
    if (!created || cupsLastError() > IPP_STATUS_OK_CONFLICTING || jobId == nullptr) {
        schedulerFailure(connection.get(), httpGetStatus(connection.get()));
    }
    const int job = ippGetInteger(jobId, 0);
    // An answer that comes before the whole document is the scheduler's refusal, still unread.
    const auto requireContinue = [&](http_status_t status) {
        if (status != HTTP_STATUS_CONTINUE) {
            if (status == HTTP_STATUS_OK) {
                ippDelete(cupsGetResponse(connection.get(), resource.c_str()));
            }
            schedulerFailure(connection.get(), status);
        }
    };
    try {
        throwIfCancelled(stop);
        requireContinue(cupsStartDocument(connection.get(), queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1));
        source_.readBytes([&](std::span<const char> chunk) {
            throwIfCancelled(stop);
            requireContinue(cupsWriteRequestData(connection.get(), chunk.data(), chunk.size()));
        });
        // Not cupsFinishDocument(): when the connection breaks before the answer, it reports the
        // success of the request before.
        const std::unique_ptr<ipp_t, decltype(&ippDelete)> answer(cupsGetResponse(connection.get(), resource.c_str()),
                                                                  &ippDelete);
        if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_CONFLICTING) {
            schedulerFailure(connection.get(), httpGetStatus(connection.get()));
        }
    } catch (...) {
        // A fresh connection: the one the document was streaming on is in an unknown state.
        if (const SchedulerConnection cancelling = connectToScheduler(address)) {
            cupsCancelJob2(cancelling.get(), queue.c_str(), job, 0);
        }
        throw;
    }
    return job;
}

} // namespace vaskel
