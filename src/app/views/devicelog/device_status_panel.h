// The upper half of the device and colour log: what the local printing system last reported about
// the selected queue. A header with the maker's monitor and a read-only refresh, a fixed
// explanation, then either the reason there is no reading or four tiles (queue state, queued jobs,
// and the maintenance cartridge and printhead, which the printing system never reports), the
// sample line, the queue's state reasons and one row per marker. A value that was not reported
// reads "Not provided", never as a normal value. It keeps no state of its own.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/widgets/view_sync.h"
#include "printcore/printer_telemetry_snapshot.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vaskel {

// The panel's texts in the current language; integers in plain decimal digits.
namespace DeviceStatusText {

// "Idle", "Processing", "Stopped" for 3, 4, 5; "State n" otherwise; "Not provided" without one.
QString queueState(std::optional<std::int64_t> state);
// The count, or "Not provided".
QString queuedJobs(std::optional<std::int64_t> count);
// "Sampled: " + the date and time of the sample, then " · " + the queue's message as reported
// when it has one.
QString sampleLine(const PrinterTelemetrySnapshot& telemetry);
// "Queue reports: " + the reasons joined by ", " ("队列报告：" and "、" in Chinese), untranslated;
// nothing when no reason is left once IPP's keyword for no reasons, "none", is left out.
std::optional<QString> reasonsLine(const QStringList& reasons);
// The marker's name ("Supply " + index + 1 without one), " · ", then its level: "n%", "Unknown
// (n)" for a negative level, "Not provided" without one.
QString markerRow(const PrinterMarkerTelemetry& marker);

} // namespace DeviceStatusText

class DeviceStatusPanel : public QWidget {
public:
    explicit DeviceStatusPanel(VaskelModel& model, QWidget* parent = nullptr);

    static constexpr int tileCount = 4;

    QPushButton& monitorButton() const { return *monitor_; }
    QPushButton& refreshButton() const { return *refresh_; }
    // Shown while there is no reading.
    QLabel& noTelemetryLabel() const { return *noTelemetry_; }
    // The tiles, the sample, reasons and markers: shown while there is a reading.
    QWidget& telemetryBlock() const { return *telemetryBlock_; }
    QLabel& tileTitle(int tile) const { return *tileTitles_.at(std::size_t(tile)); }
    QLabel& tileValue(int tile) const { return *tileValues_.at(std::size_t(tile)); }
    QLabel& sampleLine() const { return *sample_; }
    QLabel& reasonsLine() const { return *reasons_; }
    QLabel& markersNote() const { return *markersNote_; }
    // One per marker of the reading, in its order; rows beyond the reading's markers are removed.
    const std::vector<QLabel*>& markerRows() const { return markerRows_; }

private:
    void sync();
    void syncTelemetry(const PrinterTelemetrySnapshot& telemetry);
    QWidget* buildTiles();

    VaskelModel& model_;
    QPushButton* monitor_;
    QPushButton* refresh_;
    QLabel* noTelemetry_;
    QWidget* telemetryBlock_;
    std::array<QLabel*, tileCount> tileTitles_{};
    std::array<QLabel*, tileCount> tileValues_{};
    QLabel* sample_;
    QLabel* reasons_;
    QLabel* markersNote_;
    QVBoxLayout* markerLayout_;
    std::vector<QLabel*> markerRows_;
    ViewSync sync_;
};

} // namespace vaskel
