/*
 * Keeps presets as one JSON file per preset, named by its lower-case UUID, and output ICC profiles
 * as copies named by their SHA-256 in a profiles subfolder. Every preset or profile read goes
 * through readPlainFile, which refuses links and non-regular files. Each profile is re-hashed and
 * reopened by the colour engine whenever it is resolved. load validates every preset and its
 * referenced profile and fails as a whole on the first bad file. save and deletePreset call load
 * first, so they do nothing while any stored preset is broken.
 */
#include "kit/store/preset_store.h"

#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "base/staged_file.h"
#include "base/uuid_text.h"
#include "kit/color/color_engine.h"
#include "kit/color/icc_header.h"
#include "kit/record_coding.h"
#include "kit/vaskel_error.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lcms2.h>

namespace vaskel {
namespace {

namespace fs = std::filesystem;

QString fileNameText(const fs::path& path)
{
    // decodeName turns the name's native bytes into text with Qt's file-name encoding, so messages
    // and display names spell the name as the file system stores it.
    return QFile::decodeName(QByteArray::fromStdString(path.filename().native()));
}

[[noreturn]] void throwFileError(const char* what, const fs::path& path, int error)
{
    // The errno value is wrapped in the system category, so callers get the same filesystem_error
    // type the standard library's own file calls throw.
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

VaskelError notRegularFile(const fs::path& path)
{
    const QString name = fileNameText(path);
    return VaskelError::invalid(VaskelLanguage::current().text(
        QString::fromUtf8("文件不存在、不是普通文件或是链接：") + name + QString::fromUtf8("。"),
        "The file is missing, is not a regular file, or is a link: " + name + "."));
}

// The bytes of a regular file that is no symbolic link, refused unread above largestStoredFile. The
// type is checked again on the open descriptor, so a file swapped for a link or a device after the
// first look is never read.
QByteArray readPlainFile(const fs::path& path)
{
    struct stat status {};
    // lstat does not follow links, so a symbolic link at the path fails S_ISREG and is refused
    // before any open.
    if (::lstat(path.c_str(), &status) != 0) {
        throwFileError("cannot read", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw notRegularFile(path);
    }
    // O_NOFOLLOW makes the open fail with ELOOP if a link replaced the file after lstat.
    // O_NONBLOCK stops a swapped-in FIFO from blocking the open, and the descriptor re-check below
    // then refuses it.
    OpenedFile file{FileDescriptor(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
    if (!file.descriptor.isOpen()) {
        if (errno == ELOOP) {
            throw notRegularFile(path);
        }
        throwFileError("cannot read", path, errno);
    }
    if (::fstat(file.descriptor.get(), &status) != 0) {
        throwFileError("cannot read", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw notRegularFile(path);
    }
    // The size is taken from the descriptor just checked, so it describes the file actually
    // opened, not the one looked at by lstat.
    file.size = std::uint64_t(status.st_size);
    return readOpenedFile(file, path, largestStoredFile);
}

// The store's own gate for its copies, weaker than the output-profile inspection the application
// runs before importing: the colour engine opens the bytes and knows the data colour space.
void requireProfile(const QByteArray& bytes)
{
    bool readable = false;
    // Fewer than 128 bytes cannot hold an ICC header, so such input is refused without calling the
    // engine.
    if (bytes.size() >= 128) {
        // The engine takes a 32-bit length, and a larger array is clamped rather than wrapped. For
        // example, 5 GiB passes as 4294967295, not as the remainder modulo 2^32.
        const auto engineBytes = cmsUInt32Number(std::min<qsizetype>(bytes.size(), UINT32_MAX));
        // The context's memory budget is scaled to the profile's size. If no context can be made,
        // the profile counts as unreadable.
        const ColorEngine::Context context = ColorEngine::newContext(ColorEngine::profileBudget(std::size_t(bytes.size())));
        if (const cmsHPROFILE profile = context ? cmsOpenProfileFromMemTHR(context.get(), bytes.constData(), engineBytes) : nullptr) {
            // Opening alone is not enough: the header's data colour space must also yield a
            // component count, so a profile the engine opens with an unknown colour space is still
            // refused.
            readable = ICCHeader::componentCount(bytes).has_value();
            cmsCloseProfile(profile);
        }
    }
    if (!readable) {
        throw VaskelError::invalid(localizedText("无法解析 ICC 配置文件。", "Cannot parse the ICC profile."));
    }
}

QString digest(const QByteArray& bytes)
{
    // toHex writes lower-case digits, giving the 64-digit form ManagedICCAsset requires.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The non-hidden items of `folder` whose extension, lower-cased, is `extension`, ordered by their
// names in NFC compared code point by code point (UTF-8 bytes order as code points do).
std::vector<fs::path> listedFiles(const fs::path& folder, const QString& extension)
{
    std::vector<std::pair<QByteArray, fs::path>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path& path = entry.path();
        // Names starting with "." are skipped before the extension test. The extension is
        // lower-cased first, so "A.JSON" is listed as well.
        if (path.filename().native().starts_with('.')
            || QFile::decodeName(QByteArray::fromStdString(path.extension().native())).toLower() != extension) {
            continue;
        }
        // The sort key is the NFC form of the name in UTF-8, so the result does not depend on the
        // directory's own order. Composed and decomposed spellings of an accent also sort the same
        // way.
        files.emplace_back(fileNameText(path).normalized(QString::NormalizationForm_C).toUtf8(), path);
    }
    // Pairs compare by key first and then by path, so two names with equal NFC keys still get a
    // fixed order.
    std::ranges::sort(files);
    std::vector<fs::path> paths;
    paths.reserve(files.size());
    for (auto& file : files) {
        paths.push_back(std::move(file.second));
    }
    return paths;
}

// Gives `destination` the bytes unless something already exists there, which is left untouched
// (and its folder unwritten, so a full disk or a read-only folder does not fail the import of a
// profile that is already there). The file is completed as a staged file and takes its name
// only if the name is still free, so a copy that appears meanwhile is never replaced either.
void writeOnce(const fs::path& destination, const QByteArray& bytes)
{
    // symlink_status does not follow links, so even a link that leads nowhere counts as existing
    // and is left alone.
    if (fs::exists(fs::symlink_status(destination))) {
        return;
    }
    StagedFile staged(destination);
    staged.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    staged.createTarget();
}

} // namespace

PresetStore::PresetStore(const std::optional<fs::path>& directory)
    : directory_(openDataFolder(directory, "presets"))
{
    // The profiles folder is created here, and an existing one is accepted, so importICC and
    // listICCAssets can write to and list it.
    fs::create_directories(profilesDirectory());
}

std::vector<PrintPreset> PresetStore::load() const
{
    std::vector<PrintPreset> presets;
    QSet<QUuid> ids;
    // Only ".json" items are read; the profiles subfolder and any other name are ignored.
    for (const fs::path& file : listedFiles(directory_, QStringLiteral(".json"))) {
        try {
            const QByteArray bytes = readPlainFile(file);
            PrintPreset preset = PrintPreset::fromJson(JsonObject(parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())))));
            throwIfInvalid(preset.validationError());
            if (preset.iccAsset) {
                // The referenced profile must exist and match its digest, so a preset whose
                // profile was removed or replaced fails the whole load.
                resolveICC(*preset.iccAsset);
            }
            // The file must sit at exactly the path its own ID yields. A preset stored under
            // another name, an upper-case or ".JSON" name included, or a second file with an ID
            // already seen is refused.
            if (file != presetFilePath(preset.id) || ids.contains(preset.id)) {
                throw VaskelError::invalid(localizedText("预设标识与文件名不匹配或重复。",
                                                         "The preset ID does not match its filename or is duplicated."));
            }
            ids.insert(preset.id);
            // The confirmation is never taken from the file: every loaded preset reports it as
            // unconfirmed, whatever the file holds.
            preset.colorWorkflow.driverColorCorrectionDisabledConfirmed = false;
            presets.push_back(std::move(preset));
        } catch (const std::exception& error) {
            const QString name = fileNameText(file);
            const QString reason = QString::fromUtf8(error.what());
            throw VaskelError::invalid(VaskelLanguage::current().text(
                QString::fromUtf8("无法读取预设 ") + name + QString::fromUtf8("：") + reason
                    + QString::fromUtf8(" 原文件已保留，请先修复或移出该文件。"),
                "Cannot read preset " + name + ": " + reason
                    + " The original file was kept. Repair or move it before continuing."));
        }
    }
    // Newest updatedAt comes first. Ties are broken by name with a case-insensitive numeric
    // collator, so "Preset 2" sorts before "Preset 10", and stable_sort keeps the listing order
    // for names that compare equal.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(presets, [&collator](const PrintPreset& a, const PrintPreset& b) {
        if (a.updatedAt != b.updatedAt) {
            return a.updatedAt > b.updatedAt;
        }
        return collator.compare(a.name, b.name) < 0;
    });
    return presets;
}

PrintPreset PresetStore::save(const PrintPreset& preset) const
{
    // Loading first makes a save fail while any stored preset is unreadable, and supplies the
    // stored creation time for an existing ID.
    const std::vector<PrintPreset> stored = load();
    PrintPreset copy = preset;
    // The name is trimmed before validation, so leading or trailing spaces never reach the file.
    copy.name = preset.name.trimmed();
    copy.colorWorkflow.driverColorCorrectionDisabledConfirmed = false;
    if (const auto previous = std::ranges::find(stored, preset.id, &PrintPreset::id); previous != stored.end()) {
        // An existing preset keeps its stored creation time whatever the caller passed; a new ID
        // keeps the caller's.
        copy.createdAt = previous->createdAt;
    }
    // Each save stamps the current time, which moves the preset to the front of load's order.
    copy.updatedAt = ReferenceDate::now();
    throwIfInvalid(copy.validationError());
    if (copy.iccAsset) {
        resolveICC(*copy.iccAsset);
    }
    // Unlike saveRecordList, this write does not escape "/".
    replaceJsonFile(presetFilePath(copy.id), copy.toJson(), {.pretty = true, .escapeSlashes = false});
    return copy;
}

void PresetStore::deletePreset(const QUuid& id) const
{
    const std::vector<PrintPreset> stored = load();
    // Only an ID that load found is removed, so an unknown ID does nothing. fs::remove without an
    // error code throws filesystem_error if the deletion fails.
    if (std::ranges::find(stored, id, &PrintPreset::id) != stored.end()) {
        fs::remove(presetFilePath(id));
    }
}

fs::path PresetStore::presetFilePath(const QUuid& id) const
{
    // The UUID is written in lower case, which is the only spelling load's path comparison
    // accepts.
    return directory_ / (lowercaseUuidText(id) + ".json");
}

ManagedICCAsset PresetStore::importICC(const fs::path& file) const
{
    // The operator's source file gets the same link and size refusals as the store's own files.
    const QByteArray bytes = readPlainFile(file);
    requireProfile(bytes);
    const QString sha256 = digest(bytes);
    // The display name is the source file's name including its extension. The managed copy itself
    // is named only by the digest.
    const ManagedICCAsset asset{.filename = sha256 + QLatin1String(".icc"), .sha256 = sha256, .displayName = fileNameText(file)};
    // A copy with this digest that already exists is kept, so importing the same bytes twice
    // writes once. resolveICC then re-reads whatever stands there and checks its digest.
    writeOnce(profilesDirectory() / asset.filename.toStdString(), bytes);
    resolveICC(asset);
    return asset;
}

fs::path PresetStore::resolveICC(const ManagedICCAsset& asset) const
{
    resolveICCBytes(asset);
    return profilesDirectory() / asset.filename.toStdString();
}

QByteArray PresetStore::resolveICCBytes(const ManagedICCAsset& asset) const
{
    // Validation comes first, so the filename is proven to be the digest plus ".icc" before a path
    // is built from it.
    throwIfInvalid(asset.validationError());
    const QByteArray bytes = readPlainFile(profilesDirectory() / asset.filename.toStdString());
    if (digest(bytes) != asset.sha256) {
        throw VaskelError::invalid(VaskelLanguage::current().text(
            QString::fromUtf8("ICC 配置文件校验失败，文件可能已被替换：") + asset.displayName + QString::fromUtf8("。"),
            "ICC profile verification failed; the file may have been replaced: " + asset.displayName + "."));
    }
    // Even with a matching digest, the bytes are reopened by the colour engine before they are
    // returned.
    requireProfile(bytes);
    return bytes;
}

std::vector<ManagedICCAsset> PresetStore::listICCAssets() const
{
    std::vector<ManagedICCAsset> assets;
    for (const fs::path& file : listedFiles(profilesDirectory(), QStringLiteral(".icc"))) {
        const QByteArray bytes = readPlainFile(file);
        requireProfile(bytes);
        const QString name = fileNameText(file);
        // Each asset is rebuilt from the folder, with the file name as both filename and display
        // name and the digest recomputed. resolveICC then throws for any file whose name is not
        // its own digest, which fails the whole listing.
        ManagedICCAsset asset{.filename = name, .sha256 = digest(bytes), .displayName = name};
        resolveICC(asset);
        assets.push_back(std::move(asset));
    }
    return assets;
}

} // namespace vaskel
