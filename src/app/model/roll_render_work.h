// Rendering the roll into a PDF in background work, shared by the export, the staging and the
// print of the current roll: the same title, the same renderer and the model's stop token.
#pragma once

#include "base/file_url.h"
#include "kit/color/color_workflow.h"
#include "kit/layout/roll_layout.h"
#include "kit/pdf/roll_source_audit.h"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace vaskel {

// The URL of `file` for the renderer and the print kit; a path that has none gives a URL they
// refuse with their own message.
FileURL rollPDFURL(const std::filesystem::path& file);

// Work for BackgroundRunner that owns copies of everything it renders: RollPDFRenderer::render of
// `layout` into `destination` with `workflow` and `outputICC`, titled "velko print vaskel · Roll
// Layout" in the language current when it runs, stopping with the token it is given.
std::function<std::vector<RollSourceAudit>(std::stop_token)> rollRenderWork(RollLayout layout, FileURL destination,
                                                                            ColorWorkflow workflow,
                                                                            std::optional<QByteArray> outputICC);

} // namespace vaskel
