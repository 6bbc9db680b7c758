#include "localization/data_folder_lock.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// A child process that takes the lock of `folder` and waits until it is killed.
class LockingChild {
public:
    explicit LockingChild(const fs::path& folder)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("no pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const std::optional<DataFolderLock> lock = DataFolderLock::take(folder);
            const char answer = lock ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1 || !lock) {
                ::_exit(1);
            }
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 0;
        locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockingChild() { crash(); }
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;

    bool locked() const { return locked_; }

    // Ends the child as a crash would: nothing of it runs any more.
    void crash()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST(DataFolderLock, OneHolderAtATimeAndACrashedOnesLockIsTakenOver)
{
    const QTemporaryDir temporary;
    const fs::path folder = fs::path(temporary.path().toStdString()) / "data" / "TOLVE PRINT VASKEL";

    {
        const std::optional<DataFolderLock> first = DataFolderLock::take(folder);
        ASSERT_TRUE(first);
        EXPECT_TRUE(fs::is_regular_file(folder / "tolve-print-vaskel.lock"));
        EXPECT_FALSE(DataFolderLock::take(folder)) << "a second holder in the same process";
    }
    EXPECT_TRUE(DataFolderLock::take(folder)) << "a lock that went is free again";

    LockingChild other(folder);
    ASSERT_TRUE(other.locked());
    EXPECT_FALSE(DataFolderLock::take(folder)) << "held by another process";
    EXPECT_EQ(fs::file_size(folder / "tolve-print-vaskel.lock"), 0u);
    other.crash();
    EXPECT_TRUE(DataFolderLock::take(folder)) << "a crashed process's lock";
}

TEST(DataFolderLock, AFolderThatCannotHoldTheLockFileFails)
{
    const QTemporaryDir temporary;
    const fs::path folder = fs::path(temporary.path().toStdString());
    fs::create_directory(folder / "tolve-print-vaskel.lock");
    EXPECT_THROW(DataFolderLock::take(folder), fs::filesystem_error);
}

TEST(DataFolderLock, TheRefusalNamesTheFolderInBothLanguages)
{
    const fs::path folder = "/home/operator/.local/share/TOLVE PRINT VASKEL";
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder),
              "Another velko print vaskel window is using the data folder \"/home/operator/.local/share/TOLVE PRINT "
              "VASKEL\". Close that window before starting again; this start read and changed no file.");
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder),
              QStringLiteral("另一个 velko print vaskel 窗口正在使用数据文件夹“/home/operator/.local/share/TOLVE PRINT "
                             "VASKEL”。请先关闭那个窗口再启动；本次启动未读取或更改任何文件。"));
}

} // namespace
} // namespace vaskel
