/*
 * Wraps flock() in a retry on EINTR, and compares stat results by device and inode.
 */
#include "base/file_lock.h"

#include <cerrno>

#include <sys/file.h>

namespace vaskel {

int lockFile(int descriptor, int operation)
{
    int result = 0;
    while ((result = ::flock(descriptor, operation)) != 0 && errno == EINTR) {
    }
    return result;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace vaskel
