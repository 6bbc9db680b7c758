// The memory the process holds as the kernel counts it, in MiB: its resident pages, freed blocks
// that the allocator keeps included.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace vaskel::bench {

inline double residentMiB()
{
    std::size_t pages = 0;
    std::size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Starts the process's resident high-water mark afresh from what is resident now.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The largest resident memory since the process started or resetPeakResident() was last called.
inline double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            double kiB = 0;
            status >> kiB;
            return kiB / 1024.0;
        }
    }
    return 0;
}

} // namespace vaskel::bench
