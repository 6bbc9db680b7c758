/*
 * Tests the settings preservation service's two halves: capture walks the given roots into a
 * sorted snapshot of typed, hashed entries, and compare matches two snapshots path by path. The
 * capture tests build trees under a temporary folder. Several pass an observer that the service
 * calls at named capture points, which the tests use to change files mid-read or to request a stop
 * at an exact step. Each capture fixture holds an English language override so diagnostics can be
 * matched against fixed English texts, and other tests switch language to check the translations.
 * The compare tests build snapshots directly from entries, with a zero timestamp and no root list.
 */
#include "printcore/settings_preservation_service.h"

#include "base/json_decoding.h"
#include "base/operation_cancelled.h"
#include "base/json_writer.h"
#include "localization/vaskel_language.h"
#include "forked_child.h"
#include "qstring_printer.h"
#include "test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vaskel {

// Lets GoogleTest show entries in failure messages.
static void PrintTo(const ProtectedSettingsFile& file, std::ostream* out)
{
    *out << file.path.toStdString() << ": " << file.status.rawValue() << ' ' << file.sha256.value_or("-").toStdString()
         << ' ' << file.diagnostic.value_or("-").toStdString();
}

namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using Status = ProtectedSettingsFileStatus;
using SettingsPreservationService::CapturePoint;

// Hex SHA-256 digests the tests expect: helloDigest for a file holding "hello", and emptyDigest
// for an empty file. The compare tests reuse them simply as two different digests.
const QString helloDigest = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";
const QString emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The English diagnostics the service attaches to entries. They match only while the English
// override is in force; the language test checks them against their translations.
const QString fileChanged = "The file changed while it was being read. Check again.";
const QString folderChanged = "The directory changed while it was being read. Check again.";
const QString linkRecorded = "The link target was recorded without following it. This path cannot be confirmed unchanged.";
const QString notRead = "This is not a regular file or directory. Its contents were not read.";
const QString notUtf8 = "The file name is not valid UTF-8.";
const QString notLocal = "Only local file paths are supported.";

// Stamps both the access and the modification time of `file`. AT_SYMLINK_NOFOLLOW means a link is
// stamped itself rather than through to its target.
void setModificationTime(const fs::path& file, timespec time)
{
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
}

// Leaves a Unix-domain socket file at `file` by binding a stream socket there. Closing the
// descriptor keeps the file in place, which is all the capture needs to meet.
void makeSocket(const fs::path& file)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, so the path plus its terminating zero must fit before strcpy
    // copies it in.
    ASSERT_LT(file.native().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, file.c_str());
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    ::close(descriptor);
}

// Builds an expected entry from a filesystem path. The digest and diagnostic default to absent, as
// they are for folders and missing items.
ProtectedSettingsFile entry(const fs::path& path, Status status, std::optional<QString> sha256 = {},
                            std::optional<QString> diagnostic = {})
{
    return {QString::fromStdString(path.native()), status, std::move(sha256), std::move(diagnostic)};
}

// Fixture for the capture tests: each test gets a fresh temporary folder, and every path it builds
// lies under root().
class SettingsCaptureTest : public ::testing::Test {
protected:
    // QTemporaryDir cannot name, and so cannot remove, entries whose names are not UTF-8.
    void TearDown() override { fs::remove_all(root() / "tree"); }

    fs::path root() const { return fs::path(folder_.path().toStdString()); }

    // Dereferences without a check, so every path given must convert to a FileURL.
    static FileURL url(const fs::path& path) { return *FileURL::fromPath(path); }

    // Converts the paths to file URLs and captures them with no stop token, handing `observer`
    // through to the service.
    static ProtectedSettingsSnapshot captured(const std::vector<fs::path>& paths,
                                              const SettingsPreservationService::CaptureObserver& observer = {})
    {
        std::vector<FileURL> urls;
        for (const fs::path& path : paths) {
            urls.push_back(url(path));
        }
        return SettingsPreservationService::capture(urls, observer);
    }

    // root/tree with sub/b.txt ("bee") and a.txt ("hello").
    fs::path makeTree() const
    {
        const fs::path tree = root() / "tree";
        fs::create_directories(tree / "sub");
        writeFile(tree / "a.txt", "hello");
        writeFile(tree / "sub" / "b.txt", "bee");
        return tree;
    }

