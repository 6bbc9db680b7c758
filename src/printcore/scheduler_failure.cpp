#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"

#include <system_error>

namespace vaskel {
namespace {

bool readsAsSuccess(const std::string& text)
{
    return text.empty() || text == "Success" || text == std::generic_category().message(0)
        || text.starts_with("successful-ok");
}

} // namespace

SchedulerFailure SchedulerFailure::observe(http_t* connection, http_status_t status)
{
    const char* const text = cupsLastErrorString();
    return {cupsLastError(), text != nullptr ? text : "", connection != nullptr,
            connection != nullptr ? httpError(connection) : 0, status};
}

QString SchedulerFailure::description() const
{
    const bool recorded = libraryStatus > IPP_STATUS_OK_CONFLICTING && !readsAsSuccess(libraryText);
    const QString library = recorded ? QString::fromStdString(libraryText) : QString();
    const bool answered = connected && (httpStatus == HTTP_STATUS_OK || httpStatus >= HTTP_STATUS_MULTIPLE_CHOICES);
    if (answered && recorded) {
        return library;
    }
    if (answered && httpStatus != HTTP_STATUS_OK) {
        return localizedText("打印系统以 HTTP 状态 %1 作答，未接收任务。",
                             "The print system answered with HTTP status %1 and did not take the job.")
            .arg(int(httpStatus));
    }
    QString text;
    QString reason;
    if (!connected) {
        text = localizedText("无法连接到打印系统。", "The print system could not be reached.");
    } else if (connectionError != 0) {
        reason = QString::fromStdString(std::generic_category().message(connectionError));
        text = localizedText("由于与打印系统的连接中断，打印未发送（%1）。",
                             "The print was not sent because the connection to the print system broke (%1).")
                   .arg(reason);
    } else {
        text = localizedText("由于与打印系统的连接中断，打印未发送。",
                             "The print was not sent because the connection to the print system broke.");
    }
    if (recorded && library != reason) {
        text += localizedText("（libcups：%1）", " (libcups: %1)").arg(library);
    }
    return text;
}

} // namespace vaskel
