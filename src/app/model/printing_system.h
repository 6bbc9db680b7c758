// The local printing system as the model sees it: the list of print queues, one queue's live
// state and one queue's driver paper sizes. Everything here only reads; nothing asks the printing
// system to change a queue, a driver option or a settings file.
#pragma once

#include "kit/layout/rect.h"
#include "printcore/printer_snapshot.h"
#include "printcore/printer_telemetry_snapshot.h"
#include "printcore/tool_locations.h"

#include <QString>

#include <map>
#include <stop_token>
#include <vector>

namespace vaskel {

// Every call blocks until the printing system has answered or given up, so the model makes them
// only in background work; they may run on several threads at once.
class PrintingSystem {
public:
    virtual ~PrintingSystem() = default;

    // The queues in the order the printing system lists them. Throws CUPSInspectionError when the
    // list cannot be read, and OperationCancelled once `stop` is requested.
    virtual std::vector<PrinterSnapshot> discover(std::stop_token stop) const = 0;
    // One reading of the queue's state. Throws PrinterTelemetryError when it cannot be read, and
    // OperationCancelled once `stop` is requested.
    virtual PrinterTelemetrySnapshot readTelemetry(const QString& queueName, std::stop_token stop) const = 0;
    // The queue's driver paper sizes in points, by keyword; empty when there are none to be had.
    // Throws OperationCancelled once `stop` is requested, and nothing else.
    virtual std::map<QString, Size> readPaperGeometry(const QString& queueName, std::stop_token stop) const = 0;
};

// The printing system of this machine, reached with its own tools and at the scheduler address of
// `tools`: the program always uses the defaults, tests a private scheduler. The queue list is read
// with a deadline of 6 seconds and at most 256 KiB of output per command.
class LocalPrintingSystem final : public PrintingSystem {
public:
    explicit LocalPrintingSystem(ToolLocations tools = {}) : tools_(std::move(tools)) {}

    std::vector<PrinterSnapshot> discover(std::stop_token stop) const override;
    PrinterTelemetrySnapshot readTelemetry(const QString& queueName, std::stop_token stop) const override;
    std::map<QString, Size> readPaperGeometry(const QString& queueName, std::stop_token stop) const override;

private:
    ToolLocations tools_;
};

} // namespace vaskel
