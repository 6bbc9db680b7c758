/*
 * Checks ReferenceDate, a double count of seconds since 2001-01-01T00:00:00Z, against QDateTime in
 * both directions. It covers exact millisecond round trips, rounding to the nearest millisecond,
 * instants given in any zone, values QDateTime cannot hold, refusal of an invalid date time and
 * the precision of now(). The tests share only the reference instant in Unix milliseconds and a
 * helper that builds UTC date times from such counts.
 */
#include "base/reference_date.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

using vaskel::ReferenceDate;

namespace {

// The reference instant in Unix milliseconds; the first case below, 0 seconds as
// 2001-01-01T00:00:00.000Z, pins it.
constexpr std::int64_t referenceUnixMSecs = 978307200000;

// Expected values are built in UTC, so an equality check also compares the time spec.
QDateTime utcFromMSecs(std::int64_t unixMSecs)
{
    return QDateTime::fromMSecsSinceEpoch(unixMSecs, Qt::UTC);
}

} // namespace

TEST(ReferenceDate, ConvertsExactMillisecondsBothWays)
{
    struct Case { double seconds; const char* utc; };
    // Each case is checked both ways: seconds to ISO text, then that text parsed back to exactly
    // the same double.
    for (auto [seconds, utc] : {
             Case{0, "2001-01-01T00:00:00.000Z"},
             {0.001, "2001-01-01T00:00:00.001Z"},
             {-0.001, "2000-12-31T23:59:59.999Z"},
             {-978307200, "1970-01-01T00:00:00.000Z"},
             {-978307200.5, "1969-12-31T23:59:59.500Z"},
             {757382400.123, "2025-01-01T00:00:00.123Z"},
             {-63113904000, "0001-01-01T00:00:00.000Z"},
         }) {
        const QDateTime dateTime = ReferenceDate(seconds).toDateTime();
        EXPECT_EQ(dateTime.timeSpec(), Qt::UTC) << seconds;
        EXPECT_EQ(dateTime.toString(Qt::ISODateWithMs), QLatin1StringView(utc)) << seconds;
        const QDateTime parsed = QDateTime::fromString(QLatin1StringView(utc), Qt::ISODateWithMs);
        ASSERT_TRUE(parsed.isValid()) << utc;
        EXPECT_EQ(ReferenceDate::fromDateTime(parsed).secondsSinceReferenceDate(), seconds) << utc;
    }
}

TEST(ReferenceDate, FromDateTimeMeasuresTheInstantWhateverTheZone)
{
    // 08:00:00.250 at UTC+8 is 00:00:00.250 UTC, 0.25 s after the reference, so the zone offset
    // must be removed.
    const QDateTime beijing(QDate(2001, 1, 1), QTime(8, 0, 0, 250), QTimeZone(8 * 3600));
    EXPECT_EQ(ReferenceDate::fromDateTime(beijing).secondsSinceReferenceDate(), 0.25);
}

TEST(ReferenceDate, ToDateTimeRoundsToTheNearestMillisecond)
{
    struct Case { double seconds; std::int64_t sinceReferenceMSecs; };
    for (auto [seconds, msecs] : {
             Case{0.0004, 0},
             {0.0006, 1},
             {-0.0004, 0},
             {-0.0006, -1},
             {1.9996, 2000},
             {700000000.0004, 700000000000},
         }) {
        EXPECT_EQ(ReferenceDate(seconds).toDateTime(), utcFromMSecs(referenceUnixMSecs + msecs)) << seconds;
    }
}

TEST(ReferenceDate, MillisecondsSurviveTheRoundTrip)
{
    for (std::int64_t unixMSecs : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, referenceUnixMSecs + 1,
                                   std::int64_t{1735689600123}, std::int64_t{-62135596800001},
                                   std::int64_t{253402300799999}, std::int64_t{1} << 52}) {
        const QDateTime dateTime = utcFromMSecs(unixMSecs);
        EXPECT_EQ(ReferenceDate::fromDateTime(dateTime).toDateTime(), dateTime) << unixMSecs;
    }
}

TEST(ReferenceDate, ExtremeDateTimesDoNotOverflow)
{
    // At either end, subtracting the reference milliseconds in 64-bit integers would overflow, so
    // the expectation is computed in doubles.
    for (std::int64_t unixMSecs : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        const double expected = (static_cast<double>(unixMSecs) - static_cast<double>(referenceUnixMSecs)) / 1000;
        EXPECT_DOUBLE_EQ(ReferenceDate::fromDateTime(utcFromMSecs(unixMSecs)).secondsSinceReferenceDate(), expected);
    }
}

TEST(ReferenceDate, ValuesBeyondQDateTimeGiveAnInvalidDateTime)
{
    const double beyond[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e16, -1e16,
                             // just past the last millisecond QDateTime holds, and where the count
                             // of milliseconds reaches 2^63
                             9223371058547576.0, 9223372036854776.0};
    for (double seconds : beyond) {
        EXPECT_FALSE(ReferenceDate(seconds).toDateTime().isValid()) << seconds;
    }
    // 9223371058547574 and the invalid 9223371058547576 are adjacent doubles, 2 apart at this
    // size; adding the 978307200 s offset and scaling to milliseconds puts the first below 2^63
    // and the second past it.
    EXPECT_TRUE(ReferenceDate(9223371058547574.0).toDateTime().isValid());
}

TEST(ReferenceDate, InvalidDateTimeIsRefused)
{
    // A default QDateTime is invalid and has no instant to measure, so fromDateTime throws instead
    // of returning a number.
    EXPECT_THROW(ReferenceDate::fromDateTime(QDateTime()), std::invalid_argument);
}

TEST(ReferenceDate, NowIsTheCurrentTimeWithSubMillisecondPrecision)
{
    const ReferenceDate before = ReferenceDate::fromDateTime(QDateTime::currentDateTimeUtc());
    bool subMillisecond = false;
    // One reading could land on a whole millisecond by chance; only if none of 20 readings carries
    // a fraction of a millisecond does the test fail.
    for (int i = 0; i < 20; ++i) {
        const double now = ReferenceDate::now().secondsSinceReferenceDate();
        subMillisecond = subMillisecond || std::fmod(now * 1000, 1) != 0;
    }
    const ReferenceDate now = ReferenceDate::now();
    const ReferenceDate after = ReferenceDate::fromDateTime(QDateTime::currentDateTimeUtc());
    EXPECT_LE(before, now);
    // after comes from QDateTime, which holds whole milliseconds, so it may trail the finer now()
    // by up to one millisecond.
    EXPECT_LE(now.secondsSinceReferenceDate(), after.secondsSinceReferenceDate() + 0.001);
    EXPECT_TRUE(subMillisecond);
}
