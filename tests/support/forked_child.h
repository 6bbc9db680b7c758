// Running part of a test in a forked child: to give up root, to cap resources, or to end it as a
// crash would, without touching the test program itself.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// The unprivileged user and group "nobody".
inline constexpr uid_t nobodyID = 65534;

// Gives up root for good, becoming "nobody" with no supplementary groups; for forked children
// only. Does nothing when the process is not root. Throws std::runtime_error when refused.
inline void becomeNobody()
{
    if (::geteuid() == 0
        && (::setgroups(0, nullptr) != 0 || ::setresgid(nobodyID, nobodyID, nobodyID) != 0
            || ::setresuid(nobodyID, nobodyID, nobodyID) != 0)) {
        throw std::runtime_error("cannot become nobody");
    }
}

// What `operation` returned in a forked child of this test program, sent back through a pipe;
// nothing when the child ended otherwise (the operation threw, the child crashed). The child
// ends with _exit: no destructor or exit handler of the test program runs in it.
inline std::optional<std::string> resultInForkedChild(const std::function<std::string()>& operation)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        try {
            const std::string result = operation();
            ::_exit(::write(channel[1], result.data(), result.size()) == ssize_t(result.size()) ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0) {
            result.append(buffer, std::size_t(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(channel[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return result;
}

// Runs `operation` in a forked child that then waits to be killed (SIGKILL): it dies where
// `operation` left it, holding what it held, as a crash or a kill would end the program. Before the
// kill, `whileAlive` runs in this process. True when the child got that far and was killed; false
// when `operation` threw or the child ended otherwise.
inline bool killedAfter(const std::function<void()>& operation, const std::function<void()>& whileAlive = {})
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        try {
            operation();
        } catch (...) {
            ::_exit(1);
        }
        if (::write(channel[1], "k", 1) != 1) {
            ::_exit(1);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(channel[1]);
    char ready = 0;
    ssize_t count = 0;
    while (child > 0 && (count = ::read(channel[0], &ready, 1)) < 0 && errno == EINTR) {
    }
    ::close(channel[0]);
    if (child < 0) {
        return false;
    }
    if (count == 1 && whileAlive) {
        whileAlive();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return count == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
