/*
 * Captures fingerprints of settings paths and compares two captures. capture standardises each
 * requested path and hands the local ones to a Walk, which reads each item with lstat. The Walk
 * records one entry per path, keyed by its UTF-8 bytes, descending into folders. A failed system
 * call becomes a ReadFailure, which turns into that item's entry instead of ending the capture; a
 * requested stop ends it through throwIfCancelled. Files are confirmed by comparing their
 * attributes before and after hashing, and folders by listing them before and after their
 * children. compare pairs the entries by path, reports each pair that differs, and collects the
 * paths that cannot be confirmed.
 */
#include "printcore/settings_preservation_service.h"

#include "base/file_descriptor.h"
#include "base/file_lock.h"
#include "base/operation_cancelled.h"
#include "base/reference_date.h"
#include "localization/vaskel_language.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vaskel {
namespace SettingsPreservationService {
namespace {

using Status = ProtectedSettingsFileStatus;

// Bounds both the buffer held while hashing and the time between two checks for a stop.
constexpr std::size_t hashChunkBytes = 1024 * 1024;

// A system call that failed for one item; the walk turns it into that item's entry.
struct ReadFailure {
    // Becomes the text of the filesystem_error built in recordFailure; error is errno as captured
    // at the failure.
    const char* operation;
    int error;
};

struct PathText {
    // Invalid sequences replaced by U+FFFD.
    QString text;
    // False when any byte sequence had to be replaced, so the text no longer names the same item.
    bool isValidUtf8 = false;
};

PathText pathText(std::string_view bytes)
{
    // A leading byte-order mark is part of a name, not an encoding hint.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Stateless, so each path is decoded on its own, with nothing carried over from a previous
    // call.
    QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return {std::move(text), !decoder.hasError()};
}

// The same rule for every root, so that one folder asked for twice in different spellings is one
// root and one walk.
std::string standardizedPath(std::string_view path)
{
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> components;
    // The loop runs to start == size, so a trailing "/" yields one empty component, which is
    // dropped. For example, "/etc/../cups/./x/" becomes "/cups/x" and "../a" stays "../a". "/.."
    // becomes "/", because an absolute path has no parent above its root, and an empty path stays
    // empty.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (!components.empty() && components.back() != "..") {
                components.pop_back();
            } else if (!absolute) {
                components.push_back(component);
            }
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string standardized = absolute ? "/" : "";
    for (std::size_t i = 0; i < components.size(); ++i) {
        standardized += i == 0 ? "" : "/";
        standardized += components[i];
    }
    return standardized;
}

std::string childPath(const std::string& folder, const std::string& name)
{
    // Avoids "//name" for items directly under the root folder.
    return folder == "/" ? folder + name : folder + "/" + name;
}

std::string requestedPath(const FileURL& url)
{
    if (url.isLocalFile()) {
        return url.path().native();
    }
    // A URL that is not a local file still yields a readable path, so its root can be recorded,
    // but it is never walked.
    return QUrl(QString::fromStdString(url.string())).path(QUrl::FullyDecoded).toStdString();
}

QString hexDigest(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

struct stat itemAttributes(const std::string& path)
{
    struct stat attributes {};
    // lstat does not follow links, so a symbolic link is recorded as itself.
    if (::lstat(path.c_str(), &attributes) != 0) {
        throw ReadFailure{"Cannot read the item's attributes", errno};
    }
    return attributes;
}

bool sameIdentityAndModification(const struct stat& first, const struct stat& second)
{
    // Type, size, sameFile and the modification time to the nanosecond must all match. Any
    // difference between before and after hashing means the digest may not belong to what is at
    // the path now.
    return (first.st_mode & S_IFMT) == (second.st_mode & S_IFMT) && first.st_size == second.st_size
        && sameFile(first, second)
        && first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_mtim.tv_nsec == second.st_mtim.tv_nsec;
}

// The content's digest, or nothing when what the path names now is not the file `attributes`
// describes. Never waits: a FIFO or device swapped in after the attributes were read is opened
// non-blocking and then refused on its descriptor.
std::optional<QString> fingerprint(const std::string& path, const struct stat& attributes, const std::stop_token& stop)
{
    // O_NOFOLLOW makes a link swapped in fail with ELOOP; O_NONBLOCK keeps the open of a FIFO from
    // waiting for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ELOOP) {
            // Replaced by a symbolic link since its attributes were read.
            return std::nullopt;
        }
        throw ReadFailure{"Cannot open the file", errno};
    }
    struct stat openedAttributes {};
    if (::fstat(file.get(), &openedAttributes) != 0) {
        throw ReadFailure{"Cannot read the file's attributes", errno};
    }
    // The opened descriptor must be the regular file that was examined by path, not something
    // swapped in between.
    if (!S_ISREG(openedAttributes.st_mode) || !sameFile(openedAttributes, attributes)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> chunk(hashChunkBytes);
    for (;;) {
        // A large file takes long to hash; a stop is honoured between chunks.
        throwIfCancelled(stop);
        const ssize_t count = ::read(file.get(), chunk.data(), chunk.size());
        // A read of zero bytes marks the end of the file; only then is the digest final.
        if (count == 0) {
            return QString::fromLatin1(hash.result().toHex());
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ReadFailure{"Cannot read the file", errno};
        }
        hash.addData(QByteArrayView(chunk.data(), qsizetype(count)));
    }
}

// Entry names without "." and "..", ascending by bytes; nothing when the path names something other
// than a folder now.
std::optional<std::vector<std::string>> folderNames(const std::string& path)
{
    constexpr const char* operation = "Cannot list the folder";
    // O_NOFOLLOW, so a link to a folder is never listed as that folder.
    const int opened = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ELOOP) {
            // The same error for a folder swapped for a link or a file and for a parent that is no
            // folder any more; only in the first case is an item left at the path.
            itemAttributes(path);
            return std::nullopt;
        }
        throw ReadFailure{operation, error};
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(opened), ::closedir);
    if (!folder) {
        const int error = errno;
        ::close(opened);
        throw ReadFailure{operation, error};
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on error; only errno tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) {
            if (errno != 0) {
                throw ReadFailure{operation, errno};
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    // Sorted so that the same folder gives an equal list on the second listing in captureFolder.
    std::ranges::sort(names);
    return names;
}

// The stored text, unresolved.
std::string linkTarget(const std::string& path)
{
    // readlink truncates without saying so: a result that fills the buffer may be cut short. A
    // 300-byte target fills 256, so the buffer grows to 512, which then holds all 300.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            throw ReadFailure{"Cannot read the link", errno};
        }
        if (std::size_t(length) < target.size()) {
            target.resize(std::size_t(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

class Walk {
public:
    Walk(const CaptureObserver& observer, std::stop_token stop) : observer_(observer), stop_(std::move(stop)) {}

    void walk(const std::string& path);
    void recordNotLocal(const std::string& path);
    std::vector<ProtectedSettingsFile> takeFiles();

private:
    void captureFile(const std::string& path, const QString& text, const struct stat& attributes);
    void captureFolder(const std::string& path, const QString& text);
    void record(const QString& text, Status status, std::optional<QString> sha256 = {},
                std::optional<QString> diagnostic = {});
    void recordFailure(const std::string& path, const QString& text, const ReadFailure& failure);
    void observe(CapturePoint point, const std::string& path) const;

    const CaptureObserver& observer_;
    const std::stop_token stop_;
    // Keyed by the UTF-8 bytes of the path, which is the order of the snapshot's files.
    std::map<std::string, ProtectedSettingsFile> entries_;
};

void Walk::walk(const std::string& path)
{
    throwIfCancelled(stop_);
    const PathText decoded = pathText(path);
    // A path already recorded, for example reached both as a root and under another root, is
    // walked only once.
    if (entries_.contains(decoded.text.toStdString())) {
        return;
    }
    if (!decoded.isValidUtf8) {
        // Such a path has no faithful text form: recorded any other way, the stored baseline
        // would no longer name the item it describes.
        record(decoded.text, Status::unreadable, {},
               localizedText("文件名不是有效的 UTF-8 编码。", "The file name is not valid UTF-8."));
        return;
    }
    try {
        const struct stat attributes = itemAttributes(path);
        switch (attributes.st_mode & S_IFMT) {
        case S_IFREG:
            captureFile(path, decoded.text, attributes);
            break;
        case S_IFDIR:
            captureFolder(path, decoded.text);
            break;
        case S_IFLNK:
            // Only the link's stored text is hashed, so a change of its target is seen but the
            // target's content is not.
            record(decoded.text, Status::symbolicLink, hexDigest(linkTarget(path)),
                   localizedText("已记录链接目标，未递归读取链接内容；此路径不能确认未变化。",
                                 "The link target was recorded without following it. This path cannot be confirmed unchanged."));
            break;
        default:
            record(decoded.text, Status::unsupported, {},
                   localizedText("不是普通文件或目录，未读取内容。",
                                 "This is not a regular file or directory. Its contents were not read."));
        }
    } catch (const ReadFailure& failure) {
        // Only ReadFailure is caught here; a stop passes through and ends the whole capture.
        recordFailure(path, decoded.text, failure);
    }
}

void Walk::captureFile(const std::string& path, const QString& text, const struct stat& attributes)
{
    // Lets the observer act between reading the attributes, hashing, and rereading the attributes,
    // where a change made concurrently has to be detected.
    observe(CapturePoint::fileAttributesRead, path);
    const std::optional<QString> digest = fingerprint(path, attributes, stop_);
    observe(CapturePoint::fileContentHashed, path);
    // The attributes are read again after hashing: a file that changed during the read fails this
    // test. If the reread throws, the walk records the failure instead of this entry.
    if (digest && sameIdentityAndModification(attributes, itemAttributes(path))) {
        record(text, Status::regularFile, digest);
    } else {
        record(text, Status::unreadable, {},
               localizedText("文件在读取期间发生变化，请重新检查。", "The file changed while it was being read. Check again."));
    }
}

void Walk::captureFolder(const std::string& path, const QString& text)
{
    const std::optional<std::vector<std::string>> names = folderNames(path);
    if (names) {
        // Recorded before the children, then overwritten by insert_or_assign below if the folder's
        // listing changed.
        record(text, Status::directory);
        for (const std::string& name : *names) {
            walk(childPath(path, name));
        }
        observe(CapturePoint::folderChildrenWalked, path);
    }
    // A second listing that differs in any name, or a folder gone, marks the folder unreadable.
    // Entries already recorded for its children stay.
    if (!names || folderNames(path) != names) {
        record(text, Status::unreadable, {},
               localizedText("目录在读取期间发生变化，请重新检查。", "The directory changed while it was being read. Check again."));
    }
}

void Walk::recordNotLocal(const std::string& path)
{
    record(pathText(path).text, Status::unreadable, {}, localizedText("仅支持本地文件路径。", "Only local file paths are supported."));
}

void Walk::record(const QString& text, Status status, std::optional<QString> sha256, std::optional<QString> diagnostic)
{
    // insert_or_assign, so a later record for the same path replaces the earlier one.
    entries_.insert_or_assign(text.toStdString(), ProtectedSettingsFile{text, status, std::move(sha256), std::move(diagnostic)});
}

void Walk::recordFailure(const std::string& path, const QString& text, const ReadFailure& failure)
{
    // Nothing there, or a component that is not a folder: the two cases that missing stands for.
    if (failure.error == ENOENT || failure.error == ENOTDIR) {
        record(text, Status::missing);
        return;
    }
    // The diagnostic is the standard library's message for this operation, path and error number.
    const std::filesystem::filesystem_error error(failure.operation, path, std::error_code(failure.error, std::generic_category()));
    record(text, Status::unreadable, {}, QString::fromStdString(error.what()));
}

void Walk::observe(CapturePoint point, const std::string& path) const
{
    if (observer_) {
        observer_(point, path);
    }
}

std::vector<ProtectedSettingsFile> Walk::takeFiles()
{
    std::vector<ProtectedSettingsFile> files;
    files.reserve(entries_.size());
    // The map iterates in ascending byte order of the keys, which gives the snapshot's order of
    // files.
    for (auto& [key, file] : entries_) {
        files.push_back(std::move(file));
    }
    // The entries were moved out; clearing them leaves no moved-from entries behind.
    entries_.clear();
    return files;
}

// A std::set of std::string iterates ascending by bytes, the order that rootPaths requires.
QStringList textsInByteOrder(const std::set<std::string>& texts)
{
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const std::string& text : texts) {
        list.push_back(QString::fromStdString(text));
    }
    return list;
}

std::optional<ProtectedSettingsFile> entryCopy(const ProtectedSettingsFile* entry)
{
    return entry ? std::optional(*entry) : std::nullopt;
}

} // namespace

ProtectedSettingsSnapshot capture(const std::vector<FileURL>& paths, const CaptureObserver& observer, std::stop_token stop)
{
    std::set<std::string> rootTexts;
    Walk walk(observer, std::move(stop));
    for (const FileURL& url : paths) {
        const std::string path = standardizedPath(requestedPath(url));
        // Every root is listed, local or not; the set merges spellings that standardise to the
        // same path.
        rootTexts.insert(pathText(path).text.toStdString());
        if (url.isLocalFile()) {
            walk.walk(path);
        } else {
            walk.recordNotLocal(path);
        }
    }
    ProtectedSettingsSnapshot snapshot;
    snapshot.rootPaths = textsInByteOrder(rootTexts);
    snapshot.files = walk.takeFiles();
    // Stamped after the walk, so the time is that of the finished capture.
    snapshot.timestamp = ReferenceDate::now();
    return snapshot;
}

SettingsPreservationComparison compare(const ProtectedSettingsSnapshot& baseline, const ProtectedSettingsSnapshot& current)
{
    struct Entries {
        const ProtectedSettingsFile* before = nullptr;
        const ProtectedSettingsFile* after = nullptr;
    };
    std::map<std::string, Entries> paths;
    for (const ProtectedSettingsFile& file : baseline.files) {
        // A snapshot read from disk may repeat a path; only the first entry for each path counts.
        auto& entries = paths[file.path.toStdString()];
        entries.before = entries.before ? entries.before : &file;
    }
    for (const ProtectedSettingsFile& file : current.files) {
        auto& entries = paths[file.path.toStdString()];
        entries.after = entries.after ? entries.after : &file;
    }

    SettingsPreservationComparison comparison;
    std::set<std::string> unverifiable;
    for (const auto& [path, entries] : paths) {
        const auto* before = entries.before;
        const auto* after = entries.after;
        // An entry that cannot be confirmed makes its path unverifiable even when both sides look
        // the same.
        if ((before && !before->isVerifiable()) || (after && !after->isVerifiable())) {
            unverifiable.insert(path);
        }
        // The diagnostic is not compared: an entry whose explanation differs only, say by the
        // language it was captured in, is no change.
        if (!before || !after || before->status != after->status || before->sha256 != after->sha256) {
            comparison.changes.push_back({QString::fromStdString(path), entryCopy(before), entryCopy(after)});
        }
    }
    if (baseline.schemaVersion != ProtectedSettingsSnapshot::currentSchemaVersion
        || current.schemaVersion != ProtectedSettingsSnapshot::currentSchemaVersion) {
        // A version mismatch adds this text to unverifiablePaths, alongside the real paths, so
        // that it is reported with them.
        unverifiable.insert(localizedText("不受支持的配置快照版本", "Unsupported settings snapshot version").toStdString());
    }
    comparison.unverifiablePaths = textsInByteOrder(unverifiable);
    return comparison;
}

} // namespace SettingsPreservationService
} // namespace vaskel
