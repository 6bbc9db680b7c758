#include "base/full_disk.h"

#include <cerrno>

namespace vaskel {

bool meansFullDisk(const std::error_code& error)
{
    // A failed system call is reported in either category, both of which carry errno values here.
    if (error.category() != std::system_category() && error.category() != std::generic_category()) {
        return false;
    }
    return error.value() == ENOSPC || error.value() == EDQUOT;
}

} // namespace vaskel
