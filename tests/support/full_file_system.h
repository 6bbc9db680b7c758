// A full disk for the tests of what a writer reports when the file system refuses its bytes: a
// small tmpfs, filled to its last block, mounted over a folder in a forked child's own mount
// namespace, so that neither the test program nor anything else on the machine sees it. Mounting
// needs root and mount namespaces; where they are missing the tests skip with the reason.
#pragma once

#include "forked_child.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// Mounts a 64 KiB tmpfs over `folder` in a mount namespace of this process's own, runs `prepare`
// and fills what space is left. The reason it cannot, or nothing. For forked children only: the
// namespace cannot be left again.
inline std::optional<std::string> mountFullFileSystem(const std::filesystem::path& folder, const std::function<void()>& prepare)
{
    const auto failed = [](const char* step) { return std::optional<std::string>(std::string(step) + ": " + std::strerror(errno)); };
    if (::unshare(CLONE_NEWNS) != 0) {
        return failed("no mount namespace of its own");
    }
    // Nothing mounted here may reach the namespace the machine runs in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failed("cannot make the mounts private");
    }
    if (::mount("vaskel-full", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        return failed("cannot mount a tmpfs");
    }
    if (prepare) {
        prepare();
    }
    const int filler = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (filler < 0) {
        return failed("cannot fill the tmpfs");
    }
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    const int error = errno;
    ::close(filler);
    if (error != ENOSPC) {
        errno = error;
        return failed("the tmpfs did not fill");
    }
    return std::nullopt;
}

// Why no full file system can be had here, or nothing when it can.
inline std::optional<std::string> fullFileSystemUnavailable()
{
    std::string name = (std::filesystem::temp_directory_path() / "vaskel-full-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        return std::string("no folder to mount on: ") + std::strerror(errno);
    }
    const std::filesystem::path folder = name;
    const std::optional<std::string> reason = resultInForkedChild([&] { return mountFullFileSystem(folder, {}).value_or(""); });
    std::filesystem::remove(folder);
    if (!reason) {
        return "the probe for a full tmpfs crashed";
    }
    return reason->empty() ? std::nullopt : reason;
}

// What `operation` returned in a forked child in which `folder` is a full tmpfs, after `prepare`
// put its files there (whatever the folder held is hidden in the child); nothing when the tmpfs
// could not be had or `operation` threw.
inline std::optional<std::string> resultOnFullFileSystem(const std::filesystem::path& folder,
                                                         const std::function<void()>& prepare,
                                                         const std::function<std::string()>& operation)
{
    return resultInForkedChild([&] {
        if (mountFullFileSystem(folder, prepare)) {
            throw std::runtime_error("no full file system");
        }
        return operation();
    });
}
