// The local queue of staged print jobs: "queue.json" (one JSON array of StagedJob, in the order
// last saved, which the application keeps newest first) and one PDF per job named by
// StagedJob::pdfFileName(), both in one folder. The store renders and checks nothing and keeps
// nothing in memory: the caller holds the list and hands the whole of it to every save.
#pragma once

#include "kit/store/staged_job.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vaskel {

class LocalQueueStore {
public:
    // The queue's folder: `directory`, or else the data folder. Creates it (an existing one is
    // fine). Throws std::filesystem::filesystem_error when that fails.
    explicit LocalQueueStore(const std::optional<std::filesystem::path>& directory = std::nullopt);

    const std::filesystem::path& directory() const { return directory_; }

    // The jobs in file order; nothing when nothing at all stands at the queue file's path (and
    // creates none). A file that cannot be read (a link that leads nowhere included), is no JSON
    // array or holds one bad record fails the whole load with the read error or CodingError.
    // Never writes.
    std::optional<std::vector<StagedJob>> storedJobs() const;
    // storedJobs(), with no queue file as an empty list.
    std::vector<StagedJob> load() const;

    // Replaces the queue file atomically with `jobs` in their order: pretty-printed, sorted keys,
    // every "/" escaped. Errors pass through and leave the previous file as it was. Touches no PDF.
    void save(const std::vector<StagedJob>& jobs) const;

    // Saves `remaining` (the caller's list without `job`; neither is checked), then deletes the
    // job's PDF, whatever is at that path. A failed save passes through and deletes nothing.
    // Returns false when the PDF could not be deleted (the record is gone all the same), true
    // otherwise, also when there was no PDF.
    bool remove(const StagedJob& job, const std::vector<StagedJob>& remaining) const;

    // Deletes the regular files of the folder named as a job's PDF (an upper-case UUID and ".pdf")
    // that none of `jobs` names: what a staging cut short between its PDF and its record left. The
    // caller holds the data folder's lock and passes the list storedJobs() read without error from
    // a queue file (with no queue file at all, a first start cannot be told from a queue that was
    // deleted or is not there yet, so its PDFs are no orphans to the caller). Nothing else
    // is touched and no link is followed; a file that cannot be deleted stays without an error.
    void removeUnlistedPDFs(const std::vector<StagedJob>& jobs) const;

    // directory() / job.pdfFileName(), the one name under which jobs' PDFs are staged, printed,
    // exported and revealed.
    std::filesystem::path pdfURL(const StagedJob& job) const;

private:
    std::filesystem::path queueFile() const { return directory_ / "queue.json"; }

    std::filesystem::path directory_;
};

} // namespace vaskel
