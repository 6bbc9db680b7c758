/*
 * Finds the QA workspace folder on the process's command line. The arguments are read from
 * /proc/self/cmdline, the first --velko-qa-workspace is located, and the argument after it is
 * accepted only when it is absolute. directory() turns that argument into a normalized folder URL.
 * ignoredOptionMessage() tells the operator, in the current language, why an option that is
 * present was not used. Both share firstOption and isUsableFolder, so they agree on which
 * arguments count.
 */
#include "localization/vaskel_qa_workspace.h"

#include "localization/vaskel_language.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace vaskel {
namespace {

std::vector<std::string> processArguments()
{
    // The file ends each argument with a NUL; a file that cannot be opened gives an empty string
    // and so no arguments.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < all.size();) {
        // find gives npos for a last argument with no NUL, and min clamps that to the end; for
        // example, "a\0b" yields "a" and "b".
        const std::size_t end = std::min(all.find('\0', start), all.size());
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

struct FirstOption {
    bool present = false;
    // The argument after it; none when the option is last.
    const std::string* value = nullptr;
};

FirstOption firstOption(const std::vector<std::string>& arguments)
{
    // Only the first occurrence counts; a later one is never read, even when the first has no
    // value.
    const auto option = std::find(arguments.begin(), arguments.end(), "--velko-qa-workspace");
    if (option == arguments.end()) {
        return {};
    }
    return {true, std::next(option) == arguments.end() ? nullptr : &*std::next(option)};
}

bool isUsableFolder(const std::string& path)
{
    // An empty argument fails starts_with, so it is ignored like a relative path.
    return path.starts_with('/') && path.find('\0') == std::string::npos;
}

// The argument as one line of a terminal: control bytes would break the line or steer the
// terminal.
QString printable(const std::string& argument)
{
    std::string text;
    for (const char byte : argument) {
        // A tab (0x09) becomes the four characters \x09, while bytes from 0x80 up pass through
        // unchanged.
        if (const auto code = static_cast<unsigned char>(byte); code < 0x20 || code == 0x7F) {
            constexpr std::string_view hexDigits = "0123456789ABCDEF";
            text += "\\x";
            text += hexDigits[code >> 4];
            text += hexDigits[code & 0xF];
        } else {
            text += byte;
        }
    }
    return QString::fromStdString(text);
}

} // namespace

std::optional<FileURL> VaskelQAWorkspace::directory(const std::vector<std::string>& arguments)
{
    const FirstOption option = firstOption(arguments);
    if (option.value == nullptr || !isUsableFolder(*option.value)) {
        return std::nullopt;
    }
    return FileURL::fromPath(std::filesystem::path(*option.value).lexically_normal(), true);
}

std::optional<FileURL> VaskelQAWorkspace::directory()
{
    return directory(processArguments());
}

std::optional<QString> VaskelQAWorkspace::ignoredOptionMessage(const std::vector<std::string>& arguments)
{
    const FirstOption option = firstOption(arguments);
    if (!option.present) {
        return std::nullopt;
    }
    if (option.value == nullptr) {
        return localizedText("已忽略 --velko-qa-workspace：其后没有文件夹；程序使用通常的数据文件夹。",
                             "Ignored --velko-qa-workspace: no folder follows it; the program uses its usual data folder.");
    }
    if (isUsableFolder(*option.value)) {
        return std::nullopt;
    }
    return localizedText("已忽略 --velko-qa-workspace “%1”：QA 文件夹必须是绝对路径；程序使用通常的数据文件夹。",
                         "Ignored --velko-qa-workspace “%1”: the QA folder must be an absolute path; the program uses "
                         "its usual data folder.")
        .arg(printable(*option.value));
}

std::optional<QString> VaskelQAWorkspace::ignoredOptionMessage()
{
    return ignoredOptionMessage(processArguments());
}

} // namespace vaskel
