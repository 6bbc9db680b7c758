/*
 * Checks VaskelQAWorkspace, which turns a --velko-qa-workspace command-line option into a folder
 * URL. When the option is present but cannot be used, it builds a one-line message in the current
 * language saying so. Both functions take an argument list; called without one, they report on
 * this test process, which passes no such option.
 */
#include "localization/vaskel_qa_workspace.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace vaskel {
namespace {

TEST(VaskelQAWorkspace, TakesTheFirstOptionsAbsolutePathOnly)
{
    using namespace std::string_literals;
    struct Case { std::vector<std::string> arguments; std::optional<std::string> url; };
    // Only the first option counts, so a relative first value is refused even when an absolute one
    // follows. The option name is case-sensitive, and a NUL in the path makes it refused. An
    // accepted path is normalized to end in one slash, with ".", ".." and doubled slashes removed,
    // and spaces and non-ASCII bytes are percent-encoded.
    const Case cases[] = {
        {{"/app"}, std::nullopt},
        {{"/app", "--velko-qa-workspace"}, std::nullopt},
        {{"/app", "--velko-qa-workspace", "qa"}, std::nullopt},
        {{"/app", "--velko-qa-workspace", "qa", "--velko-qa-workspace", "/tmp/qa"}, std::nullopt},
        {{"/app", "--VELKO-qa-workspace", "/tmp/qa"}, std::nullopt},
        {{"/app", "--velko-qa-workspace", "/tmp/q\0a"s}, std::nullopt},
        {{"/app", "--velko-qa-workspace", "/tmp/qa"}, "file:///tmp/qa/"},
        {{"/app", "--velko-qa-workspace", "/tmp/qa/"}, "file:///tmp/qa/"},
        {{"/app", "--velko-qa-workspace", "/tmp/qa/../work"}, "file:///tmp/work/"},
        {{"/app", "--velko-qa-workspace", "/tmp/./q a//画"}, "file:///tmp/q%20a/%E7%94%BB/"},
        {{"/app", "--velko-qa-workspace", "/tmp/one", "--velko-qa-workspace", "/tmp/two"}, "file:///tmp/one/"},
    };
    for (const auto& [arguments, url] : cases) {
        const auto directory = VaskelQAWorkspace::directory(arguments);
        // The last argument labels a failing case.
        EXPECT_EQ(directory ? std::optional(directory->string()) : std::nullopt, url) << arguments.back();
    }
}

TEST(VaskelQAWorkspace, ThisProcessHasNoWorkspace)
{
    EXPECT_EQ(VaskelQAWorkspace::directory(), std::nullopt);
    EXPECT_EQ(VaskelQAWorkspace::ignoredOptionMessage(), std::nullopt);
}

// The operator who typed the option must learn that the usual data folder is in use.
TEST(VaskelQAWorkspace, AnIgnoredOptionIsExplainedOnOneLine)
{
    using namespace std::string_literals;
    const QString relative = "Ignored --velko-qa-workspace “%1”: the QA folder must be an absolute path; the program "
                             "uses its usual data folder.";
    struct Case { std::vector<std::string> arguments; std::optional<QString> english; };
    // A missing value has its own message, and an empty value counts as relative. Newline, ESC,
    // DEL and NUL are shown as \xHH escapes while other text, including non-ASCII, is kept, so the
    // message stays on one line.
    const Case cases[] = {
        {{"/app"}, std::nullopt},
        {{"/app", "--velko-qa-workspace", "/tmp/qa"}, std::nullopt},
        {{"/app", "--velko-qa-workspace"},
         "Ignored --velko-qa-workspace: no folder follows it; the program uses its usual data folder."},
        {{"/app", "--velko-qa-workspace", "some/relative/path"}, relative.arg("some/relative/path")},
        {{"/app", "--velko-qa-workspace", ""}, relative.arg("")},
        {{"/app", "--velko-qa-workspace", "qa", "--velko-qa-workspace", "/tmp/qa"}, relative.arg("qa")},
        {{"/app", "--velko-qa-workspace", "q\na\x1b[2J\x7f画"}, relative.arg("q\\x0Aa\\x1B[2J\\x7F画")},
        {{"/app", "--velko-qa-workspace", "/tmp/q\0a"s}, relative.arg("/tmp/q\\x00a")},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(VaskelQAWorkspace::ignoredOptionMessage(arguments), expected) << arguments.back();
    }
    // Nested over the English override, this one lasts to the end of the test, so the same cases
    // now come out in Chinese.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(VaskelQAWorkspace::ignoredOptionMessage({"/app", "--velko-qa-workspace", "qa"}),
              "已忽略 --velko-qa-workspace “qa”：QA 文件夹必须是绝对路径；程序使用通常的数据文件夹。");
    EXPECT_EQ(VaskelQAWorkspace::ignoredOptionMessage({"/app", "--velko-qa-workspace"}),
              "已忽略 --velko-qa-workspace：其后没有文件夹；程序使用通常的数据文件夹。");
}

} // namespace
} // namespace vaskel
