/*
 * Tests readFileBytes and readRegularFile. readFileBytes throws filesystem_error naming the path
 * for a missing file, a folder or a FIFO. readRegularFile returns nullopt for a FIFO or folder and
 * throws file_too_large over its size limit. Each test works in a QTemporaryDir that is removed
 * when the test ends.
 */
#include "base/file_bytes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>

namespace vaskel {
namespace {

TEST(FileBytes, ReadsEveryByte)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("data.bin").toStdString();
    // i * 7 truncated to char cycles through every byte value, zero included, over 200000 bytes,
    // so a read that stops at a NUL or at a buffer boundary would fail.
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = char(i * 7);
    }
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_EQ(readFileBytes(path).toStdString(), content);
}

TEST(FileBytes, MissingFileOrFolderIsAFileSystemError)
{
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    // The folder itself is an error for readFileBytes, while readRegularFile returns nullopt for
    // it.
    for (const auto& path : {root / "missing", root}) {
        try {
            readFileBytes(path);
            ADD_FAILURE() << path;
        } catch (const std::filesystem::filesystem_error& error) {
            EXPECT_EQ(error.path1(), path);
        }
    }
}

TEST(FileBytes, NonRegularFilesAreNeitherReadNorWaitedFor)
{
    QTemporaryDir folder;
    const std::filesystem::path fifo = folder.filePath("fifo").toStdString();
    // Opening a FIFO for reading blocks until a writer appears, so the test would hang if either
    // call opened it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readRegularFile(fifo), std::nullopt);
    EXPECT_EQ(readRegularFile(folder.path().toStdString()), std::nullopt);
    EXPECT_THROW(readFileBytes(fifo), std::filesystem::filesystem_error);
}

// A file over the limit is refused on its size, before anything is allocated for it; a sparse
// file costs the test no disk.
TEST(FileBytes, FileOverTheLimitIsRefusedUnread)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("big.plist").toStdString();
    std::ofstream(path) << "12345";
    // A five-byte file with limit 5 is read, so a size equal to the limit is allowed.
    EXPECT_EQ(readRegularFile(path, 5), QByteArray("12345"));
    // Grows the file to 2^32 bytes without writing them, which leaves it sparse.
    std::filesystem::resize_file(path, std::uintmax_t(1) << 32);
    // Both a tiny limit and a 1 MiB limit must give the same file_too_large error naming the path.
    for (const qsizetype limit : {qsizetype(4), qsizetype(1) << 20}) {
        try {
            readRegularFile(path, limit);
            ADD_FAILURE() << limit;
        } catch (const std::filesystem::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::file_too_large);
            EXPECT_EQ(error.path1(), path);
        }
    }
}

} // namespace
} // namespace vaskel
