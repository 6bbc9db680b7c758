#include "base/atomic_file.h"

#include "base/file_descriptor.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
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

// umask() can only be read by changing it, which races with every other thread creating files;
// the kernel reports it without side effects in /proc/self/status.
mode_t processUmask()
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = "Umask:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const auto digits = line.find_first_not_of(" \t", prefix.size());
        unsigned mask = 0;
        if (digits != std::string::npos &&
            std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8).ec == std::errc()) {
            return static_cast<mode_t>(mask & 0777);
        }
        break;
    }
    // Without /proc, fall back to changing it, once, so that the window in which other threads
    // would create files without a umask opens only once.
    static std::once_flag once;
    static mode_t mask = 0;
    std::call_once(once, [] {
        mask = ::umask(0);
        ::umask(mask);
    });
    return mask;
}

// Owns the temporary file until it has been renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target)
    {
        // Keep the temporary name within NAME_MAX even when the target's name is near it.
        const std::string suffix = ".XXXXXX";
        std::string name = "." + target.filename().native();
        name.resize(std::min(name.size(), std::size_t(NAME_MAX) - suffix.size()));
        std::string pattern = (target.parent_path() / (name + suffix)).native();
        fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd_.isOpen()) {
            fail("cannot create a temporary file beside", target, errno);
        }
        path_ = pattern;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!renamed_) {
            ::unlink(path_.c_str());
        }
    }

    int fd() const { return fd_.get(); }
    const fs::path& path() const { return path_; }

    void markRenamed() { renamed_ = true; }

private:
    fs::path path_;
    FileDescriptor fd_;
    bool renamed_ = false;
};

void writeAll(int fd, std::string_view bytes, const fs::path& target)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", target, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The protocol both public functions share: `fill` writes the content into the temporary file's
// descriptor, naming `path` in its errors.
template <typename Fill>
void replaceWith(const fs::path& path, const Fill& fill)
{
    if (!path.has_filename()) {
        fail("cannot replace a file without a name", path, EISDIR);
    }
    TemporaryFile temporary(path);
    fill(temporary.fd());
    // The mode is set before the flush so that it reaches the disk with the content.
    if (::fchmod(temporary.fd(), 0644 & ~processUmask()) != 0) {
        fail("cannot set the permissions of", path, errno);
    }
    if (::fsync(temporary.fd()) != 0) {
        fail("cannot flush", path, errno);
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        fail("cannot replace", path, errno);
    }
    temporary.markRenamed();
    syncParentFolder(path);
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
        fail("cannot copy what is not a regular file", path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    return file;
}

} // namespace

void replaceFileAtomically(const fs::path& path, std::string_view bytes)
{
    replaceWith(path, [&](int fd) { writeAll(fd, bytes, path); });
}

void copyFileAtomically(const fs::path& source, const fs::path& destination)
{
    const FileDescriptor input = openRegularFile(source);
    replaceWith(destination, [&](int fd) {
        std::vector<char> block(std::size_t(1) << 20);
        for (;;) {
            const ssize_t count = ::read(input.get(), block.data(), block.size());
            if (count == 0) {
                return;
            }
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot read", source, errno);
            }
            writeAll(fd, std::string_view(block.data(), std::size_t(count)), destination);
        }
    });
}

void syncParentFolder(const fs::path& file)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.isOpen()) {
        fail("cannot open the folder of", file, errno);
    }
    if (::fsync(descriptor.get()) != 0) {
        fail("cannot flush the folder of", file, errno);
    }
}

} // namespace vaskel
