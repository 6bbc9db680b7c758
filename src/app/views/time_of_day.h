// The time of day of a reading, as the operator's language writes it: "3:04:05 PM" in English (the
// en_US clock, with a plain space before the day period so that every font has the glyph) and
// "15:04:05" in Chinese, in the local time zone, without the date.
#pragma once

#include "base/reference_date.h"
#include "localization/vaskel_language.h"

#include <QString>

namespace vaskel {

// Empty for a moment that has no local time (not finite, or out of range).
QString timeOfDayText(ReferenceDate moment, VaskelLanguage language = VaskelLanguage::current());

} // namespace vaskel
