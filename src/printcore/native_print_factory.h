// Printing a saved roll PDF on exactly one CUPS queue at its physical size and 100 % scale. The
// file itself is sent: the very bytes that openDocument() checked, as application/pdf, with the
// custom page size of the page and without any scaling, on an explicit connection to the local
// scheduler (no environment variable or client.conf can point it elsewhere). No other printer,
// default printer or similar name is ever tried.
#pragma once

#include "kit/pdf/native_print_document.h"
#include "printcore/native_print_settings.h"
#include "printcore/scheduler_deadline.h"
#include "printcore/submitted_print.h"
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
    // bytes to the queue as one application/pdf job titled title(): Create-Job, then Send-Document
    // with the bytes, each on a connection of its own (IPPExchange), the last byte only once the
    // file is known unchanged. The job's options are the
    // settings' job options in order, without any that would turn the page or choose pages
    // (orientation-requested, landscape, page-ranges, page-set), then, replacing any of the same
    // name, PageSize=Custom.<W>x<H> (points, shortest locale-free decimals), print-scaling=none,
    // fit-to-page=false, number-up=1 and copies=1; no orientation is sent. The job also carries a
    // job-uuid of its own, by which it is found when the answer that names it never comes.
    //
    // Each wait on the scheduler ends by a SchedulerDeadline of `timeLimit`, and never sooner:
    // Create-Job, connecting included; then, with a limit of its own however late Create-Job's
    // answer came, the scheduler's asking for the document, the document, by the last progress
    // seen in the scheduler's taking of its bytes, and the answer to it, from the last progress
    // seen. Everything asked after a step went unanswered (a job's withdrawal, or the questions
    // about its document) shares one more `timeLimit`.
    //
    // Returns once the whole document went out: confirmed when the scheduler answered that it took
    // it. When its answer does not come (the time limit passes from the last progress, the
    // connection breaks, the answer cannot be read), the job is never cancelled: the scheduler
    // discards a request cut short of its length, so its record of the job tells what became of
    // the print (JobWithdrawal::documentFate), while the document's connection stays open to show
    // whether the scheduler still keeps its end. A job that holds the document is a confirmed
    // print; one cancelled or aborted fails as below, and so does one that waits without any
    // document where nothing but a lost document explains it (it is pending, or the scheduler hung
    // up on the document's connection or closed its end since, losing what it had not read, as a
    // restart does), which can never print and is withdrawn first; one the scheduler does not
    // list, whose state or, while it waits, whose document it does not give, that may still be
    // receiving the document (held for that, for its queue's hold, or for no reason once released
    // meanwhile) or about which the scheduler gives no answer when the time runs out is returned
    // unconfirmed: "The print system did not confirm the print within <s> s. It may be printing:
    // look at the queue <name> before sending it again."
    //
    // Every other failure throws VaskelError, its job, if one may exist, withdrawn, in whole
    // sentences: "The print system asks for a sign-in for the queue <name> that the program
    // cannot give. The print was not sent." for a request refused for want of one (the program
    // never gives credentials); SchedulerFailure's description when the scheduler refuses (its own
    // text, or its status), cannot be reached, its answer cannot be read or the connection breaks;
    // "The print system did not answer within <s> s. The print was not sent." when a wait for an
    // answer passes its limit; "For <s> s the print system showed no sign of taking the print's
    // data. The print was not sent." when the document's does; openDocument()'s read message when
    // the file changed since it was checked. When the scheduler may keep a job of the print that
    // could not be withdrawn, the message adds "An empty job may be left in the queue <name>." (no
    // document went out, or the scheduler lost it) or "An unfinished job of this print may be left
    // in the queue <name>."
    //
    // Words that name a limit name it only when the wait ended at it, and when what was asked
    // after it kept the operator waiting no more than a second longer; otherwise they name no
    // time ("The print system did not answer. The print was not sent.", "The print system showed
    // no sign of taking the print's data. The print was not sent.", "The print system did not
    // confirm the print. It may be printing: look at the queue <name> before sending it again.").
    //
    // Throws OperationCancelled once `stop` is requested: looked at before the job is created,
    // once the scheduler has answered the creation (which is not abandoned, so that the job it made
    // is known), and from then on ending any wait on the scheduler at once. A job without its
    // whole document is then withdrawn as far as the scheduler lets it be, which nobody is told
    // of; one whose whole document went out is left to the scheduler. Withdrawing waits on
    // requests of its own, within `timeLimit` together, that no stop ends.
    SubmittedPrint submit(std::stop_token stop = {}, std::chrono::milliseconds timeLimit = schedulerTimeLimit) const;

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
// answers that it knows no such queue (IPP Get-Printer-Attributes, client-error-not-found); "The
// selected printer could not be matched exactly. No other printer was used as a fallback." when
// the printer-name it reports is missing or differs from `queueName` in any way (the scheduler
// matches names ignoring case), or when the queue is a class, which could print on any of its
// members; "The print system asks for a sign-in that the program cannot give, so the queue <name>
// could not be confirmed. Printing was not opened." when it refuses to answer for want of one;
// "The print system did not answer within <seconds> s, so the queue <name> could not be
// confirmed. Printing was not opened." when a SchedulerDeadline of `timeLimit`, connecting
// included, ends first, whatever the scheduler sends or how it pauses meanwhile (at once for a
// limit of 0 or less). Any other answer names its status, followed by what to check
// (SchedulerFailure::whatToCheck): "The print system answered with HTTP status <N>, so the queue
// <name> could not be confirmed. Printing was not opened." for an HTTP status other than 200, and
// the same with "IPP status <name>" for any other IPP status. Without an answer, the words say
// that the print system could not be reached (with what to check), that its answer could not be
// read, or that the connection to it broke, "so the queue <name> could not be confirmed. Printing
// was not opened."
// Throws OperationCancelled once `stop` is requested, which ends the wait at once.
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
