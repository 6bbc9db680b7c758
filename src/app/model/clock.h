// The time as the model reads it (ages of readings, dates of records), replaceable in tests.
#pragma once

#include "base/reference_date.h"

namespace vaskel {

class Clock {
public:
    virtual ~Clock() = default;

    virtual ReferenceDate now() const = 0;
};

// The system's wall clock.
class SystemClock final : public Clock {
public:
    ReferenceDate now() const override { return ReferenceDate::now(); }
};

} // namespace vaskel
