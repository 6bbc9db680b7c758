#include "base/staged_file.h"

#include "base/atomic_file.h"
#include "forked_child.h"
#include "interrupted_write.h"
#include "written_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

using testing::fileBytes;
using testing::permissions;
using testing::ScopedUmask;

class StagedFileTest : public testing::WrittenFolderTest {
protected:
    // The hidden names of this program's temporaries in the folder.
    std::set<std::string> temporaries() const
    {
        std::set<std::string> names;
        for (const std::string& name : entries()) {
            if (name.starts_with(temporaryNamePrefix)) {
                names.insert(name);
            }
        }
        return names;
    }
};

// `operation` in a forked child, on a file system with unnamed files or, as on one without them,
// with every O_TMPFILE refused.
std::optional<std::string> inChild(bool unnamedFiles, const std::function<std::string()>& operation)
{
    return resultInForkedChild([&] {
        if (!unnamedFiles && !refuseUnnamedFiles()) {
            return std::string("no filter");
        }
        return operation();
    });
}

// A crash in the middle of a write: the target keeps its old bytes. With unnamed files nothing is
// left; without them the hidden file stays until the next write into the folder sweeps it.
TEST_F(StagedFileTest, AWriteKilledHalfwayLeavesTheOldTargetAndNothingThatOutlivesTheNextWrite)
{
    const fs::path target = folder_ / "layout.json";
    const fs::path source = folder_ / "source.pdf";
    std::ofstream(source, std::ios::binary) << std::string(1 << 20, 's');
    struct WriteCase { const char* name; std::function<void()> write; };
    const WriteCase writes[] = {
        {"replace", [&] { replaceFileAtomically(target, std::string(1 << 20, 'n')); }},
        {"copy", [&] { copyFileAtomically(source, target); }},
    };
    for (const auto& [name, write] : writes) {
        for (const bool unnamedFiles : {true, false}) {
            SCOPED_TRACE(::testing::Message() << name << (unnamedFiles ? " unnamed" : " named"));
            replaceFileAtomically(target, "old");
            EXPECT_TRUE(killedWritingPast(64 << 10, [&] {
                if (!unnamedFiles && !refuseUnnamedFiles()) {
                    return;
                }
                write();
            }));
            EXPECT_EQ(fileBytes(target), "old");
            EXPECT_EQ(temporaries().size(), unnamedFiles ? 0u : 1u);

            replaceFileAtomically(target, "new");
            EXPECT_EQ(fileBytes(target), "new");
            EXPECT_EQ(entries(), (std::set<std::string>{"layout.json", "source.pdf"}));
        }
    }
}

// Another instance of the program may be writing in the same folder: its file is locked. Names
// that are not the program's temporaries, links and anything but regular files stay too.
TEST_F(StagedFileTest, TheSweepRemovesOnlyAbandonedTemporariesOfThisProgram)
{
    const std::string abandoned = ".tolve-roll-6F9619FF-8B86-D011-B42D-00C04FC964FF.pdf";
    std::ofstream(folder_ / abandoned) << "partial";
    const std::string busyName = temporaryName("file");
    std::ofstream(folder_ / busyName) << "being written";
    const int busy = ::open((folder_ / busyName).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    std::ofstream(folder_ / "tolve-print-vaskel.lock") << "instance";
    std::ofstream(folder_ / ".queue.json.Ab12Cd") << "not ours";
    std::ofstream(folder_ / "queue.json") << "[]";
    const fs::path folder = folder_ / temporaryName("folder");
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo((folder_ / temporaryName("fifo")).c_str(), 0600), 0);
    const fs::path outside = folder / "kept";
    std::ofstream(outside) << "kept";
    fs::create_symlink(outside, folder_ / temporaryName("link"));
    std::set<std::string> expected = entries();
    expected.erase(abandoned);

    removeStaleTemporaries(folder_);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(fileBytes(outside), "kept");
    EXPECT_EQ(fileBytes(folder_ / busyName), "being written");

    // Once its writer is gone, the file is abandoned.
    ::close(busy);
    removeStaleTemporaries(folder_);
    expected.erase(busyName);
    EXPECT_EQ(entries(), expected);
    EXPECT_NO_THROW(removeStaleTemporaries(folder_ / "missing"));
}

// Only the exact form of the program's own names is swept: a file of the operator's whose name
// merely looks alike stays, unlocked as it is.
TEST_F(StagedFileTest, NamesThatOnlyLookLikeTemporariesStay)
{
    const std::string uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const std::set<std::string> nearMisses = {
        ".tolve-notes.txt",
        ".tolve-",
        ".tolve-file-",
        ".tolve-" + uuid,
        ".tolve--" + uuid,
        ".tolve-File-" + uuid,
        ".tolve-my-file-" + uuid,
        ".tolve-file" + uuid,
        ".tolve-file-6f9619ff-8b86-d011-b42d-00c04fc964ff",
        ".tolve-file-{" + uuid + "}",
        ".tolve-file-" + uuid.substr(1),
        ".tolve-file-6F9619FF8-B86-D011-B42D-00C04FC964FF",
        ".tolve-file-6F9619FG-8B86-D011-B42D-00C04FC964FF",
        ".tolve-file-" + uuid + "0",
        ".tolve-roll-" + uuid + ".",
        ".tolve-roll-" + uuid + ".PDF",
        ".tolve-roll-" + uuid + ".pdf~",
        ".tolve-roll-" + uuid + ".pdf.txt",
        "tolve-file-" + uuid,
        "..tolve-file-" + uuid,
    };
    const std::string generated[] = {".tolve-file-" + uuid, ".tolve-mask-" + uuid, ".tolve-roll-" + uuid + ".pdf",
                                     temporaryName("page", ".pdf")};
    for (const std::string& name : nearMisses) {
        std::ofstream(folder_ / name) << "the operator's";
    }
    for (const std::string& name : generated) {
        std::ofstream(folder_ / name) << "partial";
    }

    removeStaleTemporaries(folder_);
    EXPECT_EQ(entries(), nearMisses);
}

