/*
 * Loads and saves the settings-protection baseline as one JSON file in a data folder, refusing any
 * snapshot that breaks the structural rules. load reads and decodes the file on every call and
 * then validates it. save calls load first, so an existing file that cannot be accepted stops the
 * write. It then validates the new snapshot and replaces the file atomically. isStructurallyValid
 * holds the rules, and validate turns a failure into SettingsPreservationError.
 */
#include "printcore/protected_settings_baseline_store.h"

#include "base/atomic_file.h"
#include "base/json_decoding.h"
#include "base/json_writer.h"
#include "kit/record_coding.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"
#include "printcore/settings_preservation_error.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

bool isLowerHexDigest(const std::optional<QString>& digest)
{
    // Exactly 64 characters, lowercase only: a digest in uppercase hex is rejected, and so is a
    // missing one.
    return digest && digest->size() == 64 && std::ranges::all_of(*digest, [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

bool isUnderRoot(const QString& path, const QString& root)
{
    // "/a/b" lies under "/a", but "/ab" does not, because the character after the prefix must be
    // '/'. A root of "/" covers every path.
    return path == root || root == u"/" || (path.startsWith(root) && path.size() > root.size() && path.at(root.size()) == u'/');
}

bool isStructurallyValid(const ProtectedSettingsSnapshot& snapshot)
{
    if (snapshot.schemaVersion != ProtectedSettingsSnapshot::currentSchemaVersion
        || !std::isfinite(snapshot.timestamp.secondsSinceReferenceDate())) {
        return false;
    }
    // The same set serves two checks: it catches repeated entry paths here and confirms at the end
    // that every root is an entry.
    std::set<QString> entryPaths;
    for (const ProtectedSettingsFile& file : snapshot.files) {
        if (!entryPaths.insert(file.path).second) {
            return false;
        }
    }
    const std::set<QString> roots(snapshot.rootPaths.begin(), snapshot.rootPaths.end());
    // The set is smaller than the list exactly when a root is repeated.
    if (roots.size() != std::size_t(snapshot.rootPaths.size())
        || !std::ranges::all_of(roots, [](const QString& root) { return root.startsWith(u'/'); })) {
        return false;
    }
    for (const ProtectedSettingsFile& file : snapshot.files) {
        // Only these two statuses require a digest; the others may omit it.
        const bool needsDigest = file.status == ProtectedSettingsFileStatus::regularFile
                              || file.status == ProtectedSettingsFileStatus::symbolicLink;
        if (!file.path.startsWith(u'/')
            || std::ranges::none_of(roots, [&](const QString& root) { return isUnderRoot(file.path, root); })
            || (needsDigest && !isLowerHexDigest(file.sha256))) {
            return false;
        }
    }
    return std::ranges::all_of(roots, [&](const QString& root) { return entryPaths.contains(root); });
}

void validate(const ProtectedSettingsSnapshot& snapshot)
{
    if (!isStructurallyValid(snapshot)) {
        throw SettingsPreservationError(
            SettingsPreservationError::invalidBaselineCode,
            localizedText("配置保护基线无效或版本不受支持；原文件已保留。",
                          "The settings protection baseline is invalid or its version is unsupported. The original file was kept."));
    }
}

} // namespace

ProtectedSettingsBaselineStore::ProtectedSettingsBaselineStore(const std::optional<fs::path>& directory)
    : directory_(openDataFolder(directory))
{
}

fs::path ProtectedSettingsBaselineStore::fileURL() const
{
    return directory_ / fileName;
}

std::optional<ProtectedSettingsSnapshot> ProtectedSettingsBaselineStore::load() const
{
    const fs::path file = fileURL();
    // symlink_status is used so that a link, even a dangling one, counts as present and is then
    // read, instead of being taken as no baseline.
    if (fs::symlink_status(file).type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    const QByteArray bytes = readStoredFile(file);
    const nlohmann::json document = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    ProtectedSettingsSnapshot snapshot = ProtectedSettingsSnapshot::fromJson(JsonObject(document));
    validate(snapshot);
    return snapshot;
}

void ProtectedSettingsBaselineStore::save(const ProtectedSettingsSnapshot& snapshot) const
{
    // A file that cannot be accepted stays exactly as it was found, for the operator to inspect.
    load();
    validate(snapshot);
    // The file is written only after both the stored baseline and the new snapshot have passed
    // their checks.
    replaceFileAtomically(fileURL(), writeJson(snapshot.toJson(), JsonWriteOptions{.pretty = true, .escapeSlashes = false}));
}

} // namespace vaskel
