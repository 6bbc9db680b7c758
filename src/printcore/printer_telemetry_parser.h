// Turning ipptool's XML property-list report of one Get-Printer-Attributes request into a
// telemetry snapshot. Nothing in the report is trusted: its structure, the single test, its
// operation and status and the printer's name are checked, and each value is taken only when it
// has the expected type. Pure; safe on any thread.
#pragma once

#include "base/reference_date.h"
#include "printcore/printer_telemetry_snapshot.h"

#include <QByteArray>
#include <QString>

namespace vaskel::PrinterTelemetryParser {

// The snapshot of `queueName` that `report` describes, sampled at `sampledAt`. Throws only
// PrinterTelemetryError; the first failing check decides:
// - invalidQueueName: `queueName` fails PrinterTelemetryReader::isValidQueueName;
// - outputTooLarge: the report is over 1,048,576 bytes (not read at all);
// - invalidResponse: not an XML property list; not a dictionary holding "Successful" true (or
//   the number 1) and "Tests", a list of exactly one dictionary whose "Successful" is true,
//   "Operation" is "Get-Printer-Attributes", "StatusCode" is "successful-ok" and
//   "ResponseAttributes" is a non-empty list of dictionaries; an attribute in two of those
//   groups; a text "printer-name" (not beginning with "<<") other than `queueName`, byte for byte;
// - outputTooLarge: more than 1,024 markers.
// Markers: as many as the longest of the six marker-* lists, shorter lists padded with absent
// values. A value of the wrong type is absent (a list keeps only its elements of the right type
// for the reasons); a single value where a list is expected counts as a list of one. Integers
// may be written as reals with an integral value; a text beginning with "<<" is absent.
PrinterTelemetrySnapshot parse(const QByteArray& report, const QString& queueName, ReferenceDate sampledAt);

} // namespace vaskel::PrinterTelemetryParser
