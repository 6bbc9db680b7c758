/*
 * Checks DataFolderLock, the per-folder lock file that keeps a second program off one data folder.
 * It covers refusal while the lock is held in this or another process, takeover after a crash, and
 * the record a closing program leaves so a refused start can say it will end soon. It also covers
 * the outcomes for lock files that cannot be used and for folders that cannot be searched, written
 * or locked, plus the localised messages. Most outcomes are taken in forked children, which can
 * drop to nobody, mount file systems or refuse system calls without changing this process. In
 * those children, takenInForkedChild() turns take()'s result into a short string.
 */
#include "localization/data_folder_lock.h"

#include "localization/vaskel_language.h"
#include "finishing_print_elsewhere.h"
#include "forked_child.h"
#include "full_file_system.h"
#include "private_mount.h"
#include "qstring_printer.h"
#include "refused_calls.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

// A child process that takes the lock of `folder` and waits until it is killed.
class LockingChild {
public:
    // The pipe carries one byte from child to parent, so the constructor returns only once the
    // child has tried the lock.
    explicit LockingChild(const fs::path& folder)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            throw std::runtime_error("no pipe");
        }
        // If fork fails, pid_ is -1. The parent then closes the only write end, read() sees end of
        // file, and locked_ stays false.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // The child holds the lock for as long as it lives, which is until crash() sends
            // SIGKILL.
            const std::optional<DataFolderLock> lock = DataFolderLock::take(folder);
            const char answer = lock ? 'y' : 'n';
            // A child that failed to lock or to answer exits, so the parent reads 'n' or end of
            // file and reports not locked.
            if (::write(ready[1], &answer, 1) != 1 || !lock) {
                ::_exit(1);
            }
            // pause() returns after any handled signal, so the loop keeps the child, and with it
            // the lock, until the kill.
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 0;
        // Only a 'y' counts; end of file from a child that exited early leaves locked_ false.
        locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    // Killing in the destructor stops the child from outliving a test that ends early on a failed
    // ASSERT.
    ~LockingChild() { crash(); }
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;

    bool locked() const { return locked_; }

    // Ends the child as a crash would: nothing of it runs any more.
    void crash()
    {
        // Setting pid_ to -1 after the wait makes a second crash() or the destructor do nothing.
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
    fs::create_directories(folder);

    {
        const std::optional<DataFolderLock> first = DataFolderLock::take(folder);
        ASSERT_TRUE(first);
        EXPECT_TRUE(fs::is_regular_file(folder / "tolve-print-vaskel.lock"));
        EXPECT_FALSE(DataFolderLock::take(folder)) << "a second holder in the same process";
    }
    // The first lock's scope has ended, so taking it again succeeds.
    EXPECT_TRUE(DataFolderLock::take(folder)) << "a lock that went is free again";

    // The child takes the lock while this process holds none, since every lock taken above has
    // gone out of scope.
    LockingChild other(folder);
    ASSERT_TRUE(other.locked());
    EXPECT_FALSE(DataFolderLock::take(folder)) << "held by another process";
    // Holding the lock writes nothing into the file: it stays empty.
    EXPECT_EQ(fs::file_size(folder / "tolve-print-vaskel.lock"), 0u);
    other.crash();
    // SIGKILL gives the child no chance to release the lock, yet the lock is free afterwards.
    EXPECT_TRUE(DataFolderLock::take(folder)) << "a crashed process's lock";
}