// The staged file is reached again through path() (as the PDF checks reach it), has a name in the
// folder only where it must, and survives the sweeps of other writers meanwhile.
TEST_F(StagedFileTest, AStagedFileIsWrittenThroughItsPathAndTakesTheTargetsPlace)
{
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed" : "named");
        const fs::path target = folder_ / "roll.pdf";
        replaceFileAtomically(target, "old");
        const auto outcome = inChild(unnamedFiles, [&] {
            StagedFile staged(target, "roll", ".pdf");
            staged.write("%PDF-");
            std::ofstream(staged.path(), std::ios::binary | std::ios::app) << "1.5";
            removeStaleTemporaries(folder_);
            const std::set<std::string> hidden = temporaries();
            staged.replaceTarget();
            return std::to_string(hidden.size()) + (hidden.empty() ? "" : " " + *hidden.begin());
        });
        ASSERT_TRUE(outcome);
        if (unnamedFiles) {
            EXPECT_EQ(*outcome, "0");
        } else {
            EXPECT_TRUE(outcome->starts_with("1 .tolve-roll-") && outcome->ends_with(".pdf")) << *outcome;
            EXPECT_EQ(outcome->size(), std::string("1 .tolve-roll-").size() + 36 + 4) << *outcome;
        }
        EXPECT_EQ(fileBytes(target), "%PDF-1.5");
        EXPECT_EQ(entries(), std::set<std::string>{"roll.pdf"});
    }
}

// A writer that failed on path() reports the target; an error about any other file stays as it is.
TEST_F(StagedFileTest, ErrorsAboutTheStagedFileNameTheTarget)
{
    const fs::path target = folder_ / "roll.pdf";
    const StagedFile staged(target, "roll", ".pdf");
    const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
    const fs::filesystem_error named = staged.namingTarget(fs::filesystem_error("cannot close", staged.path(), full));
    EXPECT_EQ(named.path1(), target);
    EXPECT_TRUE(named.path2().empty());
    EXPECT_EQ(named.code(), full);
    EXPECT_STREQ(named.what(), fs::filesystem_error("cannot write", target, full).what());

    const fs::path mask = folder_ / "mask.bin";
    const fs::filesystem_error other = staged.namingTarget(fs::filesystem_error("cannot open", mask, full));
    EXPECT_EQ(other.path1(), mask);
    EXPECT_STREQ(other.what(), fs::filesystem_error("cannot open", mask, full).what());
}

// A layout or a journal the operator made private must not become readable by others; a symbolic
// link is replaced, so it passes on nothing.
TEST_F(StagedFileTest, AReplacementKeepsThePermissionsOfTheFileItReplaces)
{
    const ScopedUmask umask(022);
    const fs::path target = folder_ / "journal.json";
    for (const mode_t mode : {0600, 0640, 0444, 0705}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        replaceFileAtomically(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        replaceFileAtomically(target, "new");
        EXPECT_EQ(permissions(target), mode);
        EXPECT_EQ(fileBytes(target), "new");
    }
    const fs::path linked = folder_ / "private";
    replaceFileAtomically(linked, "private");
    ASSERT_EQ(::chmod(linked.c_str(), 0600), 0);
    fs::remove(target);
    fs::create_symlink(linked, target);
    replaceFileAtomically(target, "new");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(permissions(target), 0644u);
    EXPECT_EQ(fileBytes(linked), "private");
}

// Two imports of one profile may race: the copy that is there first stays, whatever it holds.
TEST_F(StagedFileTest, CreatingTheTargetNeverReplacesWhatIsThere)
{
    const ScopedUmask umask(027);
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed" : "named");
        const fs::path target = folder_ / "profile.icc";
        const fs::path dangling = folder_ / "dangling.icc";
        fs::create_symlink(folder_ / "nowhere", dangling);
        const auto outcome = inChild(unnamedFiles, [&] {
            std::string created;
            for (const fs::path& path : {target, target, dangling}) {
                StagedFile staged(path);
                staged.write(path == target && created.empty() ? "first" : "second");
                created += staged.createTarget() ? "+" : "-";
            }
            return created;
        });
        EXPECT_EQ(outcome, "+--");
        EXPECT_EQ(fileBytes(target), "first");
        EXPECT_EQ(permissions(target), 0640u);
        EXPECT_TRUE(fs::is_symlink(dangling));
        EXPECT_EQ(entries(), (std::set<std::string>{"dangling.icc", "profile.icc"}));
        fs::remove(target);
        fs::remove(dangling);
    }
}

} // namespace
} // namespace vaskel
