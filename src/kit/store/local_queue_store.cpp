#include "kit/store/local_queue_store.h"

#include "kit/record_coding.h"
#include "localization/data_folder.h"

#include <system_error>

namespace vaskel {

LocalQueueStore::LocalQueueStore(const std::optional<std::filesystem::path>& directory)
    : directory_(openDataFolder(directory))
{
}

std::vector<StagedJob> LocalQueueStore::load() const
{
    return loadRecordList<StagedJob>(queueFile());
}

void LocalQueueStore::save(const std::vector<StagedJob>& jobs) const
{
    saveRecordList(queueFile(), jobs);
}

bool LocalQueueStore::remove(const StagedJob& job, const std::vector<StagedJob>& remaining) const
{
    save(remaining);
    std::error_code error;
    std::filesystem::remove_all(pdfURL(job), error);
    return !error;
}

std::filesystem::path LocalQueueStore::pdfURL(const StagedJob& job) const
{
    return directory_ / job.pdfFileName().toStdString();
}

} // namespace vaskel
