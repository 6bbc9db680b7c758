/*
 * Builds both atomic writes on StagedFile. Bytes go to a staged file, and replaceTarget puts it in
 * place of the target, so a throw before that call leaves the target as it was. copyFileAtomically
 * first opens and checks the source, then streams it in 1 MiB blocks. Every failure raised here
 * becomes a filesystem_error carrying the errno value.
 */
#include "base/atomic_file.h"

#include "base/file_descriptor.h"
#include "base/staged_file.h"

#include <system_error>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const fs::path& path, int error)
{
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

FileDescriptor openRegularFile(const fs::path& path)
{
    // Non-blocking, so that a FIFO put in the file's place cannot stall the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        fail("cannot open", path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        fail("cannot read the attributes of", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        // A folder reports EISDIR. Any other non-regular kind, such as a FIFO or a socket, reports
        // EINVAL.
        fail("cannot copy what is not a regular file", path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    return file;
}

} // namespace

void replaceFileAtomically(const fs::path& path, std::string_view bytes)
{
    StagedFile staged(path);
    staged.write(bytes);
    staged.replaceTarget();
}

void copyFileAtomically(const fs::path& source, const fs::path& destination)
{
    const FileDescriptor input = openRegularFile(source);
    StagedFile staged(destination);
    // The 1 MiB buffer (1 << 20 bytes) is reused for every read, which bounds memory whatever the
    // source's size.
    std::vector<char> block(std::size_t(1) << 20);
    for (;;) {
        const ssize_t count = ::read(input.get(), block.data(), block.size());
        // A read of zero is end of file. An interrupted read is retried, and any other read error
        // throws before replaceTarget, so the destination keeps its bytes.
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", source, errno);
        }
        staged.write(std::string_view(block.data(), std::size_t(count)));
    }
    staged.replaceTarget();
}

} // namespace vaskel
