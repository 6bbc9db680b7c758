/*
 * Tests replaceFileAtomically and copyFileAtomically in the scratch folder that WrittenFolderTest
 * provides as folder_, whose listing entries() returns. Each test prepares files, may narrow the
 * umask or the file size limit through scoped guards, makes the call and then checks the bytes,
 * the permission bits and the full folder listing, so a leftover temporary file shows up as an
 * extra entry. Failure tests catch filesystem_error, compare its path1() and code(), and confirm
 * that files which already existed are unchanged.
 */
#include "base/atomic_file.h"

#include "written_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

using testing::fileBytes;
using testing::permissions;
using testing::ScopedUmask;

class AtomicFileTest : public testing::WrittenFolderTest {};

// A file size limit makes the kernel accept part of a write and refuse the rest, as a full disk
// does.
class ScopedFileSizeLimit {
public:
    // SIGXFSZ is set to ignored before the limit is lowered, because its default action ends the
    // process when a write passes the limit. While it is ignored, the write fails with EFBIG
    // instead, which the tests see as file_too_large. Only the soft limit changes, so the hard
    // limit still allows it to be raised back.
    explicit ScopedFileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor's steps in reverse order.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_ {};
    // Whatever std::signal returned, restored as it was.
    void (*previousHandler_)(int);
};

TEST_F(AtomicFileTest, NewFileHasContentAndPermissionsLessUmask)
{
    // NUL bytes and a size beyond one pipe or page buffer must come through unchanged.
    std::string bytes(1 << 20, 'x');
    // NUL bytes at the start and the middle would cut short any path that treats the content as a
    // C string.
    bytes[0] = '\0';
    bytes[bytes.size() / 2] = '\0';
    struct UmaskCase { mode_t umask; mode_t expected; };
    // Each expected mode is 0666 with the umask bits cleared, for example 0666 & ~027 = 0640.
    for (const auto [umask, expected] : {UmaskCase{027, 0640}, {022, 0644}, {077, 0600}, {0, 0666}}) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << umask);
        const fs::path target = folder_ / "report.json";
        // Each iteration must create a new file, because an existing file keeps its mode, as the
        // next test shows.
        fs::remove(target);
        {
            const ScopedUmask scoped(umask);
            replaceFileAtomically(target, bytes);
        }
        EXPECT_EQ(fileBytes(target), bytes);
        EXPECT_EQ(permissions(target), expected);
        // Only the target is listed, so no temporary file is left behind.
        EXPECT_EQ(entries(), std::set<std::string>{"report.json"});
    }
}

TEST_F(AtomicFileTest, ReplacesByRenameSoHoldersOfTheOldFileKeepItsContent)
{
    const fs::path target = folder_ / "layout.json";
    std::ofstream(target) << "the old, longer content";
    // The owner-only read mode must carry over. The hard link keeps the old inode reachable as
    // "old". Writing in place would change "old" too, and the longer old content would also expose
    // a missing truncation.
    fs::permissions(target, fs::perms::owner_read);
    fs::create_hard_link(target, folder_ / "old");

    const ScopedUmask scoped(022);
    replaceFileAtomically(target, "new");

    EXPECT_EQ(fileBytes(target), "new");
    // Umask 022 would give a new file 0644, so 0400 shows that the existing mode is kept.
    EXPECT_EQ(permissions(target), 0400u);
    EXPECT_EQ(fileBytes(folder_ / "old"), "the old, longer content");
    EXPECT_EQ(entries(), (std::set<std::string>{"layout.json", "old"}));
}

TEST_F(AtomicFileTest, EmptyContentGivesEmptyFile)
{
    const fs::path target = folder_ / "empty";
    std::ofstream(target) << "something";
    replaceFileAtomically(target, "");
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, NameAtTheFileSystemLimitStillGetsATemporaryFile)
{
    // 255 bytes is a common limit on the length of a file name, so a temporary name made longer
    // than the target's would be refused.
    const fs::path target = folder_ / std::string(255, 'n');
    replaceFileAtomically(target, "long");
    EXPECT_EQ(fileBytes(target), "long");
    EXPECT_EQ(entries(), std::set<std::string>{std::string(255, 'n')});
}

TEST_F(AtomicFileTest, RelativePathWritesIntoTheWorkingFolder)
{
    const fs::path previous = fs::current_path();
    // The working folder is changed around the call and restored afterwards. The parent_path() of
    // "relative.txt" is empty.
    fs::current_path(folder_);
    EXPECT_NO_THROW(replaceFileAtomically("relative.txt", "here"));
    fs::current_path(previous);
    EXPECT_EQ(fileBytes(folder_ / "relative.txt"), "here");
    EXPECT_EQ(entries(), std::set<std::string>{"relative.txt"});
}

