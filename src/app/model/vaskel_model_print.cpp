#include "app/model/vaskel_model.h"

#include <cmath>

namespace vaskel {

namespace {

// A reading older (or, with a clock set back, newer) than this says nothing about the queue now.
constexpr double readinessCacheSeconds = 45;

} // namespace

std::optional<NativePrintReadinessAssessment> VaskelModel::cachedNativePrintReadiness() const
{
    if (!telemetry_ || telemetry_->queueName != selectedPrinterName_) {
        return std::nullopt;
    }
    const double age = services_.clock->now().secondsSinceReferenceDate() - telemetry_->sampledAt.secondsSinceReferenceDate();
    if (!(std::abs(age) <= readinessCacheSeconds)) {
        return std::nullopt;
    }
    return NativePrintReadinessPolicy::evaluate(telemetry_, selectedPrinterName_);
}

bool VaskelModel::canPrintCurrent() const
{
    return false;
}

void VaskelModel::printCurrentRoll() {}

} // namespace vaskel
