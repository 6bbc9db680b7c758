// Refusing chosen system calls in a forked child, as a file system or kernel that lacks what they
// ask for would: the kernel answers them with an error instead of running them.
#pragma once

#include <sys/prctl.h>

#include <linux/filter.h>
#include <linux/seccomp.h>

#include <span>
#include <utility>

// Installs `program`, a seccomp filter over this process's later system calls; for forked
// children only, since it cannot be undone. False when the kernel refused it.
inline bool installFilter(std::span<sock_filter> program)
{
    if (!std::in_range<unsigned short>(program.size())) {
        return false;
    }
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}