// A program that closed its window and only finishes sending a print tells a start refused
// meanwhile so; the record goes with that program, and the next one to take the lock empties it.
TEST(DataFolderLock, AFinishingPrintIsToldToARefusedStartOnlyWhileItsProgramRuns)
{
    const QTemporaryDir temporary;
    const fs::path folder = temporary.path().toStdString();
    const fs::path lockFile = folder / DataFolderLock::fileName;
    const QString folderName = QString::fromStdString(folder.native());
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // The usual refusal is taken before any record exists, to compare against later.
    const QString usual = DataFolderLock::heldElsewhereMessage(folder);

    std::string record;
    EXPECT_TRUE(whileFinishingAPrintElsewhere(folder, [&] {
        EXPECT_FALSE(DataFolderLock::take(folder));
        EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder),
                  QStringLiteral("The velko print vaskel program using the data folder \"%1\" has closed its "
                                 "window and is still finishing sending a print. It ends by itself within 60 s: "
                                 "start again then; this start read and changed no file.")
                      .arg(folderName));
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder),
                  QStringLiteral("正在使用数据文件夹“%1”的 velko print vaskel 程序已关闭窗口，仍在完成一次打印的发送。"
                                 "它会在 60 秒内自行结束，请届时再启动；本次启动未读取或更改任何文件。")
                      .arg(folderName));
        // The record is read while the finishing program still runs, so it can be compared after
        // that program has gone.
        record = testing::fileBytes(lockFile);
    }));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(testing::fileBytes(lockFile), record) << "a program killed leaves its record behind";

    const std::optional<DataFolderLock> next = DataFolderLock::take(folder);
    ASSERT_TRUE(next);
    // Taking the lock empties a leftover record.
    EXPECT_EQ(testing::fileBytes(lockFile), "") << "the next program empties it";
    EXPECT_FALSE(DataFolderLock::take(folder));
    // With no record, a refused start gets the usual message again.
    EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder), usual);
    // Where the next program could not empty it, the record of a program that ended is not believed.
    testing::writeFile(lockFile, record);
    EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder), usual);
}

// The lock file is outside input: anything but a record as this program writes it, of a process
// that runs, gives the usual refusal, however long it is.
TEST(DataFolderLock, ALockFileHoldingAnythingElseGivesTheUsualRefusal)
{
    const QTemporaryDir temporary;
    const fs::path folder = temporary.path().toStdString();
    const fs::path lockFile = folder / DataFolderLock::fileName;
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    std::optional<DataFolderLock> lock = DataFolderLock::take(folder);
    ASSERT_TRUE(lock);
    const QString usual = DataFolderLock::heldElsewhereMessage(folder);
    // Recording 45 seconds must show up in the message that a refused start reads.
    lock->recordFinishingPrint(std::chrono::seconds(45));
    const QString told = DataFolderLock::heldElsewhereMessage(folder);
    EXPECT_TRUE(told.contains(QStringLiteral("within 45 s"))) << told.toStdString();

    const std::string record = testing::fileBytes(lockFile);
    const std::string process = std::to_string(::getpid());
    // The record is "finishing-print <process> <start> <seconds>\n". For process 1234 the prefix
    // "finishing-print 1234 " is 21 bytes, and `start` is the field from there up to the next
    // space.
    const std::size_t startAt = ("finishing-print " + process + " ").size();
    const std::string start = record.substr(startAt, record.find(' ', startAt) - startAt);
    const auto written = [](const std::string& process, const std::string& start, const std::string& seconds) {
        return "finishing-print " + process + " " + start + " " + seconds + "\n";
    };
    // Rebuilding the record from its fields proves the format before it is varied case by case.
    ASSERT_EQ(record, written(process, start, "45"));

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case breaks one rule of the record. Examples are its single line end, one space between
    // fields, digits without a sign or leading zero, a process that runs with the recorded start,
    // and a time above zero that fits a count.
    const Case cases[]{
        {"nothing", ""},
        {"no line end", record.substr(0, record.size() - 1)},
        {"a second record after it", record + record},
        {"another word", "finishing-prints" + record.substr(std::string("finishing-print").size())},
        {"a leading zero", written("0" + process, start, "45")},
        {"a sign", written("+" + process, start, "45")},
        {"two spaces", "finishing-print  " + process + " " + start + " 45\n"},
        {"a line end of another system", written(process, start, "45\r")},
        {"another start of this process's number", written(process, std::to_string(std::stoull(start) + 1), "45")},
        {"no process", written("0", start, "45")},
        {"a negative process", written("-1", start, "45")},
        {"a process number beyond any", written("99999999999999999999", start, "45")},
        {"no time to end in", written(process, start, "0")},
        {"a time to end in beyond any count", written(process, start, "99999999999")},
        {"bytes that are no text", std::string("\0\xff\n", 3)},
        {"a megabyte of it", std::string(1 << 20, 'f')},
    };
    for (const Case& theCase : cases) {
        testing::writeFile(lockFile, theCase.bytes);
        // The lock is still held by this process, so every case is a refusal, and none may give
        // the finishing text.
        EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder), usual) << theCase.name;
    }
    testing::writeFile(lockFile, record);
    // Writing the exact record back restores the finishing message, so the cases above failed only
    // for their bytes.
    EXPECT_EQ(DataFolderLock::heldElsewhereMessage(folder), told) << "the record itself, written again";
}

