// A file system of the test's own: a small tmpfs mounted over a folder in a forked child's own
// mount namespace, so that neither the test program nor anything else on the machine sees it.
// Mounting needs root and mount namespaces; where they are missing the tests skip with the reason.
#pragma once

#include "forked_child.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Why `step` failed, with the system's reason.
inline std::optional<std::string> failedMountStep(const char* step)
{
    return std::string(step) + ": " + std::strerror(errno);
}

// Mounts a 64 KiB tmpfs, owned by root with mode 0755 and with the tmpfs options `moreOptions`
// (each led by a comma), over `folder` in a mount namespace of this process's own. The reason it
// cannot, or nothing. For forked children only: the namespace cannot be left again.
inline std::optional<std::string> mountPrivateTmpfs(const std::filesystem::path& folder, std::string_view moreOptions = {})
{
    if (::unshare(CLONE_NEWNS) != 0) {
        return failedMountStep("no mount namespace of its own");
    }
    // Nothing mounted here may reach the namespace the machine runs in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failedMountStep("cannot make the mounts private");
    }
    const std::string options = "size=64k,mode=0755" + std::string(moreOptions);
    if (::mount("vaskel-private", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        return failedMountStep("cannot mount a tmpfs");
    }
    return std::nullopt;
}

// mountPrivateTmpfs(), then `prepare` puts its files there, then the tmpfs is made read-only.
inline std::optional<std::string> mountReadOnlyFileSystem(const std::filesystem::path& folder,
                                                          const std::function<void()>& prepare)
{
    if (std::optional<std::string> reason = mountPrivateTmpfs(folder)) {
        return reason;
    }
    if (prepare) {
        prepare();
    }
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
        return failedMountStep("cannot make the tmpfs read-only");
    }
    return std::nullopt;
}

// Why `mount`, one of the mounts here applied to a folder, cannot be had here, or nothing when it
// can: it is tried in a forked child over a folder of its own.
inline std::optional<std::string> mountUnavailable(const std::function<std::optional<std::string>(const std::filesystem::path&)>& mount)
{
    std::string name = (std::filesystem::temp_directory_path() / "vaskel-mount-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        return std::string("no folder to mount on: ") + std::strerror(errno);
    }
    const std::filesystem::path folder = name;
    const std::optional<std::string> reason = resultInForkedChild([&] { return mount(folder).value_or(""); });
    std::filesystem::remove(folder);
    if (!reason) {
        return "the probe for a private tmpfs crashed";
    }
    return reason->empty() ? std::nullopt : reason;
}

// Why no read-only file system can be had here, or nothing when it can.
inline std::optional<std::string> readOnlyFileSystemUnavailable()
{
    return mountUnavailable([](const std::filesystem::path& folder) { return mountReadOnlyFileSystem(folder, {}); });
}
