// The one way tests write the model's published state directly, for fixtures that the model's
// operations would reach only at great cost: a printer list and its telemetry, a restored roll
// with its previews, stored presets, jobs and journal entries, a waiting message.
#pragma once

#include "app/model/vaskel_model.h"

#include <cstdint>
#include <utility>

namespace vaskel {

// Each setter assigns and notifies exactly as the model's own does (so a view follows it), and
// like it records no undo step, writes no file and checks nothing: the test owns the state it makes.
class VaskelModelTestAccess {
public:
    static void setPrinters(VaskelModel& model, std::vector<PrinterSnapshot> value) { model.setPrinters(std::move(value)); }
    static void setSelectedPrinterName(VaskelModel& model, QString value) { model.setSelectedPrinterName(std::move(value)); }
    static void setPaperGeometry(VaskelModel& model, std::map<QString, Size> value) { model.setPaperGeometry(std::move(value)); }
    static void setRefreshing(VaskelModel& model, bool value) { model.setRefreshing(value); }
    static void setLastRefreshError(VaskelModel& model, std::optional<QString> value) { model.setLastRefreshError(std::move(value)); }
    static void setTelemetry(VaskelModel& model, std::optional<PrinterTelemetrySnapshot> value) { model.setTelemetry(std::move(value)); }
    static void setTelemetryError(VaskelModel& model, std::optional<QString> value) { model.setTelemetryError(std::move(value)); }
    static void setImage(VaskelModel& model, std::optional<ImageMetadata> value) { model.setImage(std::move(value)); }
    static void setRollLayout(VaskelModel& model, RollLayout value) { model.setRollLayout(std::move(value)); }
    static void setArtworkPreviews(VaskelModel& model, std::map<QUuid, ImageMetadata> value) { model.setArtworkPreviews(std::move(value)); }
    static void setSelectedArtworkID(VaskelModel& model, std::optional<QUuid> value) { model.setSelectedArtworkID(std::move(value)); }
    static void setSizingDescriptions(VaskelModel& model, std::map<QString, QString> value) { model.setSizingDescriptions(std::move(value)); }
    static void setArrangementGap(VaskelModel& model, double value) { model.setArrangementGap(value); }
    static void setRollSaveMessage(VaskelModel& model, QString value) { model.setRollSaveMessage(std::move(value)); }
    static void setRollLoadWarnings(VaskelModel& model, std::map<QUuid, QString> value) { model.setRollLoadWarnings(std::move(value)); }
    static void setArrangingGesture(VaskelModel& model, bool value) { model.setArrangingGesture(value); }
    static void setRollGestureFrameLength(VaskelModel& model, std::optional<double> value) { model.setRollGestureFrameLength(std::move(value)); }
    static void setIcc(VaskelModel& model, std::optional<OutputICCProfile> value) { model.setIcc(std::move(value)); }
    static void setIccAsset(VaskelModel& model, std::optional<ManagedICCAsset> value) { model.setIccAsset(std::move(value)); }
    static void setPresets(VaskelModel& model, std::vector<PrintPreset> value) { model.setPresets(std::move(value)); }
    static void setSelectedPresetID(VaskelModel& model, QString value) { model.setSelectedPresetID(std::move(value)); }
    static void setCanvasDefaultName(VaskelModel& model, std::optional<QString> value) { model.setCanvasDefaultName(std::move(value)); }
    static void setPresetsAvailable(VaskelModel& model, bool value) { model.setPresetsAvailable(value); }
    static void setJobs(VaskelModel& model, std::vector<StagedJob> value) { model.setJobs(std::move(value)); }
    static void setQueueAvailable(VaskelModel& model, bool value) { model.setQueueAvailable(value); }
    static void setNativePrintRequestPending(VaskelModel& model, bool value) { model.setNativePrintRequestPending(value); }
    static void setObservations(VaskelModel& model, std::vector<PrintObservation> value) { model.setObservations(std::move(value)); }
    static void setMessage(VaskelModel& model, QString value) { model.setMessage(std::move(value)); }
    static void setErrorMessage(VaskelModel& model, QString value) { model.setErrorMessage(std::move(value)); }
    static void setProtectionMessage(VaskelModel& model, QString value) { model.setProtectionMessage(std::move(value)); }
    static void setProtectionChanges(VaskelModel& model, QStringList value) { model.setProtectionChanges(std::move(value)); }

    // The memory the finer previews beyond the canvas's reach may take, small enough for a test's
    // images to pass it.
    static void setKeptPreviewBytes(VaskelModel& model, std::size_t bytes) { model.previewReach_ = PreviewReach(bytes); }
};

} // namespace vaskel
