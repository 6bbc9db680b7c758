/*
 * Implements the preset helpers. makePreset gives each record a fresh id, a width chosen by the
 * caller, and a fixed height, margin and driver fields. idText renders the id through uuidText.
 * importProfile writes the system sRGB profile to a throwaway file and hands that file to the
 * store's ICC import.
 */
#include "preset_fixture.h"

#include "base/uuid_text.h"
#include "kit/color/system_srgb_profile.h"
#include "kit/layout/print_units.h"

#include <QTemporaryDir>

#include <fstream>
#include <stdexcept>

namespace vaskel::testing {

PrintPreset makePreset(const QString& name, double pageWidthInches)
{
    // A new random UUID on each call, so two presets made with the same name still differ by id.
    PrintPreset preset{.id = QUuid::createUuid(), .name = name, .mediaName = QStringLiteral("Matte roll media")};
    // The width is given in inches and stored in millimetres, and the height is fixed at 30 inches
    // converted the same way. The margin below is set directly in millimetres.
    preset.settings.widthMM = PrintUnits::millimetresFromInches(pageWidthInches);
    preset.settings.heightMM = PrintUnits::millimetresFromInches(30);
    preset.settings.marginMM = 20;
    preset.settings.paperSource = QStringLiteral("Roll B");
    preset.settings.mediaNote = QStringLiteral("Lot 7");
    preset.settings.driverPageSize = QStringLiteral("Roll36");
    return preset;
}

QString idText(const PrintPreset& preset)
{
    return QString::fromStdString(uuidText(preset.id));
}

ManagedICCAsset importProfile(const PresetStore& store, const QString& displayName)
{
    // QTemporaryDir deletes the folder and its file on return, which is after importICC has
    // already run on the file.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / displayName.toStdString();
    // The temporary ofstream is flushed and closed at the end of this statement, before the store
    // reads the file.
    std::ofstream(file, std::ios::binary) << systemSRGBProfile().toStdString();
    return store.importICC(file);
}

} // namespace vaskel::testing
