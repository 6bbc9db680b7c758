#include "app/model/native_printing.h"

#include "printcore/native_print_factory.h"

namespace vaskel {
namespace {

class KitPrintJob final : public NativePrintJob {
public:
    explicit KitPrintJob(PreparedNativePrint print) : print_(std::move(print)) {}

    Size paperSizePoints() const override { return print_.geometry().physicalSizePoints(); }
    QString queueName() const override { return print_.printer().name; }
    QString title() const override { return print_.title(); }

    int submit(const JobOptions& options, std::stop_token stop) override
    {
        print_.settings.jobOptions = options;
        return print_.submit(std::move(stop));
    }

private:
    PreparedNativePrint print_;
};

} // namespace

std::unique_ptr<NativePrintJob> LocalNativePrinting::prepare(const FileURL& pdf, const QString& queueName,
                                                             const QString& title,
                                                             std::optional<double> expectedWidthInches,
                                                             std::optional<double> expectedHeightInches) const
{
    return std::make_unique<KitPrintJob>(NativePrintFactory::buildOperation(
        pdf, queueName, title, expectedWidthInches, expectedHeightInches, tools_.schedulerAddress));
}

} // namespace vaskel
