// Measuring what an operation costs in memory, for tests that pin what hostile input may cost.
// The operation runs in a forked child that measures how far its resident memory rose. A cap on
// the child's address space alone would not do: a library that survives a failed allocation
// (poppler does) ends with the expected error either way. The cap stays as a guard, well above
// any bound a test asserts, so that a fault cannot take the machine's memory.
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
    // How far the child's resident memory rose above its level at the start, in bytes.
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

} // namespace memory_bound_detail

// Runs `operation` in a forked child whose address space may grow by at most 4 GiB.
inline MeasuredRun runMeasuringMemory(const std::function<std::string()>& operation)
{
    using memory_bound_detail::statusBytes;
    const std::optional<std::string> report = resultInForkedChild([&] {
        const rlim_t cap = statusBytes("VmSize") + (rlim_t(4) << 30);
        const rlimit guard{cap, cap};
        // "5" resets the peak resident size to the current one.
        std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        const bool reset = clear != nullptr && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0;
        if (!reset || ::setrlimit(RLIMIT_AS, &guard) != 0) {
            throw std::runtime_error("cannot measure");
        }
        const std::uint64_t start = statusBytes("VmRSS");
        const std::string result = operation();
        const std::uint64_t growth = statusBytes("VmHWM") - start;
        return std::string(reinterpret_cast<const char*>(&growth), sizeof growth) + result;
    });
    MeasuredRun run;
    if (report && report->size() >= sizeof run.peakGrowth) {
        std::memcpy(&run.peakGrowth, report->data(), sizeof run.peakGrowth);
        run.result = report->substr(sizeof run.peakGrowth);
    }
    return run;
}
