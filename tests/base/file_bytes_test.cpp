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
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readRegularFile(fifo), std::nullopt);
    EXPECT_EQ(readRegularFile(folder.path().toStdString()), std::nullopt);
    EXPECT_THROW(readFileBytes(fifo), std::filesystem::filesystem_error);
}

} // namespace
} // namespace vaskel
