/*
 * Stacks the device status panel above the observation log, both over the same model, in one
 * column with 24-pixel margins and gaps.
 */
#include "app/views/devicelog/device_log_view.h"

#include "app/views/devicelog/device_status_panel.h"
#include "app/views/devicelog/observation_log.h"

#include <QVBoxLayout>

namespace vaskel {

DeviceLogView::DeviceLogView(VaskelModel& model, QWidget* parent)
    : QWidget(parent), status_(new DeviceStatusPanel(model, this)), log_(new ObservationLog(model, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addWidget(status_);
    column->addWidget(log_);
    // The stretch takes spare height, keeping both panels at the top.
    column->addStretch(1);
}

} // namespace vaskel
