/*
 * Builds the render work that the roll's export, staging and print share, and turns a path into
 * the file URL that work needs.
 */
#include "app/model/roll_render_work.h"

#include "kit/pdf/roll_pdf_renderer.h"
#include "localization/vaskel_language.h"

namespace vaskel {

FileURL rollPDFURL(const std::filesystem::path& file)
{
    // A path that fromPath cannot express still gets a URL from its stored text, so the renderer
    // reports the failure itself rather than this call.
    return FileURL::fromPath(file).value_or(FileURL::fromStoredText(file.string()));
}

std::function<std::vector<RollSourceAudit>(std::stop_token)> rollRenderWork(RollLayout layout, FileURL destination,
                                                                            ColorWorkflow workflow,
                                                                            std::optional<QByteArray> outputICC)
{
    return [layout = std::move(layout), destination = std::move(destination), workflow,
            outputICC = std::move(outputICC)](std::stop_token stop) {
        const QString title = localizedText("velko print vaskel · 卷布排版", "velko print vaskel · Roll Layout");
        return RollPDFRenderer::render(layout, title, destination, workflow, outputICC, std::move(stop));
    };
}

} // namespace vaskel