// Root ignores permission bits, so the failures are built from the folder structure.
TEST_F(AtomicFileTest, FailureNamesThePathAndLeavesEverythingAsItWas)
{
    const fs::path occupied = folder_ / "occupied";
    fs::create_directory(occupied);
    // The file inside shows that the occupied folder is neither removed nor replaced.
    std::ofstream(occupied / "inside") << "kept";
    const fs::path missingParent = folder_ / "missing" / "file.json";

    struct FailureCase { fs::path target; std::errc reason; };
    for (const auto& [target, reason] : {FailureCase{occupied, std::errc::is_a_directory},
                                         {missingParent, std::errc::no_such_file_or_directory}}) {
        SCOPED_TRACE(target);
        try {
            replaceFileAtomically(target, "content");
            ADD_FAILURE() << "no exception";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), target);
            EXPECT_EQ(error.code(), reason);
        }
        // The "missing" folder was not created, and no temporary file remains.
        EXPECT_EQ(entries(), std::set<std::string>{"occupied"});
        EXPECT_TRUE(fs::is_directory(occupied));
        EXPECT_EQ(fileBytes(occupied / "inside"), "kept");
    }
}

// The write must neither stop at the part the kernel accepted nor touch the old file.
TEST_F(AtomicFileTest, WriteRefusedPartWayKeepsTheOldFile)
{
    const fs::path target = folder_ / "settings.json";
    std::ofstream(target) << "old";
    const std::string bytes(1 << 20, 'b');

    std::error_code reason;
    try {
        // The limit of 100000 bytes lets only part of the 1 MiB write land. The guard is released
        // while the exception unwinds, before the checks run.
        const ScopedFileSizeLimit limit(100000);
        replaceFileAtomically(target, bytes);
    } catch (const fs::filesystem_error& error) {
        reason = error.code();
    }

    // reason stays empty if nothing is thrown, so this check also catches a call that succeeds.
    EXPECT_EQ(reason, std::errc::file_too_large);
    EXPECT_EQ(fileBytes(target), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, CopyGivesTheDestinationTheSourcesBytesInBlocks)
{
    // Over three blocks, the last one short, with every byte value.
    std::string bytes(3 * (1 << 20) + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Because 131 is odd, i * 131 runs through every byte value, and the i / 7 term keeps the
        // pattern from repeating every 256 bytes.
        bytes[i] = char(i * 131 + i / 7);
    }
    const fs::path source = folder_ / "roll.pdf";
    replaceFileAtomically(source, bytes);
    const fs::path destination = folder_ / "copy.pdf";
    std::ofstream(destination) << "the old copy";
    fs::permissions(destination, fs::perms::owner_read);

    // A new file would get 0640 under umask 027, so the expected 0400 shows that the destination
    // keeps its own mode, not a mode derived from the source.
    const ScopedUmask scoped(027);
    copyFileAtomically(source, destination);
    EXPECT_EQ(fileBytes(destination), bytes);
    EXPECT_EQ(fileBytes(source), bytes);
    EXPECT_EQ(permissions(destination), 0400u);
    EXPECT_EQ(entries(), (std::set<std::string>{"copy.pdf", "roll.pdf"}));

    // An empty source must still produce an empty regular file at a new destination.
    std::ofstream(folder_ / "empty").close();
    copyFileAtomically(folder_ / "empty", folder_ / "empty copy");
    EXPECT_TRUE(fs::is_regular_file(folder_ / "empty copy"));
    EXPECT_EQ(fs::file_size(folder_ / "empty copy"), 0u);
}

TEST_F(AtomicFileTest, CopyFailingMidwayKeepsTheDestinationAndLeavesNoTemporary)
{
    const fs::path source = folder_ / "roll.pdf";
    replaceFileAtomically(source, std::string(3 << 20, 's'));
    const fs::path destination = folder_ / "copy.pdf";
    const std::string old = "%PDF-1.4 the old copy";
    std::ofstream(destination) << old;

    std::error_code reason;
    fs::path named;
    try {
        // The source is written before the limit is set, so only the writes of the copy hit the
        // limit, just past its first MiB.
        const ScopedFileSizeLimit limit((1 << 20) + 100);
        copyFileAtomically(source, destination);
    } catch (const fs::filesystem_error& error) {
        reason = error.code();
        named = error.path1();
    }

    EXPECT_EQ(reason, std::errc::file_too_large);
    // The error names the destination that was being written, not the source.
    EXPECT_EQ(named, destination);
    EXPECT_EQ(fileBytes(destination), old);
    EXPECT_EQ(entries(), (std::set<std::string>{"copy.pdf", "roll.pdf"}));
}

// Nothing is created or replaced when the source cannot be read; a FIFO is neither read nor
// waited for.
TEST_F(AtomicFileTest, CopyRefusesASourceThatIsNoReadableRegularFile)
{
    const fs::path destination = folder_ / "copy.pdf";
    std::ofstream(destination) << "kept";
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = folder_ / "folder";
    fs::create_directory(folder);

    struct FailureCase { fs::path source; std::errc reason; };
    for (const auto& [source, reason] : {FailureCase{folder_ / "missing.pdf", std::errc::no_such_file_or_directory},
                                         {folder, std::errc::is_a_directory},
                                         {fifo, std::errc::invalid_argument}}) {
        SCOPED_TRACE(source);
        try {
            copyFileAtomically(source, destination);
            ADD_FAILURE() << "no exception";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), source);
            EXPECT_EQ(error.code(), reason);
        }
        EXPECT_EQ(fileBytes(destination), "kept");
        EXPECT_EQ(entries(), (std::set<std::string>{"copy.pdf", "fifo", "folder"}));
    }
}

} // namespace
} // namespace vaskel
