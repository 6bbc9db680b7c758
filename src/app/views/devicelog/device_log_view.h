// The device and colour log tab: the device status of the selected queue above the physical
// observation log, in one column that the window's tab page scrolls.
#pragma once

#include "app/model/vaskel_model.h"

#include <QWidget>

namespace vaskel {

class DeviceStatusPanel;
class ObservationLog;

class DeviceLogView : public QWidget {
public:
    explicit DeviceLogView(VaskelModel& model, QWidget* parent = nullptr);

    DeviceStatusPanel& statusPanel() const { return *status_; }
    ObservationLog& observationLog() const { return *log_; }

private:
    DeviceStatusPanel* status_;
    ObservationLog* log_;
};

} // namespace vaskel
