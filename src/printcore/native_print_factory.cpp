#include "printcore/native_print_factory.h"

#include "base/machine_number.h"
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"
#include "printcore/ipp_exchange.h"
#include "printcore/job_withdrawal.h"
#include "printcore/printer_queue_name.h"
#include "printcore/scheduler_connection.h"
#include "printcore/scheduler_deadline.h"
#include "printcore/scheduler_failure.h"

#include <QUuid>

#include <cups/cups.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace vaskel {

namespace {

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

[[noreturn]] void printerMatchNeedsSignIn(const QString& queueName)
{
    throw VaskelError::invalid(localizedText("打印系统要求登录，本程序无法提供，因此无法确认队列 %1，未打开打印。",
                                             "The print system asks for a sign-in that the program cannot give, so "
                                             "the queue %1 could not be confirmed. Printing was not opened.")
                                   .arg(queueName));
}

// Why the printer match failed when the scheduler gave no answer naming the queue or its
// absence: its status, with what to check where that alone does not say, or what became of the
// request.
[[noreturn]] void printerMatchFailed(const QString& queueName, const IPPExchange& matched)
{
    const SchedulerFailure failure = SchedulerFailure::of(matched);
    QString what;
    if (failure.httpStatus == HTTP_STATUS_OK) {
        what = localizedText("打印系统以 IPP 状态 %1 作答，因此无法确认队列 %2，未打开打印。",
                             "The print system answered with IPP status %1, so the queue %2 could not be confirmed. "
                             "Printing was not opened.")
                   .arg(failure.statusName(), queueName);
    } else if (failure.httpStatus != 0) {
        what = localizedText("打印系统以 HTTP 状态 %1 作答，因此无法确认队列 %2，未打开打印。",
                             "The print system answered with HTTP status %1, so the queue %2 could not be confirmed. "
                             "Printing was not opened.")
                   .arg(QString::number(failure.httpStatus), queueName);
    } else if (!failure.connected) {
        what = localizedText("无法连接到打印系统，因此无法确认队列 %1，未打开打印。",
                             "The print system could not be reached, so the queue %1 could not be confirmed. Printing "
                             "was not opened.")
                   .arg(queueName);
    } else if (failure.unreadable) {
        what = localizedText("打印系统的应答无法读取，因此无法确认队列 %1，未打开打印。",
                             "The print system's answer could not be read, so the queue %1 could not be confirmed. "
                             "Printing was not opened.")
                   .arg(queueName);
    } else {
        what = localizedText("与打印系统的连接中断，因此无法确认队列 %1，未打开打印。",
                             "The connection to the print system broke, so the queue %1 could not be confirmed. "
                             "Printing was not opened.")
                   .arg(queueName);
    }
    throw VaskelError::invalid(what + failure.whatToCheck());
}

// How a step's wait on the scheduler ended, for the words that say so once the program has asked
// the scheduler what became of the step.
struct WaitEnding {
    // Whether the wait passed its limit, and that limit in seconds as the operator reads it.
    bool late = false;
    QString limit;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();

