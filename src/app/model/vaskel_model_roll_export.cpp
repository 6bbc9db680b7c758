/*
 * Writes the roll layout as a PDF, either to a file the user picks or as a staged job in the
 * store. Both paths check `rollExportIssue` and compute the output ICC before rendering. Both hold
 * the busy state until the background render reports back. The render works on copies of the
 * layout, colour workflow and ICC asset taken at the start, so later edits do not affect the file.
 * A staged job is written to the store before it is shown in the job list.
 */
#include "app/model/vaskel_model.h"

#include "app/model/roll_render_work.h"
#include "app/model/roll_staging.h"
#include "base/decimal_format.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <QFile>

namespace vaskel {
namespace {

using RenderOutcome = Outcome<std::vector<RollSourceAudit>>;

} // namespace

void VaskelModel::exportRollPDF()
{
    if (busy_) {
        return;
    }
    if (const auto issue = rollExportIssue()) {
        setErrorMessage(*issue);
        return;
    }
    const auto chosen = services_.fileDialogs->saveFile(
        localizedText("velko-%1英寸卷布排版.pdf", "velko-%1in-roll-layout.pdf").arg(rollWidthLabel()), pdfFileType());
    // The dialog may return after other work has begun, so the busy state is checked again.
    if (!chosen || busy_) {
        return;
    }
    // The refresh may have applied a bound preset while the dialog was open.
    if (const auto issue = rollExportIssue()) {
        setErrorMessage(*issue);
        return;
    }
    const std::filesystem::path file = localPath(*chosen);
    // Copies taken now are what gets rendered and reported, whatever changes while the render
    // runs.
    const RollLayout layout = rollLayout_;
    const ColorWorkflow workflow = colorWorkflow_;
    const std::optional<ManagedICCAsset> asset = iccAsset_;
    BusyHold hold = holdBusy();
    std::optional<QByteArray> outputICC;
    try {
        outputICC = outputICCData(workflow, asset);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    runInBackground(BackgroundPriority::userInitiated, rollRenderWork(layout, rollPDFURL(file), workflow, std::move(outputICC)),
                    [this, layout, file, hold = std::move(hold)](RenderOutcome outcome) mutable {
                        // Moving the hold into a local ties it to this call on every return path.
                        const BusyHold finishing = std::move(hold);
                        if (outcome.cancelled()) {
                            return;
                        }
                        if (!outcome.succeeded()) {
                            setErrorMessage(outcome.errorDescription());
                            return;
                        }
                        setMessage(localizedText("卷布 PDF 已导出：%1 × %2 英寸，包含手裁虚线。",
                                                 "Roll PDF exported: %1 × %2 in, including manual trim dashes.")
                                       .arg(formatDecimal(layout.widthInches, 3, true),
                                            formatDecimal(layout.lengthInches(), 3, true)));
                        // The PDF is written; a file manager that cannot show it changes nothing.
                        services_.urlOpener->revealFile(file);
                    });
}

void VaskelModel::stageRollPDF()
{
    // Staging needs a store; without one the request is ignored.
    if (busy_ || !store_) {
        return;
    }
    if (const auto issue = rollExportIssue()) {
        setErrorMessage(*issue);
        return;
    }
    const PrintPreset* preset = selectedPreset();
    // Records the layout and every print choice at staging time, so the job can be printed later
    // as it was set up.
    RollStagingSnapshot snapshot{.id = QUuid::createUuid(),
                                 .layout = rollLayout_,
                                 .colorWorkflow = colorWorkflow_,
                                 .iccAsset = iccAsset_,
                                 .mediaName = mediaName_,
                                 .qualityChoice = qualityChoice_,
                                 .presetName = preset ? std::optional(preset->name) : std::nullopt,
                                 .printerName = selectedPrinterName_};
    // The PDF path comes from the snapshot's new id, so the job record and its file share one
    // name.
    const std::filesystem::path pdf = store_->pdfURL(StagedJob{.id = snapshot.id});
    BusyHold hold = holdBusy();
    // Whatever fails, the job's PDF does not stay without its record.
    const auto fail = [this, pdf] {
        QFile::remove(QFile::decodeName(QByteArray::fromStdString(pdf.native())));
        setErrorMessage(ErrorText::describe(std::current_exception()));
    };
    std::optional<QByteArray> outputICC;
    try {
        outputICC = outputICCData(snapshot.colorWorkflow, snapshot.iccAsset);
    } catch (...) {
        fail();
        return;
    }
    auto render = rollRenderWork(snapshot.layout, rollPDFURL(pdf), snapshot.colorWorkflow, std::move(outputICC));
    runInBackground(
        BackgroundPriority::userInitiated, std::move(render),
        [this, snapshot = std::move(snapshot), fail, hold = std::move(hold)](RenderOutcome outcome) mutable {
            const BusyHold finishing = std::move(hold);
            if (outcome.cancelled()) {
                return;
            }
            try {
                if (!outcome.succeeded()) {
                    // A render failure is rethrown so the same catch removes the PDF and reports
                    // it.
                    std::rethrow_exception(outcome.error());
                }
                // The new job goes first, ahead of the existing jobs.
                std::vector<StagedJob> queue{makeStagedJob(snapshot, std::move(outcome.value()), services_.clock->now())};
                queue.insert(queue.end(), jobs_.begin(), jobs_.end());
                // Stored first, so the list on screen never shows a job the file lacks.
                store_->save(queue);
                setJobs(std::move(queue));
            } catch (...) {
                fail();
                return;
            }
            setMessage(localizedText("卷布 PDF 已准备，包含 %1 幅作品与裁剪虚线；未发送到机器。",
                                     "Roll PDF prepared with %1 artworks and trim dashes. It has not been sent to the "
                                     "printer.")
                           .arg(QString::number(snapshot.layout.items.size())));
            // Switches to the tab at index 1 after a successful staging.
            setTab(1);
        });
}

} // namespace vaskel
