/*
 * Checks that ErrorText::describe turns captured exceptions of many kinds into the sentence an
 * operator reads, in both simplified Chinese and English. Each case pairs an exception_ptr with
 * its expected text in each language, and the loop describes the same error once under each
 * language override. noDataFolderError produces the real data-folder failure by clearing the
 * environment around a single openDataFolder call. A second test checks that path text containing
 * %1 or %2 is shown as it is, not filled in as a placeholder.
 */
#include "printcore/error_text.h"

#include "base/coding_error.h"
#include "base/file_bytes.h"
#include "base/operation_cancelled.h"
#include "kit/vaskel_error.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_inspection_error.h"
#include "printcore/printer_telemetry_error.h"
#include "printcore/settings_preservation_error.h"
#include "qstring_printer.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// The error openDataFolder() throws when the environment names no data folder.
std::exception_ptr noDataFolderError()
{
    // Copies a variable's value, or gives nullopt when it is unset, so that an unset variable can
    // be restored as unset rather than as an empty one.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto dataHome = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");
    // With both variables gone, openDataFolder has no absolute path to use; the expected message
    // names both of them.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // The exception is captured before the environment is put back, so only this call sees the
    // cleared variables.
    auto error = thrownBy([] { openDataFolder(std::nullopt); });
    // Each variable gets its saved value back, or is unset again if it was unset before, so later
    // tests see the environment as it was.
    dataHome ? setenv("XDG_DATA_HOME", dataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
    return error;
}

TEST(ErrorText, DescribesEveryErrorTypeInBothLanguages)
{
    // The expected texts embed the standard library's own message for each code rather than a
    // fixed wording, because that text depends on the platform.
    const QString missing = QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message());
    const QString denied = QString::fromStdString(std::make_error_code(std::errc::permission_denied).message());
    // Builds a two-path filesystem_error, as a failed copy reports it, so that the message names
    // both paths.
    const auto fileError = [](fs::path one, fs::path two, std::errc code) {
        return std::make_exception_ptr(fs::filesystem_error("Cannot copy", one, two, std::make_error_code(code)));
    };
    struct Case {
        std::exception_ptr error;
        QString chinese;
        QString english;
    };
    // Project errors carry their own text unchanged in both languages. A std exception's what()
    // follows a generic prefix. An int (42) and a null pointer both give only the generic
    // unexpected-error sentence.
    const Case cases[] = {
        {std::make_exception_ptr(VaskelError::invalid("作品标识重复。")), "作品标识重复。", "作品标识重复。"},
        {std::make_exception_ptr(CUPSInspectionError::inspectionFailed("lpstat: no queues")), "lpstat: no queues", "lpstat: no queues"},
        {std::make_exception_ptr(SettingsPreservationError(SettingsPreservationError::invalidBaselineCode, "Baseline kept.")),
         "Baseline kept.", "Baseline kept."},
        {std::make_exception_ptr(PrinterTelemetryError::timedOut()), "读取本机 CUPS 状态超时；设备状态未知。",
         "Reading local CUPS status timed out. Device status is unknown."},
        {thrownBy([] { readFileBytes("/nonexistent-vaskel/queue.json"); }),
         "对“/nonexistent-vaskel/queue.json”的文件操作失败：" + missing + "。",
         "The file operation on “/nonexistent-vaskel/queue.json” failed: " + missing + "."},
        {fileError("/a/预设.json", "/b/copy.json", std::errc::permission_denied),
         "对“/a/预设.json”和“/b/copy.json”的文件操作失败：" + denied + "。",
         "The file operation on “/a/预设.json” and “/b/copy.json” failed: " + denied + "."},
        {std::make_exception_ptr(fs::filesystem_error("Cannot list", std::make_error_code(std::errc::permission_denied))),
         "文件操作失败：" + denied + "。", "A file operation failed: " + denied + "."},
        {noDataFolderError(), "无法确定用户的数据文件夹：XDG_DATA_HOME 和 HOME 都不是绝对路径。",
         "The user's data folder is unknown: neither XDG_DATA_HOME nor HOME is an absolute path."},
        {std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::permission_denied), "posix_spawn")),
         "系统操作失败：" + denied + "。", "A system operation failed: " + denied + "."},
        {std::make_exception_ptr(CodingError("The value of \"items[2].pixelWidth\" must be an integer, not 1.5.")),
         "数据格式不符合要求：The value of \"items[2].pixelWidth\" must be an integer, not 1.5.",
         "The data is not in the expected format: The value of \"items[2].pixelWidth\" must be an integer, not 1.5."},
        {std::make_exception_ptr(OperationCancelled()), "操作已取消。", "The operation was cancelled."},
        {std::make_exception_ptr(std::bad_alloc()), "内存不足，无法完成此操作。", "There is not enough memory to complete the operation."},
        {std::make_exception_ptr(std::invalid_argument("unknown raster colour model")), "发生意外错误：unknown raster colour model",
         "An unexpected error occurred: unknown raster colour model"},
        {std::make_exception_ptr(42), "发生意外错误。", "An unexpected error occurred."},
        {nullptr, "发生意外错误。", "An unexpected error occurred."},
    };
    for (const auto& [error, chinese, english] : cases) {
        {
            // The inner block ends the Chinese override before the English one is made, so the two
            // never overlap.
            const VaskelLanguage::ScopedOverride scope(VaskelLanguage::simplifiedChinese);
            EXPECT_EQ(ErrorText::describe(error), chinese);
        }
        const VaskelLanguage::ScopedOverride scope(VaskelLanguage::english);
        EXPECT_EQ(ErrorText::describe(error), english);
    }
}

TEST(ErrorText, PathsWithPlaceholdersAreShownAsTheyAre)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // "%2" comes before "%1" here. Text built by successive QString::arg calls would swap or fill
    // these in, so the expectation requires them verbatim.
    const auto error = std::make_exception_ptr(
        fs::filesystem_error("Cannot copy", "/art/%2 copy", "/art/%1", std::make_error_code(std::errc::file_exists)));
    const QString exists = QString::fromStdString(std::make_error_code(std::errc::file_exists).message());
    EXPECT_EQ(ErrorText::describe(error), "The file operation on “/art/%2 copy” and “/art/%1” failed: " + exists + ".");
}

} // namespace
} // namespace vaskel
