// Files far larger than any the program writes, for the tests of what a reader does with them:
// sparse, so that they cost the test no disk, and recognisable afterwards, to show that the reader
// left them exactly as they were.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

// Makes `file` `size` bytes long: `start`, then a hole of zero bytes.
inline void writeSparseFile(const std::filesystem::path& file, const std::string& start, std::uintmax_t size)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << start;
    std::filesystem::resize_file(file, size);
}

// What a write of any kind would change: the file's identity, size, blocks and modification time.
inline std::tuple<dev_t, ino_t, off_t, blkcnt_t, std::int64_t, long> fileState(const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        return {};
    }
    return {status.st_dev, status.st_ino, status.st_size, status.st_blocks, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}
