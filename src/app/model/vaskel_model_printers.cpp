/*
 * Reads printer state and watches local settings files through one refresh chain: `refresh` runs
 * discovery in the background, and `applyDiscovery` adopts the printer list and picks a selection.
 * `readSelectedPrinter` and `readTelemetry` then read that queue's paper geometry and telemetry,
 * and `checkProtectedSettings` fingerprints the settings files. The final step finishes a shared
 * `RefreshCycle`. Each background result is checked against `selectedPrinterName_`, so a reading
 * for a queue the user has since left is dropped. `applySettingsCapture` saves the first capture
 * as a baseline and compares every later capture against it.
 */
#include "app/model/vaskel_model.h"

#include "base/file_url.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"
#include "printcore/settings_preservation_service.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace vaskel {

// The end of one refresh cycle, shared by its steps: clears `refreshing` and calls the caller's
// completion exactly once, when the last step finishes it or, should a step never complete
// because the background work was stopped, when the last step holding it is dropped.
class VaskelModel::RefreshCycle {
public:
    // Holds a pointer to the model, so the cycle must not outlive it; `done` may be empty.
    RefreshCycle(VaskelModel& model, Completion done) : model_(&model), done_(std::move(done)) {}
    ~RefreshCycle() { finish(); }
    RefreshCycle(const RefreshCycle&) = delete;
    RefreshCycle& operator=(const RefreshCycle&) = delete;

    // `std::exchange` nulls `model_` on the first call, so a later call, or the destructor after
    // an explicit finish, does nothing and `done_` runs at most once.
    void finish()
    {
        if (VaskelModel* const model = std::exchange(model_, nullptr)) {
            model->setRefreshing(false);
            if (done_) {
                done_();
            }
        }
    }

private:
    VaskelModel* model_;
    Completion done_;
};

namespace {

// Also used to find and withdraw these alerts, so the displayed alert must start with exactly this
// text in the current language.
QString refreshFailurePrefix()
{
    return localizedText("打印机状态读取失败：", "Could not read printer status: ");
}

} // namespace

// Matches by queue name, so a selection whose queue vanished from the last discovery yields null;
// the pointer is invalidated when `printers_` is replaced.
const PrinterSnapshot* VaskelModel::selectedPrinter() const
{
    const auto found = std::ranges::find(printers_, selectedPrinterName_, &PrinterSnapshot::name);
    return found == printers_.end() ? nullptr : &*found;
}

// Returns the choices of the selected printer's `Resolution` driver option, or an empty list when
// there is no selection or no such option.
QStringList VaskelModel::qualityChoices() const
{
    const PrinterSnapshot* const printer = selectedPrinter();
    if (!printer) {
        return {};
    }
    const auto option = std::ranges::find(printer->options, QStringLiteral("Resolution"), &DriverOption::keyword);
    return option == printer->options.end() ? QStringList() : option->choices;
}

void VaskelModel::refresh(Completion done)
{
    // A second request does not queue behind the running cycle; its completion runs at once,
    // before that cycle's results arrive.
    if (refreshing_) {
        if (done) {
            done();
        }
        return;
    }
    setRefreshing(true);
    // Shared by every step's callback, so the cycle ends when the last holder finishes it or drops
    // it.
    auto cycle = std::make_shared<RefreshCycle>(*this, std::move(done));
    runInBackground(
        BackgroundPriority::utility,
        [system = services_.printingSystem.get()](std::stop_token stop) { return system->discover(std::move(stop)); },
        [this, cycle](Outcome<std::vector<PrinterSnapshot>> outcome) {
            // On cancellation this callback returns without continuing, and the cycle is dropped
            // here.
            if (outcome.cancelled()) {
                return;
            }
            applyDiscovery(outcome);
            readSelectedPrinter(cycle);
        });
}

