/*
 * Converts ReferenceDate's seconds since 2001-01-01 UTC to and from the system clock and
 * QDateTime, shifting by the reference date's Unix offset in whole micro- or milliseconds.
 */
#include "base/reference_date.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vaskel {
namespace {

constexpr std::int64_t referenceUnixSeconds = 978307200;
constexpr std::int64_t referenceUnixMSecs = referenceUnixSeconds * 1000;

} // namespace

ReferenceDate ReferenceDate::now()
{
    using namespace std::chrono;
    const std::int64_t unixMicroseconds = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // The offset is removed in integer microseconds before the one division, so only that division
    // rounds.
    return ReferenceDate(static_cast<double>(unixMicroseconds - referenceUnixSeconds * 1'000'000) / 1e6);
}

ReferenceDate ReferenceDate::fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid()) {
        throw std::invalid_argument("ReferenceDate::fromDateTime: invalid QDateTime");
    }
    // Subtracting in integers first makes 2001-01-01T00:00:00.001Z exactly 0.001. QDateTime spans
    // all of qint64 milliseconds, so the difference needs a wider type.
    const __int128 sinceReference = __int128{dateTime.toMSecsSinceEpoch()} - referenceUnixMSecs;
    return ReferenceDate(static_cast<double>(sinceReference) / 1000);
}

QDateTime ReferenceDate::toDateTime() const
{
    // NaN and infinities survive the rounding and then fail the range test below, since any
    // comparison with NaN is false.
    const double sinceReference = std::round(seconds_ * 1000);
    constexpr double int64Bound = 0x1p63;
    // Only values in [-2^63, 2^63) convert to int64 without undefined behaviour.
    if (!(sinceReference >= -int64Bound && sinceReference < int64Bound)) {
        return {};
    }
    const auto msecs = static_cast<std::int64_t>(sinceReference);
    // The offset is positive, so only the upper end can overflow when it is added.
    if (msecs > std::numeric_limits<std::int64_t>::max() - referenceUnixMSecs) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceUnixMSecs, Qt::UTC);
}

} // namespace vaskel
