#include "child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vaskel {
namespace {

ChildProcess startShell(const std::string& script, ChildOutputPipe& pipe)
{
    return ChildProcess::start("/bin/sh", {"-c", script}, {"PATH=/usr/bin:/bin"}, pipe.writeEnd(), pipe.writeEnd());
}

std::optional<int> statusAtEnd(ChildProcess& child)
{
    while (child.isRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return child.terminationStatus();
}

TEST(ChildProcessTest, TheStatusIsTheExitCodeOrTheEndingSignal)
{
    struct Case {
        const char* script;
        int status;
    };
    for (const auto& [script, status] : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -TERM $$", 15}, Case{"kill -KILL $$", 9}}) {
        ChildOutputPipe pipe;
        ChildProcess child = startShell(script, pipe);
        EXPECT_EQ(child.terminationStatus(), std::nullopt) << script;
        EXPECT_EQ(statusAtEnd(child), status) << script;
    }
}

TEST(ChildProcessTest, ASignalReachesTheRunningChild)
{
    ChildOutputPipe pipe;
    ChildProcess child = startShell("exec sleep 60", pipe);
    EXPECT_TRUE(child.isRunning());
    child.signal(SIGKILL);
    EXPECT_EQ(statusAtEnd(child), SIGKILL);
}

TEST(ChildProcessTest, AProgramThatCannotStartIsAnErrorNamingIt)
{
    ChildOutputPipe pipe;
    try {
        ChildProcess::start("/nonexistent/tool", {}, {}, pipe.writeEnd(), pipe.writeEnd());
        ADD_FAILURE() << "started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_STREQ(error.what(), "/nonexistent/tool: No such file or directory");
    }
}

TEST(ChildProcessTest, AChildDroppedWhileRunningIsStillReaped)
{
    pid_t pid = 0;
    {
        ChildOutputPipe pipe;
        ChildProcess child = startShell("exec sleep 0.2", pipe);
        pid = child.pid();
        ASSERT_TRUE(child.isRunning());
    }
    const std::filesystem::path entry = "/proc/" + std::to_string(pid);
    for (int turn = 0; turn < 1000 && std::filesystem::exists(entry); ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(entry)) << "a zombie stays in /proc until it is reaped";
}

} // namespace
} // namespace vaskel