// What take() of `folder` found in a forked child after `prepare` (giving up root, as an
// operator's start would, or mounting): "taken", "guarding nothing", "unsearchable, guarding
// nothing", "unwritable, guarding nothing", "full, guarding nothing", "held elsewhere" or
// "refused: " and the path it names.
std::string takenInForkedChild(const fs::path& folder, const std::function<void()>& prepare)
{
    // prepare() runs before the try, so only take()'s own filesystem_error is turned into
    // "refused: " and its path.
    const std::optional<std::string> found = resultInForkedChild([&]() -> std::string {
        prepare();
        try {
            const std::optional<DataFolderLock> lock = DataFolderLock::take(folder);
            if (!lock) {
                return "held elsewhere";
            }
            switch (lock->coverage()) {
            case DataFolderLock::Coverage::guarded:
                return "taken";
            case DataFolderLock::Coverage::lockingUnsupported:
                return "guarding nothing";
            case DataFolderLock::Coverage::folderUnsearchable:
                return "unsearchable, guarding nothing";
            case DataFolderLock::Coverage::folderUnwritable:
                return "unwritable, guarding nothing";
            case DataFolderLock::Coverage::diskFull:
                return "full, guarding nothing";
            }
            // Reached only for a coverage value that the switch does not list.
            return "an unknown coverage";
        } catch (const fs::filesystem_error& error) {
            return "refused: " + error.path1().native();
        }
    });
    // "the child failed" stands for a child that gave no result.
    return found.value_or("the child failed");
}

// The file type and permissions of `path` itself, and its owner.
std::string entryKind(const fs::path& path)
{
    struct stat status {};
    // lstat describes a link itself rather than its target, so a dangling link is not reported as
    // missing.
    if (::lstat(path.c_str(), &status) != 0) {
        return "missing";
    }
    // Mode and owner, compared before and after take(), show whether take() replaced, chmodded or
    // chowned the entry.
    return std::to_string(status.st_mode) + " " + std::to_string(status.st_uid);
}

struct LockFileCase {
    const char* name;
    // Puts what the case has at the lock file's name.
    std::function<void()> place;
    // takenInForkedChild() as nobody.
    std::string expected;
};

// For each case: empties the lock file's name in `folder`, places the case's lock file, takes the
// lock as nobody and expects the case's outcome, the lock file left as placed, and nothing made at
// `outside` when one is given.
void expectTakenAsNobody(const fs::path& folder, const std::vector<LockFileCase>& cases, const fs::path& outside = {})
{
    const fs::path lockFile = folder / DataFolderLock::fileName;
    for (const LockFileCase& theCase : cases) {
        SCOPED_TRACE(theCase.name);
        // remove_all also clears a folder left at the name by an earlier case.
        fs::remove_all(lockFile);
        theCase.place();
        const std::string before = entryKind(lockFile);
        EXPECT_EQ(takenInForkedChild(folder, becomeNobody), theCase.expected);
        EXPECT_EQ(entryKind(lockFile), before);
        if (!outside.empty()) {
            // symlink_status also catches a dangling link made at `outside`, which exists()
            // through the link would miss.
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "made outside the data folder";
        }
    }
}

