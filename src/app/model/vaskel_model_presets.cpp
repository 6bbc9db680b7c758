#include "app/model/vaskel_model.h"

#include "base/uuid_text.h"

#include <algorithm>

namespace vaskel {

const PrintPreset* VaskelModel::selectedPreset() const
{
    const auto found = std::ranges::find_if(presets_, [this](const PrintPreset& preset) {
        return QString::fromStdString(uuidText(preset.id)) == selectedPresetID_;
    });
    return found == presets_.end() ? nullptr : &*found;
}

// Start-up calls this between loading the presets and resolving the bound preset's name; until the
// migration exists, a data folder keeps its presets exactly as they are.
void VaskelModel::migrateDefaultCanvasToInches() {}

// Every successful queue reading calls this after the selection; until presets can be applied,
// a binding is never applied and canvasApplied stays false.
void VaskelModel::applyBoundCanvasPreset() {}

} // namespace vaskel
