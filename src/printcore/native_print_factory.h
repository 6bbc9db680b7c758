// Printing a saved roll PDF on exactly one CUPS queue at its physical size and 100 % scale. The
// file itself is sent: the very bytes that openDocument() checked, as application/pdf, with the
// custom page size of the page and without any scaling, on an explicit connection to the local
// scheduler (no environment variable or client.conf can point it elsewhere). No other printer,
// default printer or similar name is ever tried.
#pragma once

#include "kit/pdf/native_print_document.h"
#include "printcore/native_print_settings.h"
#include "printcore/scheduler_deadline.h"
#include "printcore/tool_locations.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace vaskel {

// A print queue the scheduler confirmed under exactly the requested name.
struct NativePrinter {
    QString name;
};

// A checked roll PDF, the queue it goes to and the settings the print dialog shows. The dialog
// may change `settings` (the operator's job options); submit() checks them again.
class PreparedNativePrint {
public:
    PreparedNativePrint(NativePrintSource source, NativePrinter printer, NativePrintSettings settings, QString title,
                        std::string schedulerAddress);

    const NativePrintGeometry& geometry() const { return source_.geometry(); }
    const NativePrinter& printer() const { return printer_; }
    const QString& title() const { return title_; }

    NativePrintSettings settings;

    // Verifies `settings` again (NativePrintFactory::verify; its messages), then sends the checked
    // bytes to the queue as one application/pdf job titled title(): Create-Job, then
    // cupsStartDocument, the bytes and the scheduler's answer to them. The job's options are the
    // settings' job options in order, without any that would turn the page or choose pages
    // (orientation-requested, landscape, page-ranges, page-set), then, replacing any of the same
    // name, PageSize=Custom.<W>x<H> (points, shortest locale-free decimals), print-scaling=none,
    // fit-to-page=false, number-up=1 and copies=1; no orientation is sent. Returns the job id.
    // Only the scheduler's answer that it took the whole document is a success; every failure
    // throws VaskelError: the scheduler's own text when it refuses; SchedulerFailure's description
    // when the scheduler cannot be reached, drops the connection, answers with an HTTP error or
    // ends the connection without an answer (a job already created is cancelled); openDocument()'s
    // read message when the file changed since it was checked. Each wait on the scheduler ends by a
    // SchedulerDeadline of `timeLimit`: connecting with Create-Job and its answer, the start of
    // the document, each 64 KiB of the document, and the answer to the document; from the job's
    // creation on, the end moves on while the scheduler still takes bytes of the document
    // (SchedulerDeadline::countTakingAsProgress), so that only a pause in its taking, never the
    // file's size, ends the upload. One that passes throws VaskelError saying that the print
    // system did not answer, or took none of the print's data, within the limit in seconds (a job
    // already created is cancelled). Throws
    // OperationCancelled once `stop` is requested: looked at before the job is created, once the
    // scheduler has answered the creation (which is not abandoned, so that the job it made is
    // known), and from then on ending any wait on the scheduler at once; a job already created is
    // then cancelled at the scheduler. The cancellation goes on a connection of its own, within a
    // deadline of `timeLimit` that no stop ends.
    int submit(std::stop_token stop = {}, std::chrono::milliseconds timeLimit = schedulerTimeLimit) const;

private:
    NativePrintSource source_;
    NativePrinter printer_;
    QString title_;
    std::string schedulerAddress_;
};

namespace NativePrintFactory {

// The queue `queueName` of the scheduler at `schedulerAddress` ("host" or "host:port"; the
// program always uses the default). Throws VaskelError in the current language:
// "The specified system print queue was not found: <name>. Refresh and select it again." when
// PrinterQueueName::isValid refuses the name (the scheduler is not asked), or when the scheduler
// cannot be reached or knows no such queue (IPP Get-Printer-Attributes); "The selected printer
// could not be matched exactly. No other printer was used as a fallback." when the printer-name
// it reports is missing or differs from `queueName` in any way (the scheduler matches names
// ignoring case), or when the queue is a class, which could print on any of its members; "The
// print system did not answer within <seconds> s, so the queue <name> could not be confirmed.
// Printing was not opened." when a SchedulerDeadline of `timeLimit`, connecting included, ends
// first, whatever the scheduler sends meanwhile (at once for a limit of 0 or less). Throws
// OperationCancelled once `stop` is requested, which ends the wait at once.
NativePrinter resolvePrinter(const QString& queueName,
                             const std::string& schedulerAddress = ToolLocations().schedulerAddress,
                             std::stop_token stop = {}, std::chrono::milliseconds timeLimit = schedulerTimeLimit);

// In this order, the first failure ending it: openDocument(pdfURL, expected sizes);
// resolvePrinter(queueName) with `stop`; makePrintInfo() for that geometry and queue; verify();
// the prepared print with its own copy of the settings and `title`; verify() on that copy.
PreparedNativePrint buildOperation(const FileURL& pdfURL, const QString& queueName, const QString& title,
                                   std::optional<double> expectedWidthInches, std::optional<double> expectedHeightInches,
                                   const std::string& schedulerAddress = ToolLocations().schedulerAddress,
                                   std::stop_token stop = {});

} // namespace NativePrintFactory

} // namespace vaskel