TEST(DataFolderLock, ALockFileInTheWayOrNotOpenableIsRefusedByNameAndLeftAsItWas)
{
    const QTemporaryDir temporary;
    const fs::path root = temporary.path().toStdString();
    // The temporary folder is opened to others so that nobody can reach the folders inside it.
    fs::permissions(root, fs::perms(0755));
    const fs::path folder = root / "data";
    const fs::path elsewhere = root / "elsewhere";
    for (const fs::path& made : {folder, elsewhere}) {
        fs::create_directory(made);
        // Both folders belong to nobody, so nobody could make files in them. Following the
        // dangling link would therefore create `target`, which the check after each case rules
        // out.
        ASSERT_EQ(::chown(made.c_str(), nobodyID, nobodyID), 0);
    }
    const fs::path lockFile = folder / "tolve-print-vaskel.lock";
    const fs::path target = elsewhere / "target.lock";

    expectTakenAsNobody(folder, {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0); }, "refused: " + lockFile.native()},
        {"a dangling link out of the folder", [&] { fs::create_symlink(target, lockFile); },
         "refused: " + lockFile.native()},
        {"a folder", [&] { fs::create_directory(lockFile); }, "refused: " + lockFile.native()},
        {"a file of another owner this user may not open",
         [&] {
             // Made by this process as its owner, so the file belongs to another user than nobody,
             // who may not open it with no permissions set.
             std::ofstream{lockFile};
             fs::permissions(lockFile, fs::perms::none);
         },
         "refused: " + lockFile.native()},
        {"an empty file of another owner this user may read",
         [&] {
             std::ofstream{lockFile};
             // A file that nobody may only read is still taken, so the lock needs no write access
             // to its file.
             fs::permissions(lockFile, fs::perms(0444));
         },
         "taken"},
    }, target);
}

// The folder "data" in `temporary`, root's, so that nobody may read it but not write in it.
fs::path folderOfRoots(const QTemporaryDir& temporary)
{
    const fs::path root = temporary.path().toStdString();
    // As above, so that nobody can reach `data`.
    fs::permissions(root, fs::perms(0755));
    const fs::path folder = root / "data";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    return folder;
}

// Replaces the lock file of `folder` with an empty one of root's with `permissions`.
void makeRootsLockFile(const fs::path& folder, fs::perms permissions)
{
    const fs::path lockFile = folder / DataFolderLock::fileName;
    // Any earlier lock file is removed first, so the new one is made fresh with this process as
    // owner.
    fs::remove(lockFile);
    std::ofstream{lockFile};
    fs::permissions(lockFile, permissions);
}

// Makes every later `call` of this process fail with `error`, as a file system that cannot do what
// it asks would; for forked children only, since it cannot be undone.
void refuseCall(long call, int error)
{
    // Loads the system call number. If it equals `call`, it falls through to return `error` as
    // errno; otherwise it jumps one instruction ahead to allow the call.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    if (!installFilter(program)) {
        throw std::runtime_error("the kernel refused the filter");
    }
}

