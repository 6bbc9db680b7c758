/*
 * Writes a whole buffer to a descriptor, retrying after interrupted or short writes.
 */
#include "base/file_descriptor.h"

#include <cerrno>

namespace vaskel {

int writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        // A zero-byte write without an error would loop forever, so it is reported as EIO.
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

} // namespace vaskel
