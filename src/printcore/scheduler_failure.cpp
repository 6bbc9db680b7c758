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
    const bool recorded = libraryStatus > IPP_STATUS_OK_CONFLICTING;
    const QString library = QString::fromStdString(libraryText);
    if (recorded && !readsAsSuccess(libraryText)) {
        return library;
    }
    QString text;
    if (!connected) {
        text = localizedText("无法连接到打印系统。", "The print system could not be reached.");
    } else if (connectionError != 0) {
        text = localizedText("与打印系统的连接中断：%1。", "The connection to the print system broke: %1.")
                   .arg(QString::fromStdString(std::generic_category().message(connectionError)));
    } else if (httpStatus >= HTTP_STATUS_MULTIPLE_CHOICES) {
        text = localizedText("打印系统以 HTTP 状态 %1 作答，未接收任务。",
                             "The print system answered with HTTP status %1 and did not take the job.")
                   .arg(int(httpStatus));
    } else {
        text = localizedText("打印系统未确认任务就关闭了连接。",
                             "The print system closed the connection without confirming the job.");
    }
    if (recorded && !library.isEmpty()) {
        text += localizedText("（libcups：%1）", " (libcups: %1)").arg(library);
    }
    return text;
}

} // namespace vaskel