// Where the lock file is missing and cannot be made because the folder cannot be written or its
// disk is full, or where this user may not even look into the folder, nothing can be written there
// either: the start goes on unguarded, and only a lock file that stands there and cannot be used
// is refused. A lock file made beforehand in a folder this user may search is taken as anywhere
// else.
TEST(DataFolderLock, AFolderThatCannotBeSearchedOrWrittenIsUnguardedNotRefused)
{
    const QTemporaryDir temporary;
    const fs::path folder = folderOfRoots(temporary);
    const fs::path lockFile = folder / DataFolderLock::fileName;
    const auto makeLockFile = [&](fs::perms permissions) { makeRootsLockFile(folder, permissions); };

    expectTakenAsNobody(folder, {
        {"no lock file", [] {}, "unwritable, guarding nothing"},
        {"a lock file this user may read", [&] { makeLockFile(fs::perms(0444)); }, "taken"},
        {"a lock file this user may not open", [&] { makeLockFile(fs::perms::none); }, "refused: " + lockFile.native()},
    });

    // Now nobody may not even search it: nothing there is to be removed, whatever stands inside.
    fs::permissions(folder, fs::perms(0666));
    expectTakenAsNobody(folder, {
        {"no lock file in a folder this user may not search", [] {}, "unsearchable, guarding nothing"},
        {"a lock file this user may read in a folder this user may not search", [&] { makeLockFile(fs::perms(0444)); },
         "unsearchable, guarding nothing"},
    });
    // The folder is made searchable again and emptied, so the cases below start from no lock file.
    fs::permissions(folder, fs::perms(0755));
    fs::remove(lockFile);

    // A refused open with a quota error counts as a full disk, not as an unwritable folder.
    EXPECT_EQ(takenInForkedChild(folder, [] { refuseCall(SYS_openat, EDQUOT); }), "full, guarding nothing")
        << "this user's quota used up";

    struct Mount {
        const char* name;
        std::optional<std::string> (*mount)(const fs::path& folder, const std::function<void()>& prepare);
        // takenInForkedChild() there without a lock file; with one, it is taken.
        const char* withoutLockFile;
    };
    for (const Mount& mount : {Mount{"a read-only file system", mountReadOnlyFileSystem, "unwritable, guarding nothing"},
                               Mount{"a file system without free inodes", mountFileSystemWithoutFreeInodes,
                                     "full, guarding nothing"}}) {
        // If either mount cannot be had, GTEST_SKIP ends the whole test; the expectations above
        // have already run by then.
        if (const std::optional<std::string> reason
            = mountUnavailable([&](const fs::path& probe) { return mount.mount(probe, {}); })) {
            GTEST_SKIP() << mount.name << " cannot be had: " << *reason;
        }
        for (const bool lockFileBefore : {false, true}) {
            SCOPED_TRACE(std::string(mount.name) + (lockFileBefore ? " with a lock file" : ""));
            const std::string found = takenInForkedChild(folder, [&] {
                const auto placed = [&] {
                    // The lock file, when wanted, is made through the callback handed to the
                    // mount.
                    if (lockFileBefore) {
                        makeLockFile(fs::perms(0644));
                    }
                };
                // A failed mount throws out of prepare instead of going on to take the lock in a
                // folder that is not mounted.
                if (const std::optional<std::string> reason = mount.mount(folder, placed)) {
                    throw std::runtime_error(*reason);
                }
            });
            // A lock file already standing is opened and locked, even though the file system takes
            // no new files.
            EXPECT_EQ(found, lockFileBefore ? "taken" : mount.withoutLockFile);
        }
    }
}

