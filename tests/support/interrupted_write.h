// Pulling the plug in the middle of a write, in a forked child: the kernel itself stops the child
// at an exact byte of the file it is writing, without the program getting a say, as a crash, a
// kill or a power cut would. What the child leaves on disk is what such an interruption leaves.
#pragma once

#include "refused_calls.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <functional>

// Runs `operation` in a forked child whose file size limit is `bytes`: the first write that takes
// any file past it ends the child at once (the limit's signal, SIGXFSZ, with no core dump). True
// when the child ended that way; false when it finished, threw or ended otherwise. The child never
// returns into the test program.
inline bool killedWritingPast(rlim_t bytes, const std::function<void()>& operation)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        const rlimit size{bytes, bytes};
        if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0
            || std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR) {
            ::_exit(2);
        }
        try {
            operation();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Makes every later openat() of this process that asks for an unnamed file (O_TMPFILE) fail with
// EOPNOTSUPP, as on a file system that has none; for forked children only, since it cannot be
// undone. False when the kernel refused the filter.
inline bool refuseUnnamedFiles()
{
    constexpr unsigned tmpfileBit = O_TMPFILE & ~O_DIRECTORY;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        // The low word of the flags argument.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installFilter(program);
}