    // The limit, for words that name it: only when the wait passed it, and unless what the
    // program asked the scheduler since kept the operator waiting noticeably longer than it.
    std::optional<QString> namedLimit() const
    {
        constexpr std::chrono::seconds unnoticed{1};
        if (!late || std::chrono::steady_clock::now() - at > unnoticed) {
            return std::nullopt;
        }
        return limit;
    }
};

// An answer read whole was given in time, even when the deadline passed while it was decoded.
bool lateFor(const IPPExchange& exchange, const SchedulerDeadline& deadline)
{
    return exchange.stage != IPPExchange::Stage::answered && deadline.passed();
}

WaitEnding endingOf(const IPPExchange& exchange, const SchedulerDeadline& deadline)
{
    return {lateFor(exchange, deadline), deadline.limitInSeconds()};
}

QString submissionLate(const std::optional<QString>& limit)
{
    if (!limit) {
        return localizedText("打印系统未应答，打印未发送。", "The print system did not answer. The print was not sent.");
    }
    return localizedText("打印系统未在 %1 秒内应答，打印未发送。",
                         "The print system did not answer within %1 s. The print was not sent.")
        .arg(*limit);
}

QString uploadStalled(const std::optional<QString>& limit)
{
    // Over a local connection the program sees the scheduler's taking only in large steps, so a
    // scheduler that takes a little at a time may have taken some unseen.
    if (!limit) {
        return localizedText("打印系统没有显示出接收打印数据的迹象，打印未发送。",
                             "The print system showed no sign of taking the print's data. The print was not sent.");
    }
    return localizedText("打印系统在 %1 秒内没有显示出接收打印数据的迹象，打印未发送。",
                         "For %1 s the print system showed no sign of taking the print's data. The print was not "
                         "sent.")
        .arg(*limit);
}

// An answer of success that says nothing of what the request was for.
QString unreadableAnswer()
{
    SchedulerFailure failure;
    failure.unreadable = true;
    return failure.description();
}

QString submissionNeedsSignIn(const QString& queueName)
{
    return localizedText("打印系统要求为队列 %1 登录，本程序无法提供，打印未发送。",
                         "The print system asks for a sign-in for the queue %1 that the program cannot give. The print "
                         "was not sent.")
        .arg(queueName);
}

QString emptyJobLeft(const QString& queueName)
{
    return localizedText("队列 %1 中可能留有一个空任务。", " An empty job may be left in the queue %1.").arg(queueName);
}

QString unfinishedJobLeft(const QString& queueName)
{
    return localizedText("队列 %1 中可能留有此次打印的未完成任务。",
                         " An unfinished job of this print may be left in the queue %1.")
        .arg(queueName);
}

QString unconfirmed(const QString& queueName, const std::optional<QString>& limit)
{
    if (limit) {
        return localizedText("打印系统未在 %1 秒内确认此次打印，它可能正在打印：再次发送前请先查看队列 %2。",
                             "The print system did not confirm the print within %1 s. It may be printing: look at "
                             "the queue %2 before sending it again.")
            .arg(*limit, queueName);
    }
    return localizedText("打印系统未确认此次打印，它可能正在打印：再次发送前请先查看队列 %1。",
                         "The print system did not confirm the print. It may be printing: look at the queue %1 before "
                         "sending it again.")
        .arg(queueName);
}

// Why a step of a submission failed: a sign-in, the limit of the step's wait when it passed (in
// the words of `lateText`), or the failure of the exchange.
QString submissionFailure(const IPPExchange& exchange, const WaitEnding& ending, const QString& queueName,
                          QString (*lateText)(const std::optional<QString>&))
{
    if (exchange.wantsSignIn()) {
        return submissionNeedsSignIn(queueName);
    }
    if (ending.late) {
        return lateText(ending.namedLimit());
    }
    return SchedulerFailure::of(exchange).description();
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
    const IPPMessage request = ippRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerURI(address, name));
    static const char* const requested[] = {"printer-name", "printer-type"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, requested);
    const IPPExchange matched = IPPExchange::perform(deadline, address, "/", *request);
    deadline.throwIfStopped();
    if (matched.wantsSignIn()) {
        printerMatchNeedsSignIn(queueName);
    }
    if (lateFor(matched, deadline)) {
        printerMatchLate(queueName, deadline);
    }
    if (matched.stage == IPPExchange::Stage::answered && matched.httpStatus == HTTP_STATUS_OK
        && matched.status() == IPP_STATUS_ERROR_NOT_FOUND) {
        queueNotFound(queueName);
    }
    if (!matched.succeeded()) {
        printerMatchFailed(queueName, matched);
    }
    ipp_attribute_t* const printerName = ippFindAttribute(matched.answer.get(), "printer-name", IPP_TAG_NAME);
    const char* const reportedName = printerName != nullptr ? ippGetString(printerName, 0, nullptr) : nullptr;
    ipp_attribute_t* const printerType = ippFindAttribute(matched.answer.get(), "printer-type", IPP_TAG_ENUM);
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

SubmittedPrint PreparedNativePrint::submit(std::stop_token stop, std::chrono::milliseconds timeLimit) const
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
    const std::string queue = printer_.name.toStdString();
    const std::string title = title_.toStdString();
    const std::string uri = printerURI(address, queue);
    const std::string resource = "/printers/" + queue;
    const std::string uuid = "urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();