void VaskelModel::applyDiscovery(Outcome<std::vector<PrinterSnapshot>>& outcome)
{
    // Marked as read even on failure, since a read was attempted.
    setPrintersRead(true);
    if (!outcome.succeeded()) {
        const QString reason = outcome.errorDescription();
        setLastRefreshError(reason);
        setErrorMessage(refreshFailurePrefix() + reason);
        return;
    }
    setPrinters(std::move(outcome.value()));
    setLastRefreshError(std::nullopt);
    // An alert left open over an outage that has ended would only mislead; the other errors stay.
    withdrawErrorMessages(refreshFailurePrefix());
    // Only when the current name is empty or no longer discovered: earlier per-printer choices are
    // cleared, then a queue whose name contains 9400 (any case) is preferred, else the first
    // queue, else none. Example: for "Office" and "Studio 9400", the second is selected.
    if (!selectedPrinter()) {
        resetPrinterChoices();
        const auto preferred = std::ranges::find_if(
            printers_, [](const PrinterSnapshot& printer) { return printer.name.contains(u"9400", Qt::CaseInsensitive); });
        if (preferred != printers_.end()) {
            setSelectedPrinterName(preferred->name);
        } else {
            setSelectedPrinterName(printers_.empty() ? QString() : printers_.front().name);
        }
    }
    applyBoundCanvasPreset();
}

void VaskelModel::resetPrinterChoices()
{
    ColorWorkflow workflow = colorWorkflow_;
    workflow.driverColorCorrectionDisabledConfirmed = false;
    setColorWorkflow(workflow);
    setQualityChoice(QString());
    DocumentSettings pageSettings = settings_;
    pageSettings.driverPageSize.clear();
    setSettings(std::move(pageSettings));
    // The canvas must be applied again for the new printer.
    canvasApplied_ = false;
}

void VaskelModel::readSelectedPrinter(std::shared_ptr<RefreshCycle> cycle)
{
    const QString queue = selectedPrinterName_;
    // With no queue there is nothing to read; telemetry is cleared and the chain jumps to the
    // settings check.
    if (queue.isEmpty()) {
        setTelemetry(std::nullopt);
        checkProtectedSettings([cycle] { cycle->finish(); });
        return;
    }
    runInBackground(
        BackgroundPriority::utility,
        [system = services_.printingSystem.get(), queue](std::stop_token stop) {
            return system->readPaperGeometry(queue, std::move(stop));
        },
        [this, queue, cycle](Outcome<std::map<QString, Size>> outcome) {
            // A failed or stale geometry read is skipped, but the chain still goes on to
            // telemetry.
            if (outcome.succeeded() && selectedPrinterName_ == queue) {
                setPaperGeometry(std::move(outcome.value()));
            }
            readTelemetry(queue, cycle);
        });
}

void VaskelModel::readTelemetry(const QString& queue, std::shared_ptr<RefreshCycle> cycle)
{
    runInBackground(
        BackgroundPriority::utility,
        [system = services_.printingSystem.get(), queue](std::stop_token stop) {
            return system->readTelemetry(queue, std::move(stop));
        },
        [this, queue, cycle](Outcome<PrinterTelemetrySnapshot> outcome) {
            if (outcome.cancelled()) {
                return;
            }
            publishTelemetryReading(queue, outcome);
            checkProtectedSettings([cycle] { cycle->finish(); });
        });
}

void VaskelModel::publishTelemetryReading(const QString& queue, const Outcome<PrinterTelemetrySnapshot>& outcome)
{
    // The user may have switched printers while this read ran; the old queue's result must not
    // overwrite the new one's.
    if (selectedPrinterName_ != queue) {
        return;
    }
    if (outcome.succeeded()) {
        setTelemetry(outcome.value());
        setTelemetryError(std::nullopt);
    } else {
        setTelemetry(std::nullopt);
        setTelemetryError(outcome.errorDescription());
    }
}

// Per-printer choices and telemetry are cleared before the refresh, so the old printer's values
// never show against the new name. If a refresh is already running, this one returns at once.
void VaskelModel::selectPrinter(const QString& name)
{
    setSelectedPrinterName(name);
    resetPrinterChoices();
    setTelemetry(std::nullopt);
    refresh();
}

