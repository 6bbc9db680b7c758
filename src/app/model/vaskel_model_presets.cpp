#include "app/model/vaskel_model.h"

namespace vaskel {

// Start-up calls this between loading the presets and resolving the bound preset's name; until the
// migration exists, a data folder keeps its presets exactly as they are.
void VaskelModel::migrateDefaultCanvasToInches() {}

// Every successful queue reading calls this after the selection; until presets can be applied,
// a binding is never applied and canvasApplied stays false.
void VaskelModel::applyBoundCanvasPreset() {}

} // namespace vaskel