// Where the record cannot be written, a start refused meanwhile reads the usual words.
TEST(DataFolderLock, ARecordThatCannotBeWrittenLeavesTheUsualRefusal)
{
    const QTemporaryDir temporary;
    const fs::path folder = folderOfRoots(temporary);
    const fs::path lockFile = folder / DataFolderLock::fileName;
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const std::string usual = DataFolderLock::heldElsewhereMessage(folder).toStdString();
    // In a forked child after `prepare`: what a second start reads once the lock's holder recorded
    // a finishing print.
    const auto refusalAfterRecord = [&](const std::function<void()>& prepare) {
        return resultInForkedChild([&]() -> std::string {
                   prepare();
                   std::optional<DataFolderLock> lock = DataFolderLock::take(folder);
                   // Only a guarding lock can record, so an unguarded take is reported rather than
                   // tested.
                   if (!lock || !lock->guards()) {
                       return "not taken";
                   }
                   lock->recordFinishingPrint(std::chrono::seconds(60));
                   // The second take() in the same child must be refused while the first lock is
                   // held, so it reads the refusal message.
                   return DataFolderLock::take(folder) ? "taken twice"
                                                       : DataFolderLock::heldElsewhereMessage(folder).toStdString();
               })
            .value_or("the child failed");
    };
    makeRootsLockFile(folder, fs::perms(0666));
    // Only the first words are checked, since the rest carries the folder and the time.
    EXPECT_TRUE(refusalAfterRecord(becomeNobody).starts_with("The velko print vaskel program using"))
        << "a lock file this user may write";
    makeRootsLockFile(folder, fs::perms(0444));
    // Where nobody may only read the lock file, the lock is taken but the record cannot be
    // written, so the usual message is read.
    EXPECT_EQ(refusalAfterRecord(becomeNobody), usual) << "a lock file this user may only read";
    fs::remove(lockFile);

    using Mount = std::optional<std::string> (*)(const fs::path& folder, const std::function<void()>& prepare);
    for (const auto& [name, mount] : {std::pair<const char*, Mount>{"a read-only file system", mountReadOnlyFileSystem},
                                      std::pair<const char*, Mount>{"a full disk", mountFullFileSystem}}) {
        if (const std::optional<std::string> reason
            = mountUnavailable([&](const fs::path& probe) { return mount(probe, {}); })) {
            GTEST_SKIP() << name << " cannot be had: " << *reason;
        }
        // Root's 0644 lock file is made before the mount, so it can be locked, but the record
        // cannot be written to it there.
        EXPECT_EQ(refusalAfterRecord([&] {
                      if (const std::optional<std::string> reason
                          = mount(folder, [&] { makeRootsLockFile(folder, fs::perms(0644)); })) {
                          throw std::runtime_error(*reason);
                      }
                  }),
                  usual)
            << name;
    }
}

TEST(DataFolderLock, AFileSystemThatCannotLockLeavesTheFolderUnguarded)
{
    const QTemporaryDir temporary;
    const fs::path folder = temporary.path().toStdString();
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        // Both errors from flock mean the file system cannot lock, so the start goes on unguarded.
        EXPECT_EQ(takenInForkedChild(folder, [error] { refuseCall(SYS_flock, error); }), "guarding nothing") << error;
    }
    // The same folder without the refused call is guarded, so the errors above alone decide the
    // result.
    EXPECT_EQ(takenInForkedChild(folder, [] {}), "taken");
}

