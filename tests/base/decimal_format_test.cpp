#include "base/decimal_format.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <cmath>

namespace vaskel {
namespace {

TEST(DecimalFormat, WritesTheRegionsSymbolsWithTrailingZerosDropped)
{
    struct Case { double value; int digits; bool grouping; const char* locale; const char* text; };
    const Case cases[] = {
        {60, 3, false, "en_US", "60"},
        {42.5, 3, false, "en_US", "42.5"},
        {42.5, 3, false, "de_DE", "42,5"},
        {36.1254, 3, false, "en_US", "36.125"},
        {1000 / 25.4, 3, false, "en_US", "39.37"},
        {0.0625, 3, false, "en_US", "0.062"},
        {0.0004, 3, false, "en_US", "0"},
        {1000, 3, false, "en_US", "1000"},
        {1200, 2, true, "en_US", "1,200"},
        {1200.5, 2, true, "de_DE", "1.200,5"},
        {1234.56789, 4, true, "fr_FR", "1\u202f234,5679"},
        {2.5, 3, false, "ar_EG", "\u0662\u066b\u0665"},
    };
    for (const auto& [value, digits, grouping, locale, text] : cases) {
        EXPECT_EQ(formatDecimal(value, digits, grouping, QLocale(QString::fromLatin1(locale))), QString::fromUtf8(text))
            << value << " " << locale;
    }
}

TEST(DecimalFormat, NonFiniteValuesDoNotCrash)
{
    EXPECT_FALSE(formatDecimal(NAN, 3, false, QLocale(QLocale::English)).isEmpty());
    EXPECT_FALSE(formatDecimal(-INFINITY, 3, false, QLocale(QLocale::English)).isEmpty());
}

} // namespace
} // namespace vaskel
