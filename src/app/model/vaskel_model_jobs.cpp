#include "app/model/vaskel_model.h"

#include "app/model/job_export_name.h"
#include "base/atomic_file.h"
#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stop_token>
#include <utility>

namespace vaskel {

void VaskelModel::exportJob(const StagedJob& job)
{
    if (busy_ || !store_) {
        return;
    }
    const std::optional<QString> chosen = services_.fileDialogs->saveFile(jobExportFileName(job.title), pdfFileType());
    if (!chosen || busy_) {
        return;
    }
    // Streamed, away from the window: a roll PDF can be several gigabytes.
    BusyHold hold = holdBusy();
    runInBackground(
        BackgroundPriority::userInitiated,
        [source = store_->pdfURL(job), destination = localPath(*chosen)](std::stop_token) {
            copyFileAtomically(source, destination);
            return destination;
        },
        [this, hold = std::move(hold)](Outcome<std::filesystem::path> outcome) mutable {
            const BusyHold finishing = std::move(hold);
            if (outcome.cancelled()) {
                return;
            }
            if (!outcome.succeeded()) {
                setErrorMessage(outcome.errorDescription());
                return;
            }
            setMessage(localizedText("已导出队列 PDF。", "The queued PDF was exported."));
        });
}

void VaskelModel::removeJob(const StagedJob& job)
{
    if (busy_ || !store_) {
        return;
    }
    std::vector<StagedJob> remaining;
    std::ranges::copy_if(jobs_, std::back_inserter(remaining), [&job](const StagedJob& kept) { return kept.id != job.id; });
    bool pdfDeleted = false;
    try {
        pdfDeleted = store_->remove(job, remaining);
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setJobs(std::move(remaining));
    setMessage(pdfDeleted ? localizedText("已移除本地任务。", "The local job was removed.")
                          : localizedText("任务记录已移除，但 PDF 未能删除；请检查应用数据目录权限。",
                                          "The job record was removed, but its PDF could not be deleted. Check "
                                          "permissions for the app data folder."));
}

} // namespace vaskel