    // Held for each test's lifetime so captured diagnostics come out in English and match the
    // constants above.
    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    QTemporaryDir folder_;
};

// One capture over four roots: a tree holding every kind of item, a link to a folder given as a
// root, a path that does not exist, and a path that runs through a regular file.
TEST_F(SettingsCaptureTest, RecordsEveryKindOfItemInATreeWithoutFollowingLinks)
{
    const fs::path tree = makeTree();
    writeFile(tree / "empty", "");
    // Two MiB plus 17 bytes. Its digest is checked below against one whole-content hash, so
    // however the service reads it, the result must equal hashing all of it at once.
    const std::string large(2 * 1024 * 1024 + 17, 'x');
    writeFile(tree / "large", large);
    // A relative link. Like folder-link, it is recorded as a link and not followed to b.txt.
    fs::create_symlink("sub/b.txt", tree / "link");
    // A link to sub given as a root. Its entry carries the digest of its target path text, and
    // nothing under sub is listed again through it.
    fs::create_symlink(tree / "sub", root() / "folder-link");
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0644), 0);
    makeSocket(tree / "socket");
    const fs::path missing = root() / "missing";
    // A path whose parent is a regular file. It is expected as missing, just like a path that does
    // not exist.
    const fs::path throughFile = tree / "a.txt" / "below";

    const ReferenceDate before = ReferenceDate::now();
    // The two times taken around the call bound the snapshot's timestamp.
    const ProtectedSettingsSnapshot snapshot = captured({tree, root() / "folder-link", missing, throughFile});
    const ReferenceDate after = ReferenceDate::now();

    const auto digestOf = [](const std::string& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex());
    };
    // Entries come out sorted by path, whatever order the roots were given in. folder-link and
    // missing sort ahead of tree, and tree/a.txt/below falls between tree/a.txt and tree/empty.
    // The FIFO and the socket are typed but not read, so they carry no digest.
    const std::vector<ProtectedSettingsFile> expected{
        entry(root() / "folder-link", Status::symbolicLink, digestOf((tree / "sub").native()), linkRecorded),
        entry(missing, Status::missing),
        entry(tree, Status::directory),
        entry(tree / "a.txt", Status::regularFile, helloDigest),
        entry(throughFile, Status::missing),
        entry(tree / "empty", Status::regularFile, emptyDigest),
        entry(tree / "fifo", Status::unsupported, {}, notRead),
        entry(tree / "large", Status::regularFile, digestOf(large)),
        entry(tree / "link", Status::symbolicLink, "8792787d36836ac259ca93c2cd818a852c2cd1009b0243010c188f028c99a040", linkRecorded),
        entry(tree / "socket", Status::unsupported, {}, notRead),
        entry(tree / "sub", Status::directory),
        entry(tree / "sub" / "b.txt", Status::regularFile, "62cb81b5904a262ffaeed02abef36bfc540b09f964b8b0b636662f77ffce6714"),
    };
    EXPECT_EQ(snapshot.files, expected);

    EXPECT_EQ(snapshot.schemaVersion, 1);
    // The root paths are sorted the same way and still include the two roots that name nothing on
    // disk.
    EXPECT_EQ(snapshot.rootPaths, (QStringList{expected[0].path, expected[1].path, expected[2].path, expected[4].path}));
    EXPECT_TRUE(snapshot.timestamp >= before && snapshot.timestamp <= after);
}

TEST_F(SettingsCaptureTest, EmptyRequestGivesAnEmptySnapshot)
{
    const ProtectedSettingsSnapshot snapshot = captured({});
    EXPECT_EQ(snapshot.schemaVersion, 1);
    EXPECT_TRUE(snapshot.rootPaths.isEmpty());
    EXPECT_TRUE(snapshot.files.empty());
}

