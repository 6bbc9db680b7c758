#include "app/model/vaskel_model.h"

#include "app/model/roll_render_work.h"
#include "app/model/temporary_print_folder.h"
#include "kit/layout/print_units.h"
#include "kit/layout/roll_artwork.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "printcore/scheduler_deadline.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vaskel {

namespace {

// A reading older (or, with a clock set back, newer) than this says nothing about the queue now.
constexpr double readinessCacheSeconds = 45;

QString selectPrinterFirst()
{
    return localizedText("请先选择已配置的打印机。", "Select a configured printer first.");
}

QString notSubmittedOrCancelled()
{
    return localizedText("打印未提交或已取消；本地作品和 PDF 保持原样。",
                         "Printing was not submitted or was cancelled. Local artwork and PDFs are unchanged.");
}

// Nothing when `reading` shows `queue` ready; otherwise the failure that ends the print.
std::exception_ptr readinessFailure(const Outcome<PrinterTelemetrySnapshot>& reading, const QString& queue)
{
    if (!reading.succeeded()) {
        return std::make_exception_ptr(VaskelError::invalid(
            localizedText("无法只读确认系统打印队列可接收任务，未打开打印。请刷新打印机并检查系统队列。",
                          "Could not confirm, without changing settings, that the system print queue can accept "
                          "jobs. Printing was not opened. Refresh printers and check the system queue.")
            + u'\n' + reading.errorDescription()));
    }
    const NativePrintReadinessAssessment assessment = NativePrintReadinessPolicy::evaluate(reading.value(), queue);
    if (assessment.state != NativePrintReadinessState::ready) {
        return std::make_exception_ptr(VaskelError::invalid(assessment.blockingReason.value_or(
            localizedText("系统打印队列尚未就绪，未打开打印。", "The system print queue is not ready. Printing was not opened."))));
    }
    return nullptr;
}

// The options of `queue`'s last inspection that the operator may set for one job: the page size
// and region belong to the PDF, and the submission would not override a page region.
std::vector<DriverOption> jobDriverOptions(const std::vector<PrinterSnapshot>& printers, const QString& queue)
{
    const auto printer = std::ranges::find(printers, queue, &PrinterSnapshot::name);
    if (printer == printers.end()) {
        return {};
    }
    std::vector<DriverOption> options;
    std::ranges::copy_if(printer->options, std::back_inserter(options), [](const DriverOption& option) {
        return option.keyword != QLatin1String("PageSize") && option.keyword != QLatin1String("PageRegion");
    });
    return options;
}

// Nothing when `queue`'s driver takes a page `paper` long; otherwise why Print is refused.
std::optional<PrintRefusal> pageLengthRefusal(Size paper, std::optional<double> longestPagePoints, const QString& queue)
{
    // A page exactly as long as the limit may come back from its PDF a rounding error longer.
    constexpr double tolerancePoints = 0.01;
    if (!longestPagePoints || paper.height <= *longestPagePoints + tolerancePoints) {
        return std::nullopt;
    }
    const auto inches = [](double points) { return formatInchesForMessage(points / PrintUnits::pointsPerInch); };
    return PrintRefusal{*longestPagePoints,
                        localizedText("此卷长 %1 英寸，%2 的驱动只接受最长 %3 英寸的页面，因此不能打印；仍可导出 PDF。",
                                      "This roll is %1 in long, but the driver of %2 takes pages of at most %3 in, so it "
                                      "cannot be printed. Export PDF still works.")
                            .arg(inches(paper.height), queue, inches(*longestPagePoints))};
}

QString waitingForThePrintSystem()
{
    return localizedText("正在等待打印系统应答…", "Waiting for the print system's answer…");
}

} // namespace

// Members end in reverse order: the folder goes before busy drops.
struct VaskelModel::NativePrintRun {
    VaskelModel& model;
    BusyHold hold;
    // A staged job's print, whose failure says its PDF is unchanged.
    bool savedJob;
    QString queue;
    ColorWorkflow workflow;
    std::optional<TemporaryPrintFolder> folder;

    // A failure before the dialog.
    void fail(const std::exception_ptr& error) const
    {
        model.setErrorMessage(ErrorText::describe(error));
        model.setMessage(savedJob ? localizedText("打印尚未提交；已保存的 PDF 保持原样。",
                                                  "Printing has not been submitted; the saved PDF is unchanged.")
                                  : localizedText("打印尚未提交。", "Printing has not been submitted."));
    }
};

