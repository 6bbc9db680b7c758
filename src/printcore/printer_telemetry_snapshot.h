// One reading of a print queue's live state: its state, reasons, pending jobs and markers (ink
// tanks, maintenance units), as the printing system reported them at one moment. Readings are
// made only by PrinterTelemetryParser::parse, which takes each value only when it has the type
// the attribute should have; whatever was missing or of another type is absent here.
#pragma once

#include "base/reference_date.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vaskel {

// One marker; every field but `index` is element `index` of the printer's marker list of that name.
struct PrinterMarkerTelemetry {
    // From 0, the position in the marker lists.
    std::int64_t index = 0;
    // "marker-names"
    std::optional<QString> name;
    // "marker-types"
    std::optional<QString> type;
    // "marker-colors"
    std::optional<QString> color;
    // "marker-levels"
    std::optional<std::int64_t> level;
    // "marker-low-levels"
    std::optional<std::int64_t> lowLevel;
    // "marker-high-levels"
    std::optional<std::int64_t> highLevel;

    std::int64_t id() const { return index; }
    friend bool operator==(const PrinterMarkerTelemetry&, const PrinterMarkerTelemetry&) = default;
};

struct PrinterTelemetrySnapshot {
    // The queue that was asked for; a report naming another printer is never made a snapshot.
    QString queueName;
    // The moment given to the parser.
    ReferenceDate sampledAt;
    // "printer-state" as reported: 3 idle, 4 processing, 5 stopped.
    std::optional<std::int64_t> queueState;
    // "printer-state-message"; empty when absent.
    QString queueMessage;
    // "printer-state-reasons" keywords in report order, repeats kept.
    QStringList queueReasons;
    // "queued-job-count"
    std::optional<std::int64_t> queuedJobCount;
    // "printer-is-accepting-jobs"
    std::optional<bool> isAcceptingJobs;
    // "marker-change-time" as reported, without unit conversion.
    std::optional<std::int64_t> markerChangeTime;
    // One per index 0, 1, 2, … in order; at most 1,024.
    std::vector<PrinterMarkerTelemetry> markers;

    ReferenceDate sampledDate() const { return sampledAt; }
    // "Local CUPS cache; live device status is not guaranteed", in the current language.
    static QString sourceDescription();
    // Never read, so always absent: a display shows them as not provided, never as healthy.
    std::optional<QString> maintenanceCartridgeStatus() const { return std::nullopt; }
    std::optional<QString> printheadStatus() const { return std::nullopt; }

    friend bool operator==(const PrinterTelemetrySnapshot&, const PrinterTelemetrySnapshot&) = default;
};

} // namespace vaskel
