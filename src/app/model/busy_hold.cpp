/*
 * Ties one acquisition of the model's busy flag to this object: the constructor acquires it, a
 * move hands it over and empties the source, and release or destruction gives it back once.
 */
#include "app/model/busy_hold.h"

#include "app/model/vaskel_model.h"

#include <utility>

namespace vaskel {

BusyHold::BusyHold(VaskelModel& model) : model_(&model)
{
    model_->acquireBusy();
}

BusyHold::BusyHold(BusyHold&& other) noexcept : model_(std::exchange(other.model_, nullptr)) {}

BusyHold& BusyHold::operator=(BusyHold&& other) noexcept
{
    // The target's own hold is given back first, or its acquisition would never be released.
    if (this != &other) {
        release();
        model_ = std::exchange(other.model_, nullptr);
    }
    return *this;
}

BusyHold::~BusyHold()
{
    release();
}

void BusyHold::release()
{
    if (auto* model = std::exchange(model_, nullptr)) {
        model->releaseBusy();
    }
}

} // namespace vaskel
