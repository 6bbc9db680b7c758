/*
 * Reads and extends the observation journal using the shared record coding helpers. load() decodes
 * the whole file. append() checks the sequence number, loads, puts the new record first and
 * rewrites the full list.
 */
#include "kit/store/print_journal_store.h"

#include "kit/record_coding.h"
#include "kit/vaskel_error.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"

namespace vaskel {

PrintJournalStore::PrintJournalStore(const std::optional<std::filesystem::path>& directory)
    : directory_(openDataFolder(directory))
{
}

std::vector<PrintObservation> PrintJournalStore::load() const
{
    return loadRecordList<PrintObservation>(journalFile());
}

std::vector<PrintObservation> PrintJournalStore::append(const PrintObservation& observation) const
{
    if (observation.sequenceNumber < 1) {
        throw VaskelError::invalid(localizedText("请填写实物打印的张数。", "Enter the physical print sequence number."));
    }
    // Loading before writing means a journal that fails to read or decode throws here, before
    // anything is written.
    std::vector<PrintObservation> observations = load();
    observations.insert(observations.begin(), observation);
    saveRecordList(journalFile(), observations);
    return observations;
}

} // namespace vaskel
