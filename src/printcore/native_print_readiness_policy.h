// Whether the system print dialog may be opened for a queue, judged from its latest telemetry.
// Only positive evidence makes a queue ready; the operator is told why in every other case,
// with what the queue itself reported.
#pragma once

#include "printcore/printer_telemetry_snapshot.h"

#include <QString>

#include <optional>

namespace vaskel {

enum class NativePrintReadinessState { ready, unavailable, unknown };

struct NativePrintReadinessAssessment {
    NativePrintReadinessState state = NativePrintReadinessState::unknown;
    // The operator message in the current language; absent exactly when ready.
    std::optional<QString> blockingReason;

    bool isAllowed() const { return state == NativePrintReadinessState::ready; }
    friend bool operator==(const NativePrintReadinessAssessment&, const NativePrintReadinessAssessment&) = default;
};

namespace NativePrintReadinessPolicy {

// The first rule that applies decides:
// 1. `queueName` empty: unknown, "Select an existing configured printer first.";
// 2. no snapshot, or one of another queue (exact comparison): unknown, "The selected system queue
//    status could not be confirmed. Print was not opened. Refresh printers and try again.";
// 3. a reason "paused", "moving-to-paused", "shutdown", "cups-missing-filter",
//    "cups-insecure-filter" or ending in "-error" (case-sensitive), or state 5: unavailable, the
//    stopped-queue message;
// 4. not accepting jobs: unavailable, the not-accepting message;
// 5. state 3 or 4 and accepting: ready;
// 6. anything else: unknown, the not-confirmed-ready message.
// From rule 3 on the message ends with the queue's own report, if it gave one: "\nSystem report: "
// and at most 600 characters of its state message (control and format characters turned into
// spaces, trimmed) and its reasons other than "none" (joined with ", "), the two joined with "；".
// Reasons other than those of rule 3 never block: an offline queue that accepts jobs is ready.
NativePrintReadinessAssessment evaluate(const std::optional<PrinterTelemetrySnapshot>& snapshot, const QString& queueName);

} // namespace NativePrintReadinessPolicy

} // namespace vaskel
