/*
 * Tests ChildProcess: starting a program, reading its termination status, sending it signals, what
 * the child inherits, failing to start, and reaping a child whose object is destroyed. Each test
 * makes a ChildOutputPipe and passes its write end as the child's stdout and stderr. It then polls
 * isRunning until the child has ended before reading terminationStatus.
 */
#include "base/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace vaskel {
namespace {

// Runs the script through /bin/sh -c with PATH as the only environment entry, and sends both
// output streams to the pipe's write end.
ChildProcess startShell(const std::string& script, ChildOutputPipe& pipe)
{
    return ChildProcess::start("/bin/sh", {"-c", script}, {"PATH=/usr/bin:/bin"}, pipe.writeEnd(), pipe.writeEnd());
}

// Polls every 5 ms instead of blocking, and never returns while the child keeps running; the
// status is read only once isRunning has turned false.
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
    // The status is the exit code for a normal exit and the signal number for a killed child, for
    // example 15 for SIGTERM and 9 for SIGKILL on Linux. $$ is the shell's own pid, so the shell
    // kills itself.
    for (const auto& [script, status] : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -TERM $$", 15}, Case{"kill -KILL $$", 9}}) {
        ChildOutputPipe pipe;
        ChildProcess child = startShell(script, pipe);
        // No status is expected right after start, before any isRunning call, even for a script
        // that exits at once.
        EXPECT_EQ(child.terminationStatus(), std::nullopt) << script;
        EXPECT_EQ(statusAtEnd(child), status) << script;
    }
}

TEST(ChildProcessTest, ASignalReachesTheRunningChild)
{
    ChildOutputPipe pipe;
    // exec replaces the shell with sleep, so the signal hits the sleeping process itself and not a
    // shell waiting on it.
    ChildProcess child = startShell("exec sleep 60", pipe);
    EXPECT_TRUE(child.isRunning());
    child.signal(SIGKILL);
    EXPECT_EQ(statusAtEnd(child), SIGKILL);
}

// A descriptor this process left inheritable, a blocked SIGTERM, an ignored SIGHUP and the
// terminal: none of them reaches the child, which could otherwise hold our files open, be unable
// to be stopped, or wait on the terminal for a password.
TEST(ChildProcessTest, TheChildStartsWithNothingButItsThreeDescriptorsAndDefaultSignals)
{
    // Opened without O_CLOEXEC, so it stays open across exec unless the child start closes it.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 0);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    // The mask applies to this thread, and a forked child starts with the mask of the thread that
    // forked it.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
    const auto previousHangUp = ::signal(SIGHUP, SIG_IGN);

    ChildOutputPipe pipe;
    // A read with no data then fails instead of waiting, and the clamp below turns that failure
    // into empty output.
    pipe.makeReadEndNonBlocking();
    // The C library keeps two real-time signals of its own ignored in every child; only the
    // signals set up here are looked at.
    const std::string signals = std::to_string((1 << (SIGHUP - 1)) | (1 << (SIGTERM - 1)));
    // The script tests whether the descriptor's number exists under /proc/$$/fd. It masks the
    // SigBlk and SigIgn hex fields of /proc/$$/status with bit n-1 for signal n. It checks that
    // field 6 of /proc/$$/stat, the session id, equals its own pid. No "inherited" line and two
    // zero masks are expected.
    ChildProcess child = startShell("[ -e /proc/$$/fd/" + std::to_string(inheritable) + " ] && echo inherited\n"
                                    "for set in Blk Ign; do\n"
                                    "  mask=$(sed -n \"s/^Sig$set:\t//p\" /proc/$$/status)\n"
                                    "  echo \"$set $(( 0x$mask & " + signals + " ))\"\n"
                                    "done\n"
                                    "[ \"$(cut -d ' ' -f 6 /proc/$$/stat)\" = $$ ] && echo 'own session'",
                                    pipe);
    ::signal(SIGHUP, previousHangUp);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::close(inheritable);
    // Once this copy of the write end is closed and the child has exited, nothing else holds the
    // write end open.
    pipe.closeWriteEnd();

    EXPECT_EQ(statusAtEnd(child), 0);
    std::string output(4096, '\0');
    const ssize_t count = ::read(pipe.readEnd(), output.data(), output.size());
    // A failed read returns -1, which becomes an empty string here instead of a huge resize.
    output.resize(std::size_t(std::max<ssize_t>(count, 0)));
    EXPECT_EQ(output, "Blk 0\nIgn 0\nown session\n");
}

TEST(ChildProcessTest, AProgramThatCannotStartIsAnErrorNamingIt)
{
    ChildOutputPipe pipe;
    try {
        // start is expected to throw, with the errno code and a message that begins with the
        // program path.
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
        // The pid is kept because the ChildProcess is destroyed at the end of this block while
        // sleep is still running.
        pid = child.pid();
        ASSERT_TRUE(child.isRunning());
    }
    const std::filesystem::path entry = "/proc/" + std::to_string(pid);
    // Waits up to 1000 turns of 10 ms, 10 s in all, for the /proc entry to vanish.
    for (int turn = 0; turn < 1000 && std::filesystem::exists(entry); ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(entry)) << "a zombie stays in /proc until it is reaped";
}

} // namespace
} // namespace vaskel
