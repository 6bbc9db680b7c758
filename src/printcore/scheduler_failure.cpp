/*
 * Turns a failed IPP exchange into a SchedulerFailure and that into text for the operator in the
 * current language. of() always copies the connection facts, but takes the HTTP status, IPP status
 * and status-message only when the exchange got as far as an answer. description() uses the first
 * case that applies, in this order: HTTP 200, another HTTP status, no connection, an unreadable
 * answer, an error number. It adds whatToCheck() where the status alone leaves the cause open.
 */
#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"

#include <system_error>

namespace vaskel {

namespace {

// `text`, which does not end in white space, as a sentence: with a full stop where it ends without
// a mark that ends one.
QString sentence(const QString& text)
{
    static const QString endings = QStringLiteral(".!?\u3002\uff01\uff1f");
    // Only the last character is looked at: "Paper jam" gains a full stop, "Ready?" keeps its own
    // mark. The text must not be empty, which description() ensures before calling.
    return endings.contains(text.back()) ? text : text + QLatin1Char('.');
}

} // namespace

SchedulerFailure SchedulerFailure::of(const IPPExchange& exchange)
{
    SchedulerFailure failure;
    // Any stage past unreached means a connection was made, even if nothing came back on it.
    failure.connected = exchange.stage != IPPExchange::Stage::unreached;
    failure.connectionError = exchange.systemError;
    failure.unreadable = exchange.unreadable;
    if (exchange.stage == IPPExchange::Stage::answered) {
        failure.httpStatus = exchange.httpStatus;
        failure.answerStatus = exchange.status();
        // An answered exchange may still hold no answer; answerText then stays empty.
        ipp_attribute_t* const message =
            exchange.answer ? ippFindAttribute(exchange.answer.get(), "status-message", IPP_TAG_TEXT) : nullptr;
        const char* const text = message != nullptr ? ippGetString(message, 0, nullptr) : nullptr;
        failure.answerText = text != nullptr ? text : "";
    }
    return failure;
}

QString SchedulerFailure::description() const
{
    // An answer outranks the connection facts: once a status came, those are not reported.
    if (httpStatus == HTTP_STATUS_OK) {
        const QString text = QString::fromStdString(answerText).trimmed();
        if (!text.isEmpty()) {
            return localizedText("打印系统未接收任务：%1", "The print system did not take the job: %1").arg(sentence(text));
        }
        // Without a status-message the IPP status name must stand in, e.g.
        // "client-error-not-possible".
        return localizedText("打印系统以 IPP 状态 %1 作答，未接收任务。",
                             "The print system answered with IPP status %1 and did not take the job.")
                   .arg(statusName())
            + whatToCheck();
    }
    if (httpStatus != 0) {
        return localizedText("打印系统以 HTTP 状态 %1 作答，未接收任务。",
                             "The print system answered with HTTP status %1 and did not take the job.")
                   .arg(httpStatus)
            + whatToCheck();
    }
    if (!connected) {
        return localizedText("无法连接到打印系统，打印未发送。", "The print system could not be reached. The print was not sent.")
            + whatToCheck();
    }
    // No advice follows: whatToCheck() is empty without an HTTP status.
    if (unreadable) {
        return localizedText("打印系统的应答无法读取，打印未发送。",
                             "The print system's answer could not be read. The print was not sent.");
    }
    if (connectionError != 0) {
        return localizedText("由于与打印系统的连接中断，打印未发送（%1）。",
                             "The print was not sent because the connection to the print system broke (%1).")
            .arg(QString::fromStdString(std::generic_category().message(connectionError)));
    }
    return localizedText("由于与打印系统的连接中断，打印未发送。",
                         "The print was not sent because the connection to the print system broke.");
}

QString SchedulerFailure::statusName() const
{
    // Only a number within libcups' enumeration may be held as one of its statuses.
    if (answerStatus >= IPP_STATUS_OK && answerStatus <= IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED) {
        return QString::fromLatin1(ippErrorString(ipp_status_t(answerStatus)));
    }
    // A number outside the range, such as 4660, is shown as "0x1234".
    return QString::asprintf("0x%04x", unsigned(answerStatus));
}

QString SchedulerFailure::whatToCheck() const
{
    if (!connected) {
        return localizedText("请检查打印系统是否正在运行。", " Check that the print system is running.");
    }
    // The scheduler was reached but gave no HTTP status: there is nothing specific to advise.
    if (httpStatus == 0) {
        return {};
    }
    // The IPP status means something only when the HTTP exchange itself succeeded.
    const bool ippAnswer = httpStatus == HTTP_STATUS_OK;
    if (httpStatus == HTTP_STATUS_UPGRADE_REQUIRED) {
        return localizedText("打印系统要求加密连接，而本程序不建立加密连接：请检查打印系统的设置是否要求本机的连接加密。",
                             " The print system asks for an encrypted connection, which the program does not make: "
                             "check whether the print system's settings require encryption for this computer.");
    }
    if (httpStatus == HTTP_STATUS_FORBIDDEN
        || (ippAnswer
            && (answerStatus == IPP_STATUS_ERROR_FORBIDDEN || answerStatus == IPP_STATUS_ERROR_NOT_AUTHORIZED))) {
        return localizedText("打印系统的访问规则拒绝了此用户：请与打印系统的管理员核对这些规则。",
                             " The print system's access rules refuse this user: check them with the print system's "
                             "administrator.");
    }
    if (httpStatus == HTTP_STATUS_SERVICE_UNAVAILABLE
        || (ippAnswer && (answerStatus == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || answerStatus == IPP_STATUS_ERROR_BUSY))) {
        return localizedText("打印系统正忙：请稍后再试。", " The print system is busy: try again in a moment.");
    }
    return localizedText("打印系统的错误日志可能说明了原因。", " The print system's error log may say why.");
}

} // namespace vaskel