    const IPPMessage create = ippRequest(IPP_OP_CREATE_JOB, uri);
    ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    cupsEncodeOptions2(create.get(), options.count(), options.options(), IPP_TAG_OPERATION);
    cupsEncodeOptions2(create.get(), options.count(), options.options(), IPP_TAG_JOB);
    ippAddString(create.get(), IPP_TAG_JOB, IPP_TAG_URI, "job-uuid", nullptr, uuid.c_str());
    IPPExchange created;
    WaitEnding creation;
    {
        // Not abandoned at a stop: only the scheduler's answer names the job that it may have made
        // and that then has to be withdrawn.
        SchedulerDeadline creating(timeLimit);
        created = IPPExchange::perform(creating, address, resource, *create);
        creation = endingOf(created, creating);
    }
    ipp_attribute_t* const jobId =
        created.succeeded() ? ippFindAttribute(created.answer.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    if (jobId == nullptr) {
        const bool madeNone = created.stage != IPPExchange::Stage::unanswered && !created.succeeded();
        SchedulerDeadline withdrawing(timeLimit);
        const bool left = !madeNone && !JobWithdrawal::withdrawByUUID(withdrawing, address, queue, uuid);
        const QString failure = created.succeeded()
            ? unreadableAnswer()
            : submissionFailure(created, creation, printer_.name, submissionLate);
        throw VaskelError::invalid(left ? failure + emptyJobLeft(printer_.name) : failure);
    }
    const int job = ippGetInteger(jobId, 0);

    // The document's own limit, however long the creation's answer took to come and be read.
    SchedulerDeadline sending(timeLimit, stop);
    const IPPMessage send = ippRequest(IPP_OP_SEND_DOCUMENT, uri);
    ippAddInteger(send.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title.c_str());
    ippAddString(send.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
    ippAddBoolean(send.get(), IPP_TAG_OPERATION, "last-document", 1);
    const HTTPExchange::Document document{std::uint64_t(source_.size()),
                                          [this](const HTTPExchange::BodySink& sink) { source_.readBytes(sink); }};
    const auto withdrawn = [&](bool documentWhole) {
        SchedulerDeadline withdrawing(timeLimit);
        return JobWithdrawal::withdraw(withdrawing, address, queue, job, documentWhole);
    };
    IPPExchange taken;
    try {
        taken = IPPExchange::perform(sending, address, resource, *send, &document);
    } catch (const VaskelError& unreadable) {
        if (!withdrawn(false)) {
            throw VaskelError::invalid(unreadable.message() + unfinishedJobLeft(printer_.name));
        }
        throw;
    }
    if (taken.succeeded() && taken.requestWhole) {
        return {job, std::nullopt};
    }
    const WaitEnding ending = endingOf(taken, sending);
    // The scheduler discards only a request cut short of its length: once the whole document went
    // out, its record of the job tells whether it holds the print, which a late answer never
    // costs. Asking reads the record only, and ends at once at a stop.
    if (taken.stage == IPPExchange::Stage::unanswered) {
        SchedulerDeadline asking(timeLimit, stop);
        switch (JobWithdrawal::documentFate(asking, address, queue, job, taken)) {
        case JobWithdrawal::DocumentFate::taken:
            return {job, std::nullopt};
        case JobWithdrawal::DocumentFate::discarded:
            throw VaskelError::invalid(submissionFailure(taken, ending, printer_.name, submissionLate));
        case JobWithdrawal::DocumentFate::lost: {
            // A job that can never print is withdrawn within what is left of the same limit.
            SchedulerDeadline withdrawing(asking.remaining());
            const bool left = !JobWithdrawal::withdraw(withdrawing, address, queue, job, false);
            const QString failure = submissionFailure(taken, ending, printer_.name, submissionLate);
            throw VaskelError::invalid(left ? failure + emptyJobLeft(printer_.name) : failure);
        }
        case JobWithdrawal::DocumentFate::unknown:
            break;
        }
        return {job, unconfirmed(printer_.name, ending.namedLimit())};
    }
    const bool documentWhole = taken.requestWhole;
    if (sending.stopped()) {
        withdrawn(documentWhole);
        throw OperationCancelled();
    }
    const bool left = !withdrawn(documentWhole);
    // An answer of success before the whole document went out says nothing of the document.
    const QString failure = taken.succeeded()
        ? unreadableAnswer()
        : submissionFailure(taken, ending, printer_.name,
                            taken.stage == IPPExchange::Stage::partlySent ? uploadStalled : submissionLate);
    if (!left) {
        throw VaskelError::invalid(failure);
    }
    const bool noDocument =
        taken.stage == IPPExchange::Stage::unreached || taken.stage == IPPExchange::Stage::unsent;
    throw VaskelError::invalid(failure + (noDocument ? emptyJobLeft(printer_.name) : unfinishedJobLeft(printer_.name)));
}

} // namespace vaskel
