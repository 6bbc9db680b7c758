// Sole ownership of an open POSIX file descriptor: closed exactly once, when its owner goes away.
// Errors of that final close are ignored; a writer that must know its data reached the file
// checks fsync() before letting go.
#pragma once

#include <unistd.h>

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

} // namespace vaskel
