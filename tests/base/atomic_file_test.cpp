#include "base/atomic_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "atomic-file-test.XXXXXX").native();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Everything in the folder: a leftover temporary file shows up here.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().native());
        }
        return names;
    }

    fs::path folder_;
};

std::string contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

mode_t permissions(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST_F(AtomicFileTest, NewFileHasContentAndPermissionsLessUmask)
{
    // NUL bytes and a size beyond one pipe or page buffer must come through unchanged.
    std::string bytes(1 << 20, 'x');
    bytes[0] = '\0';
    bytes[bytes.size() / 2] = '\0';
    struct UmaskCase { mode_t umask; mode_t expected; };
    for (const auto [umask, expected] : {UmaskCase{027, 0640}, {022, 0644}, {077, 0600}, {0, 0644}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << umask);
        const fs::path target = folder_ / "report.json";
        {
            const ScopedUmask scoped(umask);
            replaceFileAtomically(target, bytes);
        }
        EXPECT_EQ(contents(target), bytes);
        EXPECT_EQ(permissions(target), expected);
        EXPECT_EQ(entries(), std::set<std::string>{"report.json"});
    }
}

TEST_F(AtomicFileTest, ReplacesByRenameSoHoldersOfTheOldFileKeepItsContent)
{
    const fs::path target = folder_ / "layout.json";
    std::ofstream(target) << "the old, longer content";
    fs::permissions(target, fs::perms::owner_read);
    fs::create_hard_link(target, folder_ / "old");

    const ScopedUmask scoped(022);
    replaceFileAtomically(target, "new");

    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(permissions(target), 0644u);
    EXPECT_EQ(contents(folder_ / "old"), "the old, longer content");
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
    const fs::path target = folder_ / std::string(255, 'n');
    replaceFileAtomically(target, "long");
    EXPECT_EQ(contents(target), "long");
    EXPECT_EQ(entries(), std::set<std::string>{std::string(255, 'n')});
}

TEST_F(AtomicFileTest, RelativePathWritesIntoTheWorkingFolder)
{
    const fs::path previous = fs::current_path();
    fs::current_path(folder_);
    EXPECT_NO_THROW(replaceFileAtomically("relative.txt", "here"));
    fs::current_path(previous);
    EXPECT_EQ(contents(folder_ / "relative.txt"), "here");
    EXPECT_EQ(entries(), std::set<std::string>{"relative.txt"});
}

// Root ignores permission bits, so the failures are built from the folder structure.
TEST_F(AtomicFileTest, FailureNamesThePathAndLeavesEverythingAsItWas)
{
    const fs::path occupied = folder_ / "occupied";
    fs::create_directory(occupied);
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
        EXPECT_EQ(entries(), std::set<std::string>{"occupied"});
        EXPECT_TRUE(fs::is_directory(occupied));
        EXPECT_EQ(contents(occupied / "inside"), "kept");
    }
}

// A file size limit makes the kernel accept part of a write and refuse the rest, as a full disk
// does; the write must neither stop at the part nor touch the old file.
TEST_F(AtomicFileTest, WriteRefusedPartWayKeepsTheOldFile)
{
    const fs::path target = folder_ / "settings.json";
    std::ofstream(target) << "old";
    const std::string bytes(1 << 20, 'b');

    rlimit previousLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 100000;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::error_code reason;
    try {
        replaceFileAtomically(target, bytes);
    } catch (const fs::filesystem_error& error) {
        reason = error.code();
    }
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(reason, std::errc::file_too_large);
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"settings.json"});
}

} // namespace
} // namespace vaskel
