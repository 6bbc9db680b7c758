// Watching the printer-settings files without touching them: capture fingerprints every given path
// and everything below it, compare tells which paths changed since a baseline and which cannot be
// confirmed at all. Neither ever fails: every problem with a path becomes that path's entry. Only a
// requested stop ends a capture early.
#pragma once

#include "base/file_url.h"
#include "printcore/protected_settings_snapshot.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vaskel {

struct ProtectedSettingsChange {
    QString path;
    // The baseline's entry; absent when the baseline has none for the path.
    std::optional<ProtectedSettingsFile> before;
    // The current entry; absent when the current snapshot has none for the path.
    std::optional<ProtectedSettingsFile> after;

    friend bool operator==(const ProtectedSettingsChange&, const ProtectedSettingsChange&) = default;
};

struct SettingsPreservationComparison {
    // One per changed path, ascending by the UTF-8 bytes of the path.
    std::vector<ProtectedSettingsChange> changes;
    // Paths whose state cannot be confirmed, plus the unsupported-version text when a snapshot has
    // another schema version; without duplicates, ascending by UTF-8 bytes.
    QStringList unverifiablePaths;

    friend bool operator==(const SettingsPreservationComparison&, const SettingsPreservationComparison&) = default;

    bool isUnchanged() const { return changes.empty() && unverifiablePaths.empty(); }
};

namespace SettingsPreservationService {

// The moments of a capture at which another process could change what is being read. Tests make
// those changes there, so that each race can be shown deterministically.
enum class CapturePoint : unsigned char {
    // A regular file's attributes were read; it is about to be opened.
    fileAttributesRead,
    // A regular file's content was hashed; its attributes are about to be read again.
    fileContentHashed,
    // A folder's children were walked; the folder is about to be listed again.
    folderChildrenWalked,
};
using CaptureObserver = std::function<void(CapturePoint point, const std::string& path)>;

// Fingerprints every URL and, for folders, every item below them, recording each path once
// (whichever root reaches it first). Nothing is opened for writing, no symbolic link is followed,
// and nothing is waited for: a FIFO or device is not opened, and one swapped in for a file just
// before it is opened is opened without blocking and refused unread. Root paths are standardised
// textually: repeated "/" and "." components dropped, ".." removing the component before it
// ("/.." stays "/"), no trailing "/" except on the root. A child's path is its folder's path, "/"
// and its name.
//
// Entries by what is found at a path:
// - a regular file: regularFile with the content's SHA-256; unreadable with the file-changed text
//   when its type, size, device and inode or modification time differ after hashing, or the item
//   opened is not the one whose attributes were read;
// - a folder: directory, recorded before its children; unreadable with the folder-changed text
//   when its sorted listing differs after the children were walked (the children's entries stay)
//   or when it has been replaced by something other than a folder by the time it is listed;
// - a symbolic link: symbolicLink with the SHA-256 of its target text (never resolved) and the
//   link-not-followed text;
// - anything else (FIFO, socket, device): unsupported with the contents-not-read text;
// - nothing (ENOENT, ENOTDIR): missing, without diagnostic;
// - any other failure: unreadable with the system's description of the error;
// - a name that is not valid UTF-8: unreadable with its text, under the path with each invalid
//   sequence replaced by U+FFFD; nothing below it is read.
// A URL that is no local file gives unreadable with "Only local file paths are supported."
// under its standardised path, replacing whatever was recorded there. Diagnostics are in the
// language current when the entry is made; the timestamp is taken after the walk.
//
// `observer`, when given, is called at each CapturePoint. Throws OperationCancelled once `stop` is
// requested, looked at before each item and between the chunks of a file being hashed.
ProtectedSettingsSnapshot capture(const std::vector<FileURL>& paths, const CaptureObserver& observer = {},
                                  std::stop_token stop = {});

// Compares path by path (the first entry where a snapshot lists a path twice). A path is
// unverifiable when either entry exists and is not verifiable; it is a change when only one
// entry exists or their status or digest differ (diagnostics are not compared). Both tests are
// independent. When either schema version is not 1, "Unsupported settings snapshot version" in
// the current language joins the unverifiable paths. Timestamps and root paths play no part.
SettingsPreservationComparison compare(const ProtectedSettingsSnapshot& baseline, const ProtectedSettingsSnapshot& current);

} // namespace SettingsPreservationService

} // namespace vaskel
