// Presets for the model's preset tests: records made in code, to be stored through the kit's
// store as a data folder holds them, and managed copies of an output profile.
#pragma once

#include "kit/store/preset_store.h"

#include <QString>

namespace vaskel::testing {

// A driver-managed preset whose page is `pageWidthInches` wide and 30 inches high, with a margin,
// paper source, media note and driver page size of its own, so that a test sees where a page's
// parts came from.
PrintPreset makePreset(const QString& name, double pageWidthInches);

// The preset's id as the model and the picker name it: upper-case UUID text.
QString idText(const PrintPreset& preset);

// Copies the program's sRGB profile into `store` from a file called `displayName` and returns
// its managed asset.
ManagedICCAsset importProfile(const PresetStore& store, const QString& displayName);

} // namespace vaskel::testing
