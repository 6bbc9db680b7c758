// Closing the model's error alert as the operator does, for tests whose next step starts without an
// error.
#pragma once

#include "app/model/vaskel_model.h"

namespace vaskel::testing {

inline void dismissAllErrors(VaskelModel& model)
{
    if (const std::optional<QString> shown = model.errorMessage()) {
        model.dismissErrorMessage(*shown);
    }
}

} // namespace vaskel::testing