TEST_F(SettingsCaptureTest, StopEndsTheCaptureAtTheNextItemOrChunk)
{
    const fs::path tree = makeTree();
    std::stop_source stopped;
    // A token that is already stopped when capture starts is enough to make it throw.
    stopped.request_stop();
    EXPECT_THROW(SettingsPreservationService::capture({url(tree)}, {}, stopped.get_token()), OperationCancelled);

    // Asked to stop once the first file's attributes are read: that file is not hashed and nothing
    // after it is visited.
    std::stop_source stop;
    std::vector<std::string> observed;
    // Records every callback and requests a stop once a.txt's attributes are read. The tree gets
    // no callback before a.txt, so `observed` holding only a.txt shows that neither a.txt's hash
    // point nor any later item was reached.
    const auto stopAtFirstFile = [&](CapturePoint point, const std::string& path) {
        observed.push_back(path);
        if (point == CapturePoint::fileAttributesRead) {
            stop.request_stop();
        }
    };
    EXPECT_THROW(SettingsPreservationService::capture({url(tree)}, stopAtFirstFile, stop.get_token()), OperationCancelled);
    EXPECT_EQ(observed, std::vector<std::string>{(tree / "a.txt").native()});
}

TEST_F(SettingsCaptureTest, RootsAreStandardisedAndEachItemIsRecordedOnce)
{
    const fs::path tree = makeTree();
    const std::string base = tree.native();
    // Roots are normalised by their text: `sub/..`, `.` and doubled or trailing slashes collapse,
    // `..` above / stays at /, and `nowhere/..` vanishes even though nowhere does not exist. The
    // five roots reduce to four distinct sorted paths, two of them both naming tree.
    const ProtectedSettingsSnapshot snapshot = captured({
        base + "/sub/../a.txt",
        base + "//sub/./b.txt/",
        base + "/",
        base + "/../tree/sub",
        "/../" + base.substr(1) + "/nowhere/..",
    });
    EXPECT_EQ(snapshot.rootPaths,
              (QStringList{QString::fromStdString(base), QString::fromStdString(base + "/a.txt"),
                           QString::fromStdString(base + "/sub"), QString::fromStdString(base + "/sub/b.txt")}));
    QStringList paths;
    for (const ProtectedSettingsFile& file : snapshot.files) {
        paths.push_back(file.path);
    }
    // The roots overlap, since tree contains all the others, yet each item is recorded once, so
    // the file list equals the root list.
    EXPECT_EQ(paths, snapshot.rootPaths);
}

TEST_F(SettingsCaptureTest, UrlThatIsNoLocalFileIsUnreadableAndReplacesTheWalkedEntry)
{
    const fs::path tree = makeTree();
    // A non-file URL whose path, once normalised, equals the local root tree/a.txt.
    const auto remote = FileURL::fromString("https://example.com" + tree.native() + "/sub/../a.txt");
    ASSERT_TRUE(remote);
    const ProtectedSettingsSnapshot snapshot = SettingsPreservationService::capture({url(tree / "a.txt"), *remote});
    // The remote URL adds no root of its own, because it merges with the local a.txt. That entry
    // is replaced by an unreadable one with no digest.
    EXPECT_EQ(snapshot.rootPaths, QStringList{QString::fromStdString((tree / "a.txt").native())});
    EXPECT_EQ(snapshot.files, std::vector{entry(tree / "a.txt", Status::unreadable, {}, notLocal)});
}

TEST_F(SettingsCaptureTest, NamesThatAreNotUtf8AreUnreadableAndNotEntered)
{
    const fs::path tree = root() / "tree";
    // The bytes \xC0\xAF and \xFF are not valid UTF-8. The folder gets a file inside that must
    // stay unlisted.
    fs::create_directories(tree / "folder\xC0\xAF");
    writeFile(tree / "folder\xC0\xAF" / "inside", "hello");
    writeFile(tree / "name\xFF", "hello");

    const ProtectedSettingsSnapshot snapshot = captured({tree});
    const QString base = QString::fromStdString(tree.native());
    // Each invalid byte shows as one U+FFFD in the recorded path, so the folder name gets two. The
    // folder is unreadable and its child absent, so an invalid name ends the walk there.
    const std::vector<ProtectedSettingsFile> expected{
        entry(tree, Status::directory),
        {base + QString::fromUtf8("/folder\xEF\xBF\xBD\xEF\xBF\xBD"), Status::unreadable, {}, notUtf8},
        {base + QString::fromUtf8("/name\xEF\xBF\xBD"), Status::unreadable, {}, notUtf8},
    };
    EXPECT_EQ(snapshot.files, expected);
    // With the replacement characters, the paths are valid text, so writing the snapshot as JSON
    // does not throw.
    EXPECT_NO_THROW(writeJson(snapshot.toJson())) << "a snapshot is always storable";
}