std::optional<NativePrintReadinessAssessment> VaskelModel::cachedNativePrintReadiness() const
{
    if (!telemetry_ || telemetry_->queueName != selectedPrinterName_) {
        return std::nullopt;
    }
    const double age = services_.clock->now().secondsSinceReferenceDate() - telemetry_->sampledAt.secondsSinceReferenceDate();
    if (!(std::abs(age) <= readinessCacheSeconds)) {
        return std::nullopt;
    }
    return NativePrintReadinessPolicy::evaluate(telemetry_, selectedPrinterName_);
}

bool VaskelModel::canPrintCurrent() const
{
    if (busy_ || batchSizingPresented_ || nativePrintRequestPending_ || selectedPrinterName_.isEmpty()
        || rollExportIssue()) {
        return false;
    }
    const auto readiness = cachedNativePrintReadiness();
    return !readiness || readiness->state != NativePrintReadinessState::unavailable;
}

void VaskelModel::printCurrentRoll()
{
    if (busy_ || batchSizingPresented_ || nativePrintRequestPending_) {
        return;
    }
    setNativePrintRequestPending(true);
    services_.endTextEditing();
    QTimer::singleShot(0, this, [this] {
        setNativePrintRequestPending(false);
        prepareCurrentRollForPrinting();
    });
}

void VaskelModel::prepareCurrentRollForPrinting()
{
    if (busy_) {
        return;
    }
    if (const auto issue = rollExportIssue()) {
        setErrorMessage(*issue);
        return;
    }
    if (selectedPrinterName_.isEmpty()) {
        setErrorMessage(selectPrinterFirst());
        return;
    }
    RollLayout layout = rollLayout_;
    std::optional<ManagedICCAsset> asset = iccAsset_;
    auto run = std::make_shared<NativePrintRun>(*this, holdBusy(), false, selectedPrinterName_, colorWorkflow_);
    setMessage(localizedText("正在按原分辨率准备整卷打印文件…", "Preparing an original-resolution print file for the roll…"));
    requireFreshNativePrintReadiness(run->queue, [this, run, layout = std::move(layout),
                                                  asset = std::move(asset)](std::exception_ptr failure) {
        if (failure) {
            return run->fail(failure);
        }
        std::optional<QByteArray> outputICC;
        try {
            run->folder.emplace(services_.temporaryFolder);
            outputICC = outputICCData(run->workflow, asset);
        } catch (...) {
            return run->fail(std::current_exception());
        }
        const FileURL pdf = rollPDFURL(run->folder->printFile());
        runInBackground(
            BackgroundPriority::userInitiated, rollRenderWork(layout, pdf, run->workflow, std::move(outputICC)),
            [this, run, pdf, layout](Outcome<std::vector<RollSourceAudit>> outcome) {
                if (outcome.cancelled()) {
                    return;
                }
                if (!outcome.succeeded()) {
                    return run->fail(outcome.error());
                }
                requireFreshNativePrintReadiness(run->queue, [this, run, pdf, layout](std::exception_ptr failure) {
                    if (failure) {
                        return run->fail(failure);
                    }
                    const QString title = localizedText("velko print vaskel · %1 幅作品", "velko print vaskel · %1 artworks")
                                              .arg(layout.items.size());
                    buildNativePrint(run, pdf, title, layout.widthInches, layout.lengthInches());
                });
            });
    });
}

void VaskelModel::printSavedJob(const StagedJob& job)
{
    if (busy_ || batchSizingPresented_ || !store_) {
        return;
    }
    const QString queue = selectedPrinterName_.isEmpty() ? job.printerName : selectedPrinterName_;
    if (queue.isEmpty()) {
        setErrorMessage(selectPrinterFirst());
        return;
    }
    auto run = std::make_shared<NativePrintRun>(*this, holdBusy(), true, queue, job.colorWorkflow.value_or(ColorWorkflow()));
    requireFreshNativePrintReadiness(queue, [this, run, pdf = rollPDFURL(store_->pdfURL(job)), title = job.title,
                                             width = PrintUnits::inchesFromMM(job.settings.widthMM),
                                             height = PrintUnits::inchesFromMM(job.settings.heightMM)](
                                                std::exception_ptr failure) {
        if (failure) {
            return run->fail(failure);
        }
        buildNativePrint(run, pdf, title, width, height);
    });
}