void VaskelModel::openCanonMonitor()
{
    // A missing installation is reported as a message; a failure to start is turned into text from
    // the caught exception.
    const std::optional<std::filesystem::path> application = services_.monitorLauncher.installedApplication();
    if (!application) {
        setErrorMessage(localizedText("未找到佳能 Printmonitor。", "Canon Printmonitor was not found."));
        return;
    }
    try {
        services_.monitorLauncher.start(*application);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
    }
}

// Fingerprints the baseline's own root paths once a baseline exists, else the selected printer's
// default file set. Paths with no file URL form are skipped. `done` runs whether or not the
// capture succeeded.
void VaskelModel::checkProtectedSettings(Completion done)
{
    std::vector<FileURL> files;
    const auto addFile = [&files](const std::filesystem::path& path) {
        if (std::optional<FileURL> url = FileURL::fromPath(path)) {
            files.push_back(std::move(*url));
        }
    };
    if (protectedBaseline_) {
        for (const QString& root : protectedBaseline_->rootPaths) {
            addFile(QFile::encodeName(root).toStdString());
        }
    } else {
        for (const std::filesystem::path& path : services_.settingsPaths.baselineFiles(selectedPrinterName_)) {
            addFile(path);
        }
    }
    runInBackground(
        BackgroundPriority::utility,
        [files = std::move(files)](std::stop_token stop) { return SettingsPreservationService::capture(files, {}, std::move(stop)); },
        [this, done = std::move(done)](Outcome<ProtectedSettingsSnapshot> outcome) {
            if (outcome.succeeded()) {
                applySettingsCapture(outcome.value());
            }
            done();
        });
}

void VaskelModel::applySettingsCapture(const ProtectedSettingsSnapshot& snapshot)
{
    // With no baseline, this capture becomes it, but only with a store and a selected printer. A
    // failed save leaves the baseline unset, so the next check tries again.
    if (!protectedBaseline_) {
        if (!protectionStore_ || selectedPrinterName_.isEmpty()) {
            return;
        }
        try {
            protectionStore_->save(snapshot);
        } catch (...) {
            setProtectionMessage(localizedText("基线无法保存：", "Could not save the baseline: ")
                                 + ErrorText::describe(std::current_exception()));
            return;
        }
        protectedBaseline_ = snapshot;
        setProtectionMessage(localizedText("已记录现有本机设置指纹；不会写入或恢复驱动设置。",
                                           "Existing local settings fingerprints were recorded. Driver settings are not "
                                           "written or restored."));
        return;
    }
    // Changed files outrank unverifiable ones in the message, and the change list is published
    // even when it is empty, which clears any earlier list.
    const SettingsPreservationComparison comparison = SettingsPreservationService::compare(*protectedBaseline_, snapshot);
    QStringList changed;
    for (const ProtectedSettingsChange& change : comparison.changes) {
        changed.append(change.path);
    }
    setProtectionChanges(std::move(changed));
    if (!comparison.changes.empty()) {
        setProtectionMessage(localizedText("检测到本机设置文件变化，请复核佳能设置；应用不会自动恢复或覆盖。",
                                           "Local settings files have changed. Review the Canon settings; the app will "
                                           "not restore or overwrite them automatically."));
    } else if (!comparison.unverifiablePaths.isEmpty()) {
        setProtectionMessage(localizedText("可读取的本机设置未变化；部分文件无法核验。面板裁切需在机器上确认。",
                                           "Readable local settings are unchanged; some files could not be verified. "
                                           "Confirm panel cutting on the printer."));
    } else {
        setProtectionMessage(localizedText("本机设置指纹与基线一致；面板裁切需在机器上确认。",
                                           "Local settings fingerprints match the baseline. Confirm panel cutting on the "
                                           "printer."));
    }
}

} // namespace vaskel
