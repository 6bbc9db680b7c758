#include "localization/vaskel_qa_workspace.h"

#include <gtest/gtest.h>

namespace vaskel {
namespace {

TEST(VaskelQAWorkspace, TakesTheFirstOptionsAbsolutePathOnly)
{
    using namespace std::string_literals;
    struct Case { std::vector<std::string> arguments; std::optional<std::string> url; };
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
        EXPECT_EQ(directory ? std::optional(directory->string()) : std::nullopt, url) << arguments.back();
    }
}

TEST(VaskelQAWorkspace, ThisProcessHasNoWorkspace)
{
    EXPECT_EQ(VaskelQAWorkspace::directory(), std::nullopt);
}

} // namespace
} // namespace vaskel
