// Points in time as records store them: seconds since 2001-01-01 00:00:00 UTC as a double. The
// double is the value; converting it to text and back yields the same bits.
#pragma once

#include <QDateTime>

#include <compare>

namespace vaskel {

class ReferenceDate {
public:
    constexpr ReferenceDate() = default;
    constexpr explicit ReferenceDate(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    // The current time, to the microsecond.
    static ReferenceDate now();

    // The instant of a valid QDateTime, to the millisecond. Throws std::invalid_argument for an
    // invalid one.
    static ReferenceDate fromDateTime(const QDateTime& dateTime);

    constexpr double secondsSinceReferenceDate() const { return seconds_; }

    // The nearest millisecond as a UTC QDateTime; invalid when out of QDateTime's range or not finite.
    QDateTime toDateTime() const;

    friend constexpr bool operator==(const ReferenceDate&, const ReferenceDate&) = default;
    friend constexpr auto operator<=>(const ReferenceDate&, const ReferenceDate&) = default;

private:
    double seconds_ = 0;
};

} // namespace vaskel