// One race: when the observer reaches `point` for the target path, it runs `change`. The entry
// must then have `status` and `diagnostic`, and no digest.
struct ChangeWhileReadingCase {
    const char* name;
    CapturePoint point;
    // What another process does to root/tree/a.txt (file points) or root/tree (folder point).
    std::function<void(const fs::path&)> change;
    ProtectedSettingsFileStatus status;
    std::optional<QString> diagnostic;
};

TEST_F(SettingsCaptureTest, ChangesWhileReadingAreNeverTakenForAConsistentState)
{
    // A fixed time unlike the fresh file's own, so restamping is a change by itself even though
    // the content stays the same.
    const timespec earlier{1'600'000'000, 250};
    const std::vector<ChangeWhileReadingCase> cases{
        {"appended", CapturePoint::fileContentHashed, [](const fs::path& file) { writeFile(file, "hello, world"); },
         Status::unreadable, fileChanged},
        {"modification time only", CapturePoint::fileContentHashed,
         [&](const fs::path& file) { setModificationTime(file, earlier); }, Status::unreadable, fileChanged},
        {"replaced by an identical copy", CapturePoint::fileContentHashed,
         [](const fs::path& file) {
             // The copy gets a.txt's content and modification time and then takes its name. It
             // still counts as a change, so the check does not rest on content and time alone.
             struct stat original {};
             ASSERT_EQ(::stat(file.c_str(), &original), 0);
             const fs::path copy = file.parent_path() / "copy";
             writeFile(copy, "hello");
             setModificationTime(copy, original.st_mtim);
             fs::rename(copy, file);
         },
         Status::unreadable, fileChanged},
        {"swapped for a FIFO before the open", CapturePoint::fileAttributesRead,
         [](const fs::path& file) {
             // The item is replaced after its attributes were read, so the item opened later is
             // not the one those attributes describe.
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
         },
         Status::unreadable, fileChanged},
        {"swapped for a link before the open", CapturePoint::fileAttributesRead,
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink("sub/b.txt", file);
         },
         Status::unreadable, fileChanged},
        {"removed before the open", CapturePoint::fileAttributesRead, [](const fs::path& file) { fs::remove(file); },
         Status::missing, std::nullopt},
        {"file created in the folder", CapturePoint::folderChildrenWalked,
         [](const fs::path& folder) { writeFile(folder / "new", ""); }, Status::unreadable, folderChanged},
        {"file deleted from the folder", CapturePoint::folderChildrenWalked,
         [](const fs::path& folder) { fs::remove(folder / "a.txt"); }, Status::unreadable, folderChanged},
        {"folder removed", CapturePoint::folderChildrenWalked, [](const fs::path& folder) { fs::remove_all(folder); },
         Status::missing, std::nullopt},
        // Something is still there, so it must not pass for a verified "missing".
        {"folder swapped for a link", CapturePoint::folderChildrenWalked,
         [](const fs::path& folder) {
             // The folder moves aside and a link to it takes its name, so the same children stay
             // reachable under the old path.
             const fs::path moved = folder.parent_path() / "tree-moved";
             fs::remove_all(moved);
             fs::rename(folder, moved);
             fs::create_directory_symlink(moved, folder);
         },
         Status::unreadable, folderChanged},
        {"folder swapped for a file", CapturePoint::folderChildrenWalked,
         [](const fs::path& folder) {
             fs::remove_all(folder);
             writeFile(folder, "hello");
         },
         Status::unreadable, folderChanged},
    };
    for (const ChangeWhileReadingCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case starts from a fresh tree, since the previous change may have removed or
        // altered it.
        fs::remove_all(root() / "tree");
        const fs::path tree = makeTree();
        // The folder point targets tree itself; the file points target a.txt.
        const bool atFolder = testCase.point == CapturePoint::folderChildrenWalked;
        const fs::path target = atFolder ? tree : tree / "a.txt";
        // The change runs only when both the point and the path match the case.
        const ProtectedSettingsSnapshot snapshot = captured({tree}, [&](CapturePoint point, const std::string& path) {
            if (point == testCase.point && path == target.native()) {
                testCase.change(target);
            }
        });
        const QString targetPath = QString::fromStdString(target.native());
        const auto found = std::ranges::find(snapshot.files, targetPath, &ProtectedSettingsFile::path);
        ASSERT_NE(found, snapshot.files.end());
        // The whole entry must match, so a changed item keeps no digest, not even one computed
        // before the change.
        EXPECT_EQ(*found, (ProtectedSettingsFile{targetPath, testCase.status, std::nullopt, testCase.diagnostic}));
        if (atFolder) {
            // The four entries are tree, a.txt, sub and sub/b.txt. A file created after the walk
            // adds nothing, and a file deleted after it still counts.
            EXPECT_EQ(snapshot.files.size(), 4u) << "the children walked keep their entries";
        }
    }
}

