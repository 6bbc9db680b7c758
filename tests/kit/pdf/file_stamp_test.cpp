/*
 * Checks FileStamp::read, which turns a local file URL into a stamp of size, modification time in
 * nanoseconds, device and inode. Each test writes files into the fixture's temporary folder, pins
 * their times with utimensat and compares stamps. Together they show that links are followed and
 * that any change of time or identity changes the stamp. Directories, FIFOs, remote URLs and times
 * beyond a 64-bit nanosecond count throw a localised VaskelError naming the file, while other file
 * system failures surface as std::filesystem errors.
 */
#include "kit/pdf/file_stamp.h"

#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "test_files.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

class FileStampTest : public ::testing::Test {
protected:
    fs::path path(const char* name) const { return fs::path(folder_.path().toStdString()) / name; }

    fs::path write(const char* name, const std::string& bytes) const
    {
        const fs::path file = path(name);
        testing::writeFile(file, bytes);
        return file;
    }

    // isDirectory only shapes the URL so that a folder can be named; the stamp itself still
    // refuses the folder.
    static FileStamp stampOf(const fs::path& file, bool isDirectory = false)
    {
        return FileStamp::read(*FileURL::fromPath(file, isDirectory));
    }

    // Sets the modification (and access) time to exactly `seconds` + `nanoseconds`.
    static void setTime(const fs::path& file, time_t seconds, long nanoseconds)
    {
        // Access and modification times get the same value, and flag 0 follows a symbolic link to
        // its target; ASSERT_EQ in a void helper ends only the helper, and the test goes on with
        // the failure recorded.
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << std::strerror(errno);
    }

    static std::string unreadable(const std::string& name)
    {
        return "The source artwork is unreadable or has not been downloaded locally: " + name + ".";
    }

    QTemporaryDir folder_;
};

TEST_F(FileStampTest, StampsSizeTimeAndIdentityThroughSymbolicLinks)
{
    const fs::path file = write("Sunset.tif", "twelve bytes");
    // 1'700'000'000 s plus 123'456'789 ns gives 1'700'000'000'123'456'789 ns, still below the
    // signed 64-bit limit of about 9.22e18.
    setTime(file, 1'700'000'000, 123'456'789);
    const FileStamp stamp = stampOf(file);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Size 12 is the byte count of "twelve bytes"; device and inode come from stat, which follows
    // links as the stamp does.
    EXPECT_EQ(stamp, (FileStamp{12, 1'700'000'000'123'456'789, status.st_dev, status.st_ino}));

    fs::create_symlink(file, path("link.tif"));
    // A link stamps exactly as its target, so read describes the file reached and not the link.
    EXPECT_EQ(stampOf(path("link.tif")), stamp);
}

TEST_F(FileStampTest, AnyChangeToTheFileChangesTheStamp)
{
    const fs::path file = write("Sunset.tif", "original");
    setTime(file, 1'700'000'000, 500);
    const FileStamp before = stampOf(file);

    setTime(file, 1'700'000'000, 501);
    EXPECT_NE(stampOf(file), before) << "one nanosecond later";

    // utimensat also moves the status-change time, so equality after restoring shows that time is
    // not part of the stamp.
    setTime(file, 1'700'000'000, 500);
    EXPECT_EQ(stampOf(file), before);

    // A synchronising tool writes a copy beside the file, gives it the old times and renames it over.
    const fs::path copy = write(".Sunset.tif.sync", "replaced");
    setTime(copy, 1'700'000'000, 500);
    fs::rename(copy, file);
    const FileStamp after = stampOf(file);
    // "original" and "replaced" both hold 8 bytes and the copy was given the old times, so only
    // device and inode can tell the files apart.
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.modifiedNanoseconds, before.modifiedNanoseconds);
    EXPECT_NE(after, before);
}

TEST_F(FileStampTest, OnlyRegularLocalFilesCanBeStamped)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    fs::create_directory(path("Holiday photos"));
    // The message names only the last path component, not the whole path.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { stampOf(path("Holiday photos"), true); }), unreadable("Holiday photos"));

    // Opening a FIFO would wait for a writer: the stamp must not try.
    ASSERT_EQ(::mkfifo(path("pipe.tif").c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_EQ(thrownMessage<VaskelError>([&] { stampOf(path("pipe.tif")); }), unreadable("pipe.tif"));

    // The percent-encoded space in the URL's file name comes back decoded in the message.
    EXPECT_EQ(thrownMessage<VaskelError>([] { FileStamp::read(*FileURL::fromString("https://example.com/art/Sunset%20Sky.tif")); }),
              unreadable("Sunset Sky.tif"));
}

TEST_F(FileStampTest, TimeBeyondTheNanosecondRangeIsUnreadable)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const fs::path file = write("Future.tif", "x");
    // The year 2286; a file system that cannot store it keeps a smaller time.
    setTime(file, 10'000'000'000, 0);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // 10'000'000'000 s is 1e19 ns, above the signed 64-bit limit of about 9.22e18, so the stamp
    // cannot hold it; where the file system stores a smaller time, the case cannot be built.
    if (status.st_mtim.tv_sec != 10'000'000'000) {
        GTEST_SKIP() << "the file system clamps modification times";
    }
    EXPECT_EQ(thrownMessage<VaskelError>([&] { stampOf(file); }), unreadable("Future.tif"));
}

TEST_F(FileStampTest, UnreadableMessageInChinese)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    fs::create_directory(path("相册"));
    EXPECT_EQ(thrownMessage<VaskelError>([&] { stampOf(path("相册"), true); }), "作品源文件不可读或尚未下载到本机：相册。");
}

TEST_F(FileStampTest, FileSystemFailuresPassThroughNamingThePath)
{
    write("file.tif", "x");
    fs::create_symlink(path("gone.tif"), path("dangling.tif"));
    struct Case { const char* name; std::errc reason; };
    // These failures are not turned into VaskelError: they arrive as std::filesystem errors whose
    // first path is the one asked for. A dangling link fails as missing because the stamp follows
    // it, and a path through a regular file fails as not a directory.
    for (auto [name, reason] : {Case{"missing.tif", std::errc::no_such_file_or_directory},
                                {"dangling.tif", std::errc::no_such_file_or_directory},
                                {"file.tif/inside.tif", std::errc::not_a_directory}}) {
        try {
            stampOf(path(name));
            ADD_FAILURE() << name << " gave a stamp";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), path(name));
            EXPECT_EQ(error.code(), reason) << name;
        }
    }
}

} // namespace
} // namespace vaskel
