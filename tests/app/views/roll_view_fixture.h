// What the tests of the roll workspace's views share: rolls placed in the model as a finished
// import leaves them (no undo step, no autosave).
#pragma once

#include "roll_model_fixture.h"

#include "app/model/vaskel_model.h"

#include <QRgb>

#include <map>
#include <optional>

namespace vaskel::testing {

// A matching preview of `artwork` whose pixels are a small opaque RGB picture in `colour`, with
// the artwork's aspect.
ImageMetadata pixelPreviewOf(const RollArtwork& artwork, QRgb colour);

// Makes `layout` the model's roll with `previews` and the selection, and mirrors the selection.
void placeRoll(VaskelModel& model, const RollLayout& layout, std::map<QUuid, ImageMetadata> previews = {},
               std::optional<QUuid> selection = std::nullopt);

} // namespace vaskel::testing
