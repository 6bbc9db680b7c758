// One print queue as one inspection read it, with its driver options and pending jobs. Values
// only: comparing two snapshots compares every field, the moment of reading included, so
// readings of the same queue at two moments are never equal.
#pragma once

#include "base/reference_date.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vaskel {

// A driver option as lpoptions -l lists it.
struct DriverOption {
    // Letters, digits, "_", "." and "-" (ASCII), beginning with a letter.
    QString keyword;
    // The human-readable label; the keyword when the listing gives none.
    QString label;
    // In listed order, without the default marker, without repeats, never empty.
    QStringList choices;
    // The choice marked as the current default, if any.
    std::optional<QString> defaultChoice;

    const QString& id() const { return keyword; }
    friend bool operator==(const DriverOption&, const DriverOption&) = default;
};

// A job that has not completed, as lpstat -o lists it.
struct SystemPrintJob {
    // The job's token as printed: the queue name, "-" and the job number ("Canon_iPF9400-1234").
    QString id;
    // The whole listing line, trimmed.
    QString rawLine;

    friend bool operator==(const SystemPrintJob&, const SystemPrintJob&) = default;
};

struct PrinterSnapshot {
    // The queue name, which names the printer everywhere in the program.
    QString name;
    // The queue's status text from lpstat -p, further lines joined by line feeds.
    QString summary;
    // The device URI from lpstat -v; empty when the queue was not listed there.
    QString deviceURI;
    // In listed order; empty when they could not be read.
    std::vector<DriverOption> options;
    // In listed order; empty when they could not be read.
    std::vector<SystemPrintJob> jobs;
    // The moment of the inspection, the same for every snapshot it made.
    ReferenceDate capturedAt;
    // What could not be read about this queue, one line each, joined by line feeds; empty when
    // nothing is to be reported.
    QString diagnostic;

    const QString& id() const { return name; }
    friend bool operator==(const PrinterSnapshot&, const PrinterSnapshot&) = default;
};

} // namespace vaskel
