// Measuring what an operation costs in memory, for tests that pin what hostile input may cost.
// The operation runs in a forked child that measures how far its memory rose, in one of two ways:
// - resident memory, for what a library actually touches. A cap on the child's address space
//   alone would not do: a library that survives a failed allocation (poppler does) ends with the
//   expected error either way. The cap stays as a guard, well above any bound a test asserts, so
//   that a fault cannot take the machine's memory.
// - address space, for what a decoder reserves for a hostile file whether or not the memory is
//   ever touched (a refused allocation never shows in resident memory, a reserved one always shows
//   here). The growth is counted from the child's size at the fork (Linux starts a child's peak at
//   its size), not from zero, so it holds under AddressSanitizer too: the sanitizer reserves
//   terabytes of shadow and allocator space before any test runs, commits small blocks inside
//   those reservations (no growth) and maps every large block afresh (growth). An address-space
//   limit counted from zero would refuse everything there, and one that refuses the large block
//   would turn the fault into a clean error and hide it.
#pragma once

#include "forked_child.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

struct MeasuredRun {
    // What the operation returned; nothing when the child ended otherwise (threw, crashed).
    std::optional<std::string> result;
    // How far the child's memory rose above its level at the start, in bytes.
    std::uint64_t peakGrowth = 0;
};

namespace memory_bound_detail {

// A "Name:  N kB" field of /proc/self/status, in bytes.
inline std::uint64_t statusBytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    std::uint64_t kilobytes = 0;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, name, std::strlen(name)) == 0) {
            std::sscanf(line + std::strlen(name), ": %lu", &kilobytes);
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kilobytes * 1024;
}

// Runs `operation` in a forked child, prefixing its result with the growth `measure` reports.
inline MeasuredRun measuredInChild(const std::function<std::string()>& operation,
                                   const std::function<std::uint64_t()>& measure)
{
    const std::optional<std::string> report = resultInForkedChild([&] {
        const std::string result = operation();
        const std::uint64_t growth = measure();
        return std::string(reinterpret_cast<const char*>(&growth), sizeof growth) + result;
    });
    MeasuredRun run;
    if (report && report->size() >= sizeof run.peakGrowth) {
        std::memcpy(&run.peakGrowth, report->data(), sizeof run.peakGrowth);
        run.result = report->substr(sizeof run.peakGrowth);
    }
    return run;
}

} // namespace memory_bound_detail

// Runs `operation` in a forked child whose address space may grow by at most 4 GiB, measuring
// its resident memory.
inline MeasuredRun runMeasuringMemory(const std::function<std::string()>& operation)
{
    using memory_bound_detail::statusBytes;
    std::uint64_t start = 0;
    return memory_bound_detail::measuredInChild(
        [&] {
            const rlim_t cap = statusBytes("VmSize") + (rlim_t(4) << 30);
            const rlimit guard{cap, cap};
            // "5" resets the peak resident size to the current one.
            std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
            const bool reset = clear != nullptr && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0;
            if (!reset || ::setrlimit(RLIMIT_AS, &guard) != 0) {
                throw std::runtime_error("cannot measure");
            }
            start = statusBytes("VmRSS");
            return operation();
        },
        [&] { return statusBytes("VmHWM") - start; });
}

// Runs `operation` in a forked child, measuring its peak address space. The measure reads
// /proc/self/status through stdio, which allocates a little: far below any bound a test asserts.
inline MeasuredRun runMeasuringAddressSpace(const std::function<std::string()>& operation)
{
    using memory_bound_detail::statusBytes;
    std::uint64_t start = 0;
    return memory_bound_detail::measuredInChild(
        [&] {
            start = statusBytes("VmPeak");
            return operation();
        },
        [&] { return statusBytes("VmPeak") - start; });
}
