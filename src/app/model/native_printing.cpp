/*
 * Prepares a roll PDF for one print queue through the print kit and wraps the result in a
 * NativePrintJob. prepare() builds and checks the operation, then reads the driver's longest
 * custom page. Both go to a job object whose submit() applies the operator's options and sends the
 * print.
 */
#include "app/model/native_printing.h"

#include "printcore/driver_paper_geometry.h"
#include "printcore/native_print_factory.h"
#include "printcore/scheduler_deadline.h"

namespace vaskel {
namespace {

// Owns the prepared print. The getters forward to it, except the longest page, which is read once
// at preparation.
class KitPrintJob final : public NativePrintJob {
public:
    KitPrintJob(PreparedNativePrint print, std::optional<double> longestPagePoints)
        : print_(std::move(print)), longestPagePoints_(longestPagePoints)
    {
    }

    Size paperSizePoints() const override { return print_.geometry().physicalSizePoints(); }
    QString queueName() const override { return print_.printer().name; }
    QString title() const override { return print_.title(); }
    std::optional<double> longestPagePoints() const override { return longestPagePoints_; }

    SubmittedPrint submit(const JobOptions& options, std::stop_token stop) override
    {
        // Options are written into the print's settings just before sending, so each submit uses
        // the options passed to it.
        print_.settings.jobOptions = options;
        return print_.submit(std::move(stop));
    }

private:
    PreparedNativePrint print_;
    std::optional<double> longestPagePoints_;
};

} // namespace

std::unique_ptr<NativePrintJob> LocalNativePrinting::prepare(const FileURL& pdf, const QString& queueName,
                                                             const QString& title,
                                                             std::optional<double> expectedWidthInches,
                                                             std::optional<double> expectedHeightInches,
                                                             std::stop_token stop) const
{
    PreparedNativePrint print = NativePrintFactory::buildOperation(pdf, queueName, title, expectedWidthInches,
                                                                   expectedHeightInches, tools_.schedulerAddress, stop);
    // Uses the queue name the factory confirmed rather than the requested one, at the same
    // scheduler; the stop token was copied into the first call and is moved into this one.
    const std::optional<double> longest = DriverPaperGeometry::longestCustomPage(
        print.printer().name, tools_.schedulerAddress, schedulerTimeLimit, std::move(stop));
    return std::make_unique<KitPrintJob>(std::move(print), longest);
}

} // namespace vaskel
