/*
 * Turns a captured exception into one sentence in the current message language. describe()
 * rethrows the pointer and matches it against the kit's own error types first, then the standard
 * library's, and falls back to a generic sentence. The helpers format filesystem and system
 * errors, each taking the reason text from the error's code.
 */
#include "printcore/error_text.h"

#include "base/coding_error.h"
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_inspection_error.h"
#include "printcore/printer_telemetry_error.h"
#include "printcore/settings_preservation_error.h"

#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>

namespace vaskel::ErrorText {
namespace {

// The text openDataFolder() throws when the environment names no data folder; its what() carries
// no path to show.
constexpr std::string_view unknownDataFolder = "The user's data folder is unknown";

QString reason(const std::system_error& error)
{
    return QString::fromStdString(error.code().message());
}

QString quoted(const std::filesystem::path& path)
{
    // The path's native string as it stands; the quotation marks come from the sentences that use
    // it.
    return QString::fromStdString(path.string());
}

QString unexpectedError()
{
    return localizedText("发生意外错误。", "An unexpected error occurred.");
}

QString describeFileError(const std::filesystem::filesystem_error& error)
{
    // The data-folder error is recognized only by this text inside what(), so the text
    // openDataFolder() throws must keep containing unknownDataFolder. It is checked before the
    // paths because it carries none.
    if (std::string_view(error.what()).find(unknownDataFolder) != std::string_view::npos) {
        return localizedText("无法确定用户的数据文件夹：XDG_DATA_HOME 和 HOME 都不是绝对路径。",
                             "The user's data folder is unknown: neither XDG_DATA_HOME nor HOME is an absolute path.");
    }
    // With no path, only the system's reason is shown.
    if (error.path1().empty()) {
        return localizedText("文件操作失败：%1。", "A file operation failed: %1.").arg(reason(error));
    }
    if (error.path2().empty()) {
        return localizedText("对“%1”的文件操作失败：%2。", "The file operation on “%1” failed: %2.")
            .arg(quoted(error.path1()), reason(error));
    }
    return localizedText("对“%1”和“%2”的文件操作失败：%3。", "The file operation on “%1” and “%2” failed: %3.")
        .arg(quoted(error.path1()), quoted(error.path2()), reason(error));
}

} // namespace

QString describe(const std::exception_ptr& error)
{
    // An empty pointer cannot be rethrown, so it gets the generic sentence.
    if (!error) {
        return unexpectedError();
    }
    // The order of the handlers matters: filesystem_error derives from std::system_error and must
    // be caught first, or file errors would lose their paths. std::bad_alloc must also come before
    // std::exception, or it would get the generic sentence.
    try {
        std::rethrow_exception(error);
    } catch (const VaskelError& known) {
        return known.message();
    } catch (const CUPSInspectionError& known) {
        return known.message();
    } catch (const SettingsPreservationError& known) {
        return known.message();
    } catch (const PrinterTelemetryError& known) {
        return known.errorDescription();
    } catch (const std::filesystem::filesystem_error& known) {
        return describeFileError(known);
    } catch (const std::system_error& known) {
        return localizedText("系统操作失败：%1。", "A system operation failed: %1.").arg(reason(known));
    } catch (const CodingError& known) {
        return localizedText("数据格式不符合要求：%1", "The data is not in the expected format: %1")
            .arg(QString::fromStdString(known.what()));
    } catch (const OperationCancelled&) {
        return localizedText("操作已取消。", "The operation was cancelled.");
    } catch (const std::bad_alloc&) {
        return localizedText("内存不足，无法完成此操作。", "There is not enough memory to complete the operation.");
    } catch (const std::exception& other) {
        return localizedText("发生意外错误：%1", "An unexpected error occurred: %1").arg(QString::fromStdString(other.what()));
    } catch (...) {
        return unexpectedError();
    }
}

} // namespace vaskel::ErrorText
