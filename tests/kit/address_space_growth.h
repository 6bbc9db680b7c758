// Runs a piece of work in a forked child and reports how far the child's address space grew at
// its peak: the bound a test puts on what a decoder reserves for a hostile file, whether or not
// the memory is ever touched (a refused allocation never shows in resident memory, a reserved
// one always shows here).
//
// The growth is counted from the child's size at the fork (Linux starts a child's peak at its
// size), not from zero, so it holds under AddressSanitizer too: the sanitizer reserves terabytes
// of shadow and allocator space before any test runs, commits small blocks inside those
// reservations (no growth) and maps every large block afresh (growth). An address-space limit
// counted from zero (RLIMIT_AS) would refuse everything there, and one that refuses the large
// block would turn today's failure into a clean error and hide it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace vaskel::testing {

struct ChildOutcome {
    // The work's return value (124 when it threw); 128 + the signal for a child that was killed.
    int exitCode = -1;
    std::uint64_t peakGrowthBytes = 0;
};

namespace detail {

// VmPeak of /proc/self/status in bytes, read without allocating; 0 when it cannot be read.
inline std::uint64_t peakAddressSpace()
{
    char status[8192] = {};
    const int descriptor = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return 0;
    }
    const ssize_t length = ::read(descriptor, status, sizeof status - 1);
    ::close(descriptor);
    const char* line = length > 0 ? std::strstr(status, "VmPeak:") : nullptr;
    return line ? std::strtoull(line + 7, nullptr, 10) * 1024 : 0;
}

} // namespace detail

inline ChildOutcome runInChild(const std::function<int()>& work)
{
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const std::uint64_t before = detail::peakAddressSpace();
        int code = 124;
        try {
            code = work();
        } catch (...) {
        }
        const std::uint64_t growth = detail::peakAddressSpace() - before;
        const bool reported = ::write(report[1], &growth, sizeof growth) == ssize_t(sizeof growth);
        ::_exit(reported ? code : 125);
    }
    ::close(report[1]);
    ChildOutcome outcome;
    if (child > 0 && ::read(report[0], &outcome.peakGrowthBytes, sizeof outcome.peakGrowthBytes) < 0) {
        outcome.peakGrowthBytes = 0;
    }
    ::close(report[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return outcome;
}

} // namespace vaskel::testing
