/*
 * Turns each failure case into an operator message in the language current at the time of the
 * call, and hands it to the standard exception interface as UTF-8. what() rebuilds the text on
 * every call into a mutable member, so each call replaces the buffer that the previous pointer
 * referred to.
 */
#include "printcore/printer_telemetry_error.h"

#include "localization/vaskel_language.h"

namespace vaskel {

QString PrinterTelemetryError::errorDescription() const
{
    switch (case_) {
    case Case::unavailable:
        return localizedText("无法读取本机 CUPS 状态：", "Cannot read local CUPS status: ") + detail_;
    case Case::invalidQueueName:
        return localizedText("无效的本机打印队列名称。", "Invalid local print queue name.");
    case Case::invalidResponse:
        return localizedText("CUPS 未返回有效的只读状态数据。", "CUPS did not return valid read-only status data.");
    case Case::queryFailed:
        return localizedText("本机 CUPS 状态查询失败；设备状态未知。",
                             "The local CUPS status query failed. Device status is unknown.");
    case Case::unsafeTestScript:
        return localizedText("系统状态查询脚本与已核验的只读内容不符，未执行。",
                             "The system status script does not match the verified read-only script. It was not run.");
    case Case::timedOut:
        return localizedText("读取本机 CUPS 状态超时；设备状态未知。",
                             "Reading local CUPS status timed out. Device status is unknown.");
    case Case::outputTooLarge:
        return localizedText("CUPS 状态数据过大，未使用不完整数据。",
                             "The CUPS status response is too large. Incomplete data was not used.");
    }
    // Reached only for a Case value outside the enumerators, which yields an empty description.
    return {};
}

const char* PrinterTelemetryError::what() const noexcept
{
    // Building the text may throw, which noexcept forbids; instead of terminating, what() then
    // returns an empty string.
    try {
        what_ = errorDescription().toStdString();
    } catch (...) {
        what_.clear();
    }
    return what_.c_str();
}

bool operator==(const PrinterTelemetryError& left, const PrinterTelemetryError& right)
{
    // detail_ is empty for every case except unavailable, so only for that case can two errors of
    // the same case differ.
    return left.case_ == right.case_ && left.detail_ == right.detail_;
}

} // namespace vaskel
