#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"

#include <system_error>

namespace vaskel {

SchedulerFailure SchedulerFailure::of(const IPPExchange& exchange)
{
    SchedulerFailure failure;
    failure.connected = exchange.stage != IPPExchange::Stage::unreached;
    failure.connectionError = exchange.systemError;
    failure.unreadable = exchange.unreadable;
    if (exchange.stage == IPPExchange::Stage::answered) {
        failure.httpStatus = exchange.httpStatus;
        failure.answerStatus = exchange.status();
        ipp_attribute_t* const message =
            exchange.answer ? ippFindAttribute(exchange.answer.get(), "status-message", IPP_TAG_TEXT) : nullptr;
        const char* const text = message != nullptr ? ippGetString(message, 0, nullptr) : nullptr;
        failure.answerText = text != nullptr ? text : "";
    }
    return failure;
}

QString SchedulerFailure::description() const
{
    if (httpStatus == HTTP_STATUS_OK) {
        if (!answerText.empty()) {
            return QString::fromStdString(answerText);
        }
        // Only a number within libcups' enumeration may be held as one of its statuses.
        if (answerStatus >= IPP_STATUS_OK && answerStatus <= IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED) {
            return QString::fromLatin1(ippErrorString(ipp_status_t(answerStatus)));
        }
        return QString::asprintf("0x%04x", unsigned(answerStatus));
    }
    if (httpStatus != 0) {
        return localizedText("打印系统以 HTTP 状态 %1 作答，未接收任务。",
                             "The print system answered with HTTP status %1 and did not take the job.")
            .arg(httpStatus);
    }
    if (!connected) {
        return localizedText("无法连接到打印系统。", "The print system could not be reached.");
    }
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

} // namespace vaskel
