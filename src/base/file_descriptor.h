// Sole ownership of an open POSIX file descriptor: closed exactly once, when its owner goes away.
// Errors of that final close are ignored; a writer that must know its data reached the file
// checks fsync() before letting go. Beside it, the one loop that writes a whole buffer to a
// descriptor.
#pragma once

#include <unistd.h>

#include <string_view>
#include <utility>

namespace vaskel {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes `descriptor` (negative: owns nothing).
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.descriptor_, -1));
        }
        return *this;
    }

    bool isOpen() const { return descriptor_ >= 0; }
    int get() const { return descriptor_; }

    // Closes what is owned now and takes `descriptor`.
    void reset(int descriptor = -1)
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

// Writes the whole of `bytes` to `descriptor`, going on after an interruption or a short write.
// Returns 0, or the errno of the write that failed (EIO for one that wrote nothing without an
// error).
int writeAll(int descriptor, std::string_view bytes);

} // namespace vaskel
