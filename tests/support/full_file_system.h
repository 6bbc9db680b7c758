// A full disk for the tests of what a writer reports when the file system refuses its bytes or a
// new file: a private tmpfs (private_mount.h) filled to its last block or its last inode.
#pragma once

#include "forked_child.h"
#include "private_mount.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// mountPrivateTmpfs() over `folder`, then `prepare` puts its files there and what space is left is
// filled. The reason it cannot, or nothing. For forked children only.
inline std::optional<std::string> mountFullFileSystem(const std::filesystem::path& folder, const std::function<void()>& prepare)
{
    if (std::optional<std::string> reason = mountPrivateTmpfs(folder)) {
        return reason;
    }
    if (prepare) {
        prepare();
    }
    const int filler = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (filler < 0) {
        return failedMountStep("cannot fill the tmpfs");
    }
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    const int error = errno;
    ::close(filler);
    if (error != ENOSPC) {
        errno = error;
        return failedMountStep("the tmpfs did not fill");
    }
    return std::nullopt;
}

// mountPrivateTmpfs() over `folder` with room for a few files, then `prepare` puts its files there
// and empty files take the rest: what stands there can still be written, but nothing more can be
// made. The reason it cannot, or nothing. For forked children only.
inline std::optional<std::string> mountFileSystemWithoutFreeInodes(const std::filesystem::path& folder,
                                                                   const std::function<void()>& prepare)
{
    if (std::optional<std::string> reason = mountPrivateTmpfs(folder, ",nr_inodes=16")) {
        return reason;
    }
    if (prepare) {
        prepare();
    }
    for (int made = 0;; ++made) {
        const int filler = ::open((folder / ("filler-" + std::to_string(made))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (filler < 0) {
            break;
        }
        ::close(filler);
    }
    if (errno != ENOSPC) {
        return failedMountStep("the tmpfs's inodes did not run out");
    }
    return std::nullopt;
}

// One of the mounts above.
using FullFileSystemMount = std::optional<std::string> (*)(const std::filesystem::path& folder,
                                                           const std::function<void()>& prepare);

struct FullFileSystem {
    const char* name;
    FullFileSystemMount mount;
};

// The two ways a disk has no room for a new file: no free block with inodes left, and no free
// inode with blocks left (where `df -h` shows it all but empty).
inline constexpr FullFileSystem fullFileSystems[]{{"no free block", mountFullFileSystem},
                                                  {"no free inode", mountFileSystemWithoutFreeInodes}};

// Why no full file system can be had here, or nothing when it can.
inline std::optional<std::string> fullFileSystemUnavailable()
{
    return mountUnavailable([](const std::filesystem::path& folder) { return mountFullFileSystem(folder, {}); });
}

// What `operation` returned in a forked child in which `folder` is a full tmpfs made by `mount`,
// after `prepare` put its files there (whatever the folder held is hidden in the child); nothing
// when the tmpfs could not be had or `operation` threw.
inline std::optional<std::string> resultOnFullFileSystem(FullFileSystemMount mount, const std::filesystem::path& folder,
                                                         const std::function<void()>& prepare,
                                                         const std::function<std::string()>& operation)
{
    return resultInForkedChild([&] {
        if (mount(folder, prepare)) {
            throw std::runtime_error("no full file system");
        }
        return operation();
    });
}
