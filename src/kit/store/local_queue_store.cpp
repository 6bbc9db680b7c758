/*
 * Maps the queue folder onto store operations. The list in queue.json goes through the shared
 * record-list load and save helpers, and each job's PDF path comes from its file name. remove
 * writes the shortened list before deleting the PDF, so an interruption between the two leaves an
 * unlisted PDF for removeUnlistedPDFs rather than a record with no PDF.
 */
#include "kit/store/local_queue_store.h"

#include "kit/record_coding.h"
#include "localization/data_folder.h"

#include <set>
#include <string>
#include <system_error>

namespace vaskel {

LocalQueueStore::LocalQueueStore(const std::optional<std::filesystem::path>& directory)
    : directory_(openDataFolder(directory))
{
}

std::optional<std::vector<StagedJob>> LocalQueueStore::storedJobs() const
{
    return loadStoredRecordList<StagedJob>(queueFile());
}

std::vector<StagedJob> LocalQueueStore::load() const
{
    return storedJobs().value_or(std::vector<StagedJob>{});
}

void LocalQueueStore::save(const std::vector<StagedJob>& jobs) const
{
    saveRecordList(queueFile(), jobs);
}

bool LocalQueueStore::remove(const StagedJob& job, const std::vector<StagedJob>& remaining) const
{
    save(remaining);
    std::error_code error;
    // With an error code, remove_all reports a missing path as success, so the result is true. It
    // also deletes a folder standing at that name.
    std::filesystem::remove_all(pdfURL(job), error);
    return !error;
}

void LocalQueueStore::removeUnlistedPDFs(const std::vector<StagedJob>& jobs) const
{
    std::set<std::string> listed;
    for (const StagedJob& job : jobs) {
        listed.insert(job.pdfFileName().toStdString());
    }
    std::error_code error;
    // A listing error ends the sweep without throwing; files not reached yet stay until a later
    // call.
    for (std::filesystem::directory_iterator entry(directory_, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().native();
        std::error_code ignored;
        if (StagedJob::isPDFFileName(name) && !listed.contains(name)
            && entry->symlink_status(ignored).type() == std::filesystem::file_type::regular) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

std::filesystem::path LocalQueueStore::pdfURL(const StagedJob& job) const
{
    return directory_ / job.pdfFileName().toStdString();
}

} // namespace vaskel
