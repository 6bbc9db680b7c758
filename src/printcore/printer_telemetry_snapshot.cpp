/*
 * Supplies the fixed, localized text that tells where snapshot data comes from.
 */
#include "printcore/printer_telemetry_snapshot.h"

#include "localization/vaskel_language.h"

namespace vaskel {

QString PrinterTelemetrySnapshot::sourceDescription()
{
    return localizedText("本机 CUPS 缓存；不保证设备实时状态", "Local CUPS cache; live device status is not guaranteed");
}

} // namespace vaskel
