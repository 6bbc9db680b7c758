/*
 * Forwards each read to a printcore reader built on the spot from tools_. No state is kept between
 * calls, so each call may run on its own thread.
 */
#include "app/model/printing_system.h"

#include "printcore/cups_service.h"
#include "printcore/driver_paper_geometry.h"
#include "printcore/printer_telemetry_reader.h"
#include "printcore/scheduler_deadline.h"

namespace vaskel {

namespace {

// Only queue discovery gets these limits. Telemetry uses its reader's own, and paper geometry uses
// the scheduler time limit.
constexpr double discoverySeconds = 6;
constexpr std::int64_t discoveryOutputBytes = 256 * 1024;

} // namespace

std::vector<PrinterSnapshot> LocalPrintingSystem::discover(std::stop_token stop) const
{
    return CUPSService(discoverySeconds, discoveryOutputBytes, tools_).discover(std::move(stop));
}

PrinterTelemetrySnapshot LocalPrintingSystem::readTelemetry(const QString& queueName, std::stop_token stop) const
{
    return PrinterTelemetryReader(tools_).read(queueName, std::move(stop));
}

std::map<QString, Size> LocalPrintingSystem::readPaperGeometry(const QString& queueName, std::stop_token stop) const
{
    return DriverPaperGeometry::read(queueName, tools_.schedulerAddress, schedulerTimeLimit, std::move(stop));
}

} // namespace vaskel
