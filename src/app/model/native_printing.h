// The one road by which the program hands anything to a printer: a roll PDF checked for exactly
// one print queue at its physical size and 100 % scale, held open, and sent as it is once the
// operator confirmed it in the print dialog. The model reaches it through this interface so that
// every step of a print runs headless in tests; the program's form is the print kit's.
#pragma once

#include "base/file_url.h"
#include "kit/layout/rect.h"
#include "printcore/submitted_print.h"
#include "printcore/tool_locations.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vaskel {

// Driver options of one job as keyword and choice ("Resolution", "1200dpi"), UTF-8, in order.
using JobOptions = std::vector<std::pair<std::string, std::string>>;

// A roll PDF checked for one queue. Made and sent on background threads, one at a time.
class NativePrintJob {
public:
    virtual ~NativePrintJob() = default;

    // The page the PDF prints on, in points.
    virtual Size paperSizePoints() const = 0;
    // The queue exactly as the scheduler confirmed it.
    virtual QString queueName() const = 0;
    // The name the printing system lists the job under.
    virtual QString title() const = 0;
    // The longest page the queue's driver takes as a custom size, in points; nothing when its
    // driver file states none.
    virtual std::optional<double> longestPagePoints() const = 0;

    // Checks the print again and sends the checked bytes to the queue as one job with `options`
    // (the operator's choices for this job only; the page size, scale, page and copy the print
    // needs outweigh them). Blocks until the whole document went out and the scheduler answered,
    // each wait on it ending at its time limit from the last progress seen. Returns the job, and
    // why the scheduler did not confirm it when its answer did not come although it may have made
    // the print. Throws VaskelError with the scheduler's own text, or the check's, when the job
    // is not taken, and OperationCancelled once `stop` is requested. A stop does not abandon a
    // job's creation under way, whose answer alone names the job it made; a job that then lacks
    // its whole document is withdrawn, within one more time limit that no stop shortens, and one
    // whose whole document went out is left to the scheduler.
    virtual SubmittedPrint submit(const JobOptions& options, std::stop_token stop) = 0;
};

class NativePrinting {
public:
    virtual ~NativePrinting() = default;

    // Opens the PDF at `pdf` and checks it (one page of the expected physical size within 0.01
    // point, read independently twice), then confirms the queue named exactly `queueName`, never
    // another one, and reads the longest page its driver takes. Blocks, each request to the
    // printing system for at most its time limit; throws VaskelError with the first failure in
    // the current language ("The saved PDF dimensions do not match the job record. Print was not
    // opened." for a page of another size; the print system named as not answering in time; the
    // driver file named for one that could not be read whole), and OperationCancelled once
    // `stop` is requested, which abandons a request under way.
    virtual std::unique_ptr<NativePrintJob> prepare(const FileURL& pdf, const QString& queueName, const QString& title,
                                                    std::optional<double> expectedWidthInches,
                                                    std::optional<double> expectedHeightInches,
                                                    std::stop_token stop) const = 0;
};

// The print kit's submission over IPP to the scheduler at the address of `tools`: the
// program always uses the default, tests a private scheduler.
class LocalNativePrinting final : public NativePrinting {
public:
    explicit LocalNativePrinting(ToolLocations tools = {}) : tools_(std::move(tools)) {}

    std::unique_ptr<NativePrintJob> prepare(const FileURL& pdf, const QString& queueName, const QString& title,
                                            std::optional<double> expectedWidthInches,
                                            std::optional<double> expectedHeightInches,
                                            std::stop_token stop) const override;

private:
    ToolLocations tools_;
};

} // namespace vaskel