void VaskelModel::requireFreshNativePrintReadiness(const QString& queue, std::function<void(std::exception_ptr)> then)
{
    runInBackground(
        BackgroundPriority::utility,
        [system = services_.printingSystem.get(), queue](std::stop_token stop) {
            return system->readTelemetry(queue, std::move(stop));
        },
        [this, queue, then = std::move(then)](Outcome<PrinterTelemetrySnapshot> outcome) {
            if (outcome.cancelled()) {
                return;
            }
            publishTelemetryReading(queue, outcome);
            then(readinessFailure(outcome, queue));
        });
}

void VaskelModel::buildNativePrint(std::shared_ptr<NativePrintRun> run, FileURL pdf, QString title,
                                   std::optional<double> widthInches, std::optional<double> heightInches)
{
    setMessage(waitingForThePrintSystem());
    runInBackground(
        BackgroundPriority::userInitiated,
        [printing = services_.nativePrinting.get(), pdf = std::move(pdf), queue = run->queue, title = std::move(title),
         widthInches, heightInches](std::stop_token stop) {
            return std::shared_ptr<NativePrintJob>(
                printing->prepare(pdf, queue, title, widthInches, heightInches, std::move(stop)));
        },
        [this, run](Outcome<std::shared_ptr<NativePrintJob>> outcome) {
            if (outcome.cancelled()) {
                return;
            }
            if (!outcome.succeeded()) {
                return run->fail(outcome.error());
            }
            runNativePrintWindow(run, std::move(outcome.value()));
        });
}

void VaskelModel::runNativePrintWindow(std::shared_ptr<NativePrintRun> run, std::shared_ptr<NativePrintJob> job)
{
    PrintDialogRequest request{.title = job->title(),
                               .queueName = job->queueName(),
                               .paperSizePoints = job->paperSizePoints(),
                               .workflow = run->workflow,
                               .driverOptions = jobDriverOptions(printers_, run->queue),
                               .refusal = pageLengthRefusal(job->paperSizePoints(), job->longestPagePoints(),
                                                            job->queueName())};
    setMessage(localizedText("请在系统打印窗口核对纸张、100% 实际尺寸、Canvas、颜色和裁切设置，再点击“打印”。",
                             "Review paper, 100% actual size, canvas, colour and cutting settings in the system print "
                             "window, then click Print."));
    const std::optional<PrintRefusal> refusal = request.refusal;
    services_.printDialogs->open(std::move(request), [this, run, job, refusal](std::optional<JobOptions> options) {
        // The dialog offers no Print then; one that comes all the same sends nothing.
        if (options && refusal) {
            setErrorMessage(refusal->reason);
            options.reset();
        }
        if (!options) {
            setMessage(notSubmittedOrCancelled());
            refresh();
            return;
        }
        setMessage(waitingForThePrintSystem());
        sendingPrint_ = true;
        runInBackground(
            BackgroundPriority::userInitiated,
            [job, options = std::move(*options)](std::stop_token stop) { return job->submit(options, std::move(stop)); },
            [this, run](Outcome<SubmittedPrint> outcome) {
                sendingPrint_ = false;
                if (outcome.cancelled()) {
                    return;
                }
                if (outcome.succeeded() && outcome.value().unconfirmed) {
                    setErrorMessage(*outcome.value().unconfirmed);
                    setMessage(localizedText("打印系统未确认此次打印，它可能正在打印；再次打印前请先查看系统队列。",
                                             "The print system did not confirm the print, which may be printing. Look "
                                             "at the system queue before printing again."));
                } else if (outcome.succeeded()) {
                    setMessage(localizedText("系统打印流程已结束；请在系统队列核对任务状态，实物完成需在打印机确认。",
                                             "The system print workflow has finished. Check job status in the system "
                                             "queue and confirm physical completion at the printer."));
                } else {
                    setErrorMessage(outcome.errorDescription());
                    setMessage(notSubmittedOrCancelled());
                }
                refresh();
            });
    });
}

void VaskelModel::recordFinishingPrint() const
{
    // A stop does not abandon a job's creation under way, and the job's withdrawal then has a
    // time limit of its own.
    constexpr auto sendingAfterStop = std::chrono::duration_cast<std::chrono::seconds>(2 * schedulerTimeLimit);
    if (services_.dataFolderLock) {
        services_.dataFolderLock->recordFinishingPrint(sendingAfterStop);
    }
}

} // namespace vaskel