// Root reads every file whatever its permissions, and the tests run as root in CI, so the capture
// runs in a forked child that has given up root for the unprivileged "nobody" before capturing.
// A forked child, unlike a helper started through setpriv, needs no executable path that the
// unprivileged user can reach, and it sends its snapshot back in the snapshot's own JSON form.
ProtectedSettingsSnapshot capturedAsUnprivilegedUser(const std::vector<FileURL>& paths)
{
    const std::optional<std::string> json = resultInForkedChild([&] {
        becomeNobody();
        return writeJson(SettingsPreservationService::capture(paths).toJson());
    });
    // An empty result from the forked child is turned into an exception, so the test stops with a
    // message.
    if (!json) {
        throw std::runtime_error("the unprivileged capture failed");
    }
    // The child's JSON is read back through fromJson, so the test sees the snapshot in the form
    // its stored JSON yields.
    const nlohmann::json document = parseJson(*json);
    return ProtectedSettingsSnapshot::fromJson(JsonObject(document));
}

TEST_F(SettingsCaptureTest, ItemsWithoutPermissionAreUnreadableWithTheSystemsReason)
{
    const fs::path tree = makeTree();
    writeFile(tree / "secret", "hello");
    fs::create_directory(tree / "locked");
    writeFile(tree / "locked" / "inside", "hello");
    fs::create_directory(tree / "unsearchable");
    writeFile(tree / "unsearchable" / "inside", "hello");
    // The temporary root is opened to others so the unprivileged user can reach the tree at all.
    fs::permissions(root(), fs::perms(0755));
    // secret and locked lose every permission. unsearchable keeps read but loses search (x), so
    // its names can be listed but nothing inside can be opened.
    fs::permissions(tree / "secret", fs::perms::none);
    fs::permissions(tree / "locked", fs::perms::none);
    fs::permissions(tree / "unsearchable", fs::perms(0644));

    const ProtectedSettingsSnapshot snapshot = capturedAsUnprivilegedUser({url(tree)});
    // Permissions come back once the capture is done, so the tree can be removed after the test.
    fs::permissions(tree / "locked", fs::perms(0755));
    fs::permissions(tree / "unsearchable", fs::perms(0755));

    struct Expected {
        fs::path path;
        Status status;
    };
    // Listed in path order. locked is unreadable and nothing in it is listed, while unsearchable
    // appears as a directory whose child is unreadable.
    const std::vector<Expected> expected{
        {tree, Status::directory},
        {tree / "a.txt", Status::regularFile},
        {tree / "locked", Status::unreadable},
        {tree / "secret", Status::unreadable},
        {tree / "sub", Status::directory},
        {tree / "sub" / "b.txt", Status::regularFile},
        {tree / "unsearchable", Status::directory},
        {tree / "unsearchable" / "inside", Status::unreadable},
    };
    ASSERT_EQ(snapshot.files.size(), expected.size());
    // The system's text for EACCES. It is matched as a substring, since the diagnostic may hold
    // more than the reason.
    const std::string denied = std::generic_category().message(EACCES);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ProtectedSettingsFile& file = snapshot.files[i];
        EXPECT_EQ(file.path.toStdString(), expected[i].path.native());
        EXPECT_EQ(file.status, expected[i].status) << file.path.toStdString();
        if (file.status == Status::unreadable) {
            EXPECT_FALSE(file.sha256);
            EXPECT_THAT(file.diagnostic.value_or("").toStdString(), ::testing::HasSubstr(denied));
        }
    }
}

