// The moments the views show, as the operator's language writes them, in the local time zone: the
// time of day of a reading ("3:04:05 PM" in English, on the en_US clock; "15:04:05" in Chinese),
// the date with the time of a record or a sample ("3/8/2023, 3:04 PM"; "2023/3/8 15:04") and the
// date alone of a staged job ("March 8, 2023"; "2023年3月8日"). The English texts put a plain space
// before the day period, never the narrow no-break space, so that every font has the glyph.
#pragma once

#include "base/reference_date.h"
#include "localization/vaskel_language.h"

#include <QString>

namespace vaskel {

// Each is empty for a moment that has no local time (not finite, or out of range).
QString timeOfDayText(ReferenceDate moment, VaskelLanguage language = VaskelLanguage::current());
QString vaskelDateTime(ReferenceDate moment, VaskelLanguage language = VaskelLanguage::current());
QString vaskelDate(ReferenceDate moment, VaskelLanguage language = VaskelLanguage::current());

} // namespace vaskel
