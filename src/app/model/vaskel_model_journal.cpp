#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"
#include "printcore/error_text.h"

#include <algorithm>

namespace vaskel {

namespace {

// Stored as they stand in every language, so that records from either language read alike.
const char* const noArtwork = "未指定作品";
const char* const customSettings = "自定义";

} // namespace

void VaskelModel::recordObservation()
{
    if (!journalStore_) {
        setErrorMessage(localizedText("观察记录存储不可用，未覆盖旧记录。",
                                      "Observation storage is unavailable. Existing records were not overwritten."));
        return;
    }
    const QUuid presetID = QUuid::fromString(selectedPresetID_);
    const auto preset = std::ranges::find_if(
        presets_, [&presetID](const PrintPreset& candidate) { return !presetID.isNull() && candidate.id == presetID; });

    PrintObservation observation;
    observation.createdAt = services_.clock->now();
    observation.sequenceNumber = observationSequence_;
    observation.result = observationResult_;
    observation.note = observationNote_;
    observation.artwork = image_ ? image_->url.lastPathComponent() : QString::fromUtf8(noArtwork);
    observation.media = mediaName_;
    observation.preset = preset != presets_.end() ? preset->name : QString::fromUtf8(customSettings);
    observation.colorMode = colorWorkflow_.mode.label();
    if (iccAsset_) {
        observation.iccSHA256 = iccAsset_->sha256;
    }
    try {
        setObservations(journalStore_->append(observation));
    } catch (...) {
        setErrorMessage(ErrorText::describe(std::current_exception()));
        return;
    }
    setObservationSequence(observationSequence_ + 1);
    setMessage(localizedText("已记录实物观察；本地排队和空闲状态不计为打印成功。",
                             "The physical observation was recorded. Local queuing or an idle status does not count "
                             "as a successful print."));
}

} // namespace vaskel