TEST_F(SettingsCaptureTest, DiagnosticsAreInTheLanguageCurrentWhenCaptured)
{
    struct LanguageCase {
        VaskelLanguage language;
        std::vector<QString> diagnostics;
    };
    // One diagnostic per entry, in path order: tree (changed while walked), changing (grown while
    // hashed), link, pipe, the file with a non-UTF-8 name, and last the remote URL's entry.
    const std::vector<LanguageCase> cases{
        {VaskelLanguage::english, {folderChanged, fileChanged, linkRecorded, notRead, notUtf8, notLocal}},
        {VaskelLanguage::simplifiedChinese,
         {"目录在读取期间发生变化，请重新检查。", "文件在读取期间发生变化，请重新检查。",
          "已记录链接目标，未递归读取链接内容；此路径不能确认未变化。", "不是普通文件或目录，未读取内容。",
          "文件名不是有效的 UTF-8 编码。", "仅支持本地文件路径。"}},
    };
    const fs::path tree = root() / "tree";
    fs::create_directory(tree);
    writeFile(tree / "changing", "hello");
    fs::create_symlink("changing", tree / "link");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0644), 0);
    // A name ending in a byte that is not valid UTF-8, which draws the notUtf8 diagnostic.
    writeFile(tree / "z\xFF", "");
    for (const LanguageCase& testCase : cases) {
        const VaskelLanguage::ScopedOverride language(testCase.language);
        // Appends a byte to each file as soon as it is hashed, and adds a file to each folder once
        // its children are walked, so both change mid-read.
        const auto observer = [&](CapturePoint point, const std::string& path) {
            if (point == CapturePoint::fileContentHashed) {
                std::ofstream(path, std::ios::binary | std::ios::app) << '+';
            } else if (point == CapturePoint::folderChildrenWalked) {
                writeFile(tree / "extra", "");
            }
        };
        const auto snapshot = SettingsPreservationService::capture({url(tree), *FileURL::fromString("https://example.com/~x")},
                                                                   observer);
        // Removed so the next language's capture walks the same folder and meets the same change.
        fs::remove(tree / "extra");
        std::vector<QString> diagnostics;
        for (const ProtectedSettingsFile& file : snapshot.files) {
            diagnostics.push_back(file.diagnostic.value_or("none"));
        }
        EXPECT_EQ(diagnostics, testCase.diagnostics) << testCase.language.rawValue();
    }
}

// --- compare ---------------------------------------------------------------------------------

ProtectedSettingsSnapshot snapshotOf(std::vector<ProtectedSettingsFile> files, std::int64_t schemaVersion = 1)
{
    // A snapshot with a zero timestamp and no root paths, so compare sees only the entries and the
    // version.
    ProtectedSettingsSnapshot snapshot{schemaVersion, ReferenceDate(0), {}, std::move(files)};
    return snapshot;
}

const ProtectedSettingsFile fileA{"/s/a", Status::regularFile, helloDigest, {}};
const ProtectedSettingsFile fileAChanged{"/s/a", Status::regularFile, emptyDigest, {}};

