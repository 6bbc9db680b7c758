/*
 * Tests ByteSource, which reads ranges of bytes from a regular file or from a QByteArray in
 * memory, and ByteSourceReader, which hands out ranges taken from a source. Both kinds of source
 * are compared against the same generated pattern, including ranges that run past the end. Further
 * tests check that a file shortened after opening makes reads throw, and that only regular files
 * are opened.
 */
#include "base/byte_source.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vaskel {
namespace {

std::string pattern(std::size_t size)
{
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes, so a read from the
        // wrong offset gives different bytes.
        content[i] = char(i * 7 + i / 251);
    }
    return content;
}

std::string text(const QByteArray& bytes)
{
    // toStdString keeps embedded NUL bytes.
    return bytes.toStdString();
}

TEST(ByteSource, FilesAndMemoryReadTheSamePieces)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("data.bin").toStdString();
    const std::string content = pattern(200000);
    std::ofstream(path, std::ios::binary) << content;
    const std::optional<ByteSource> file = ByteSource::openRegularFile(path);
    ASSERT_TRUE(file);
    const ByteSource memory(QByteArray::fromStdString(content));
    struct Piece { std::uint64_t offset; std::uint64_t length; };
    for (const ByteSource& source : {*file, memory}) {
        EXPECT_EQ(source.size(), content.size());
        for (const auto [offset, length] : {Piece{0, 10}, Piece{65530, 20}, Piece{199990, 100}, Piece{200000, 5},
                                            Piece{300000, 5}, Piece{1000, 150000}}) {
            // Reads stop at the size: offset 199990 with length 100 gives 10 bytes. The guard is
            // needed because substr throws out_of_range for an offset past the end, such as
            // 300000.
            const std::string expected = offset < content.size() ? content.substr(offset, length) : std::string();
            EXPECT_EQ(text(source.read(offset, length)), expected) << offset << " " << length;
            // Decoders also ask for nothing, with an empty span that has no buffer at all.
            EXPECT_EQ(source.read(offset, std::span<std::uint8_t>()), 0u) << offset;
        }
        // The reader's pieces cross its blocks, jump back and go beyond one block.
        ByteSourceReader reader(source);
        // Every one of these ranges lies inside the 200000 bytes, so every call must return a
        // value.
        for (const auto [offset, length] : {Piece{65530, 20}, Piece{10, 4}, Piece{131070, 8}, Piece{5, 100000}, Piece{199999, 1}}) {
            const auto bytes = reader.bytes(offset, length);
            ASSERT_TRUE(bytes) << offset;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), content.substr(offset, length));
        }
        // 199999 + 2 = 200001 passes the end, so the reader returns nothing rather than fewer
        // bytes.
        EXPECT_FALSE(reader.bytes(199999, 2));
        // The sum uint64_t(-1) + 2 wraps to 1, which must not count as inside the range.
        EXPECT_FALSE(reader.bytes(std::uint64_t(-1), 2));
    }
}

// A mapped file shortened by another process would kill the program at the first touch of a
// vanished page; read in pieces, the read fails instead.
TEST(ByteSource, AFileShortenedAfterOpeningFailsItsReads)
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("data.bin").toStdString();
    std::ofstream(path, std::ios::binary) << pattern(100000);
    const std::optional<ByteSource> file = ByteSource::openRegularFile(path);
    ASSERT_TRUE(file);
    std::filesystem::resize_file(path, 1000);
    // size() still reports the length the file had when it was opened.
    EXPECT_EQ(file->size(), 100000u);
    // These bytes lie within the 1000 that remain.
    EXPECT_EQ(text(file->read(0, 10)), pattern(10));
    // The range 500 to 1500 crosses the new end, and the read throws instead of returning fewer
    // bytes.
    EXPECT_THROW(file->read(500, 1000), std::filesystem::filesystem_error);
    ByteSourceReader reader(*file);
    EXPECT_THROW(reader.bytes(90000, 4), std::filesystem::filesystem_error);
}

TEST(ByteSource, OnlyRegularFilesAreOpened)
{
    QTemporaryDir folder;
    const std::filesystem::path fifo = folder.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO or a folder gives an empty optional, while a missing path throws, so "not a regular
    // file" is kept apart from a path that cannot be checked.
    EXPECT_FALSE(ByteSource::openRegularFile(fifo));
    EXPECT_FALSE(ByteSource::openRegularFile(folder.path().toStdString()));
    EXPECT_THROW(ByteSource::openRegularFile(folder.filePath("missing").toStdString()), std::filesystem::filesystem_error);
}

} // namespace
} // namespace vaskel