TEST(DataFolderLock, TheStartsMessagesNameTheFolderOrTheLockFileInBothLanguages)
{
    const fs::path folder = "/home/operator/.local/share/TOLVE PRINT VASKEL";
    struct Case {
        QString (*message)(const fs::path&);
        const char* english;
        QString chinese;
    };
    const Case cases[]{
        {DataFolderLock::heldElsewhereMessage,
         "Another velko print vaskel window is using the data folder \"/home/operator/.local/share/TOLVE PRINT "
         "VASKEL\". Close that window before starting again; this start read and changed no file.",
         QStringLiteral("另一个 velko print vaskel 窗口正在使用数据文件夹“/home/operator/.local/share/TOLVE PRINT "
                        "VASKEL”。请先关闭那个窗口再启动；本次启动未读取或更改任何文件。")},
        {DataFolderLock::unusableFileMessage,
         "The lock file \"/home/operator/.local/share/TOLVE PRINT VASKEL/tolve-print-vaskel.lock\", which keeps a "
         "second velko print vaskel window off the data folder, is not an ordinary file or cannot be opened by this "
         "user. Remove it, or replace it with an empty file this user may read, then start again; this start read "
         "and changed no file.",
         QStringLiteral("锁文件“/home/operator/.local/share/TOLVE PRINT VASKEL/tolve-print-vaskel.lock”用于防止第二个 "
                        "velko print vaskel 窗口同时使用数据文件夹，但它不是普通文件，或当前用户无法打开它。请删除它，"
                        "或换成当前用户可以读取的空文件，然后再启动；本次启动未读取或更改任何文件。")},
        {DataFolderLock::unguardedMessage,
         "The data folder \"/home/operator/.local/share/TOLVE PRINT VASKEL\" is on a file system that cannot lock "
         "files, so a second velko print vaskel window on it is not refused. Start only one window on this folder; "
         "two would overwrite each other's files.",
         QStringLiteral("数据文件夹“/home/operator/.local/share/TOLVE PRINT VASKEL”所在的文件系统不支持文件锁，因此"
                        "不会拒绝在它上面启动第二个 velko print vaskel 窗口。请只在该文件夹上启动一个窗口；两个窗口会"
                        "互相覆盖文件。")},
        {DataFolderLock::unwritableFolderMessage,
         "The data folder \"/home/operator/.local/share/TOLVE PRINT VASKEL\" cannot be written: it is read-only, or "
         "this user may not write in it. The lock file that keeps a second velko print vaskel window off the folder "
         "cannot be made there, so a second window on it is not refused. To keep layouts, presets, jobs and records "
         "in this folder, make it writable for this user, then start again.",
         QStringLiteral("数据文件夹“/home/operator/.local/share/TOLVE PRINT VASKEL”无法写入：它是只读的，或当前用户无权"
                        "在其中写入。因此无法创建用于防止第二个 velko print vaskel 窗口同时使用该文件夹的锁文件，也不会"
                        "拒绝在它上面启动第二个窗口。如需在该文件夹中保存排版、预设、任务和记录，请让当前用户可以写入它，"
                        "然后再启动。")},
        {DataFolderLock::unsearchableFolderMessage,
         "The data folder \"/home/operator/.local/share/TOLVE PRINT VASKEL\" cannot be opened: this user may not look "
         "inside it. The lock file that keeps a second velko print vaskel window off the folder can be neither made "
         "nor opened there, so a second window on it is not refused. To keep layouts, presets, jobs and records in "
         "this folder, let this user open it and write in it, then start again.",
         QStringLiteral("数据文件夹“/home/operator/.local/share/TOLVE PRINT VASKEL”无法打开：当前用户无权查看其中的内容。"
                        "因此无法创建或打开用于防止第二个 velko print vaskel 窗口同时使用该文件夹的锁文件，也不会拒绝在"
                        "它上面启动第二个窗口。如需在该文件夹中保存排版、预设、任务和记录，请让当前用户可以打开并写入它，"
                        "然后再启动。")},
        {DataFolderLock::fullDiskMessage,
         "The data folder \"/home/operator/.local/share/TOLVE PRINT VASKEL\" cannot be written: the disk holding it "
         "has no room for new files, or this user's quota on it is used up. The lock file that keeps a second velko "
         "print vaskel window off the folder cannot be made there, so a second window on it is not refused. To keep "
         "layouts, presets, jobs and records in this folder, delete files you no longer need from that disk, then "
         "start again.",
         QStringLiteral("数据文件夹“/home/operator/.local/share/TOLVE PRINT VASKEL”无法写入：它所在的磁盘已无法容纳新"
                        "文件，或当前用户在该磁盘上的配额已用完。因此无法创建用于防止第二个 velko print vaskel 窗口同时"
                        "使用该文件夹的锁文件，也不会拒绝在它上面启动第二个窗口。如需在该文件夹中保存排版、预设、任务和"
                        "记录，请从该磁盘上删除不再需要的文件，然后再启动。")},
    };
    // Every message is checked in English and in simplified Chinese for the same folder.
    for (const Case& theCase : cases) {
        {
            // The inner block ends the English override before the Chinese one is set.
            const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
            EXPECT_EQ(theCase.message(folder), QString::fromUtf8(theCase.english));
        }
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        EXPECT_EQ(theCase.message(folder), theCase.chinese);
    }
}

} // namespace
} // namespace vaskel