TEST(SettingsCompareTest, ReportsChangedAndUnverifiablePathsIndependently)
{
    struct CompareCase {
        const char* name;
        std::vector<ProtectedSettingsFile> baseline;
        std::vector<ProtectedSettingsFile> current;
        bool changed;
        bool unverifiable;
    };
    const ProtectedSettingsFile link{"/s/a", Status::symbolicLink, helloDigest, linkRecorded};
    // Each case states whether compare should report /s/a as changed, as unverifiable, or both,
    // and the two flags are independent. For example, two equal links are unchanged yet
    // unverifiable, while a dropped digest is both. When a side lists the path twice, its first
    // entry counts: {fileA, fileAChanged} against {fileA} is no change.
    const std::vector<CompareCase> cases{
        {"same digest", {fileA}, {fileA}, false, false},
        {"other digest", {fileA}, {fileAChanged}, true, false},
        {"only in the baseline", {fileA}, {}, true, false},
        {"only in the current snapshot", {}, {fileA}, true, false},
        {"both missing", {{"/s/a", Status::missing, {}, {}}}, {{"/s/a", Status::missing, {}, {}}}, false, false},
        {"both folders", {{"/s/a", Status::directory, {}, {}}}, {{"/s/a", Status::directory, {}, {}}}, false, false},
        {"file became missing", {fileA}, {{"/s/a", Status::missing, {}, {}}}, true, false},
        {"missing digest on one side", {fileA}, {{"/s/a", Status::regularFile, {}, {}}}, true, true},
        {"regular file without digest", {{"/s/a", Status::regularFile, {}, {}}}, {{"/s/a", Status::regularFile, {}, {}}},
         false, true},
        {"equal links", {link}, {link}, false, true},
        {"link replaced by the file", {link}, {fileA}, true, true},
        {"both unreadable", {{"/s/a", Status::unreadable, {}, "x"}}, {{"/s/a", Status::unreadable, {}, "x"}}, false, true},
        {"unsupported now", {fileA}, {{"/s/a", Status::unsupported, {}, notRead}}, true, true},
        {"only the diagnostic differs", {{"/s/a", Status::missing, {}, "before"}}, {{"/s/a", Status::missing, {}, "after"}},
         false, false},
        {"baseline lists the path twice", {fileA, fileAChanged}, {fileA}, false, false},
        {"current lists the path twice", {fileA}, {fileAChanged, fileA}, true, false},
    };
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const CompareCase& testCase : cases) {
        const auto comparison = SettingsPreservationService::compare(snapshotOf(testCase.baseline), snapshotOf(testCase.current));
        std::vector<ProtectedSettingsChange> changes;
        if (testCase.changed) {
            const auto first = [](const std::vector<ProtectedSettingsFile>& files) {
                return files.empty() ? std::nullopt : std::optional(files.front());
            };
            // The expected change pairs the first entry of each side, or nothing for a side
            // without the path, which is the same first-entry rule the duplicate cases use.
            changes.push_back({"/s/a", first(testCase.baseline), first(testCase.current)});
        }
        EXPECT_EQ(comparison.changes, changes) << testCase.name;
        EXPECT_EQ(comparison.unverifiablePaths, testCase.unverifiable ? QStringList{"/s/a"} : QStringList{}) << testCase.name;
        // isUnchanged holds only when there is neither a change nor an unverifiable path.
        EXPECT_EQ(comparison.isUnchanged(), !testCase.changed && !testCase.unverifiable) << testCase.name;
    }
}

TEST(SettingsCompareTest, ListsFollowUtf8ByteOrderAndIncludeTheVersionText)
{
    // UTF-16 would put U+1F600 (a surrogate pair) before U+FF5E; UTF-8 and code points put it after.
    const QString wave = QString::fromUtf8("/s/\xEF\xBD\x9E");
    // The two paths are /s/ followed by U+FF5E and /s/ followed by U+1F600, a pair whose order
    // differs between UTF-16 and UTF-8.
    const QString smile = QString::fromUtf8("/s/\xF0\x9F\x98\x80");
    const ProtectedSettingsFile waveLink{wave, Status::symbolicLink, helloDigest, {}};
    const ProtectedSettingsFile smileLink{smile, Status::symbolicLink, helloDigest, {}};
    const ProtectedSettingsFile smileFile{smile, Status::regularFile, helloDigest, {}};
    const ProtectedSettingsFile waveFile{wave, Status::regularFile, helloDigest, {}};

    struct VersionCase {
        std::int64_t baselineVersion;
        std::int64_t currentVersion;
        VaskelLanguage language;
        QStringList unverifiable;
    };
    // Every case uses the same entries: both paths change from link to file and are unverifiable
    // as links. A version other than 1 on either side (2 in the baseline or 0 in the current here)
    // appends the unsupported-version text, in the language in force, after the paths.
    for (const auto& [baselineVersion, currentVersion, language, unverifiable] : {
             VersionCase{1, 1, VaskelLanguage::english, {wave, smile}},
             VersionCase{2, 1, VaskelLanguage::english, {wave, smile, "Unsupported settings snapshot version"}},
             VersionCase{1, 0, VaskelLanguage::simplifiedChinese, {wave, smile, "不受支持的配置快照版本"}},
         }) {
        const VaskelLanguage::ScopedOverride scoped(language);
        const auto comparison = SettingsPreservationService::compare(snapshotOf({smileLink, waveLink}, baselineVersion),
                                                                     snapshotOf({smileFile, waveFile}, currentVersion));
        EXPECT_EQ(comparison.unverifiablePaths, unverifiable);
        // The changes follow the same byte order as the unverifiable list, with wave before smile.
        EXPECT_EQ(comparison.changes, (std::vector<ProtectedSettingsChange>{{wave, waveLink, waveFile}, {smile, smileLink, smileFile}}));
    }
}

} // namespace
} // namespace vaskel
