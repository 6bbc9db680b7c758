/*
 * Checks PrintUnits: showing millimetres as inches in a locale, parsing decimal text typed by a
 * user, and the plain conversions between the two units.
 */
#include "kit/layout/print_units.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace vaskel {
namespace {

TEST(PrintUnits, MillimetresShowAsInchesInTheRegionSetting)
{
    struct Case { double millimetres; const char* locale; const char* text; };
    // The text uses the locale's decimal sign, drops trailing zeros and keeps at most three
    // decimals. For example, 1 mm ≈ 0.03937 in gives 0.039, 1000 mm ≈ 39.370 in gives 39.37, and
    // 25400 mm gives 1000 with no group separator.
    for (const auto& [millimetres, locale, text] : {Case{63.5, "en_US", "2.5"}, {63.5, "de_DE", "2,5"}, {1, "en_US", "0.039"},
                                                    {1524, "en_US", "60"}, {1000, "en_US", "39.37"},
                                                    {25400, "en_US", "1000"}, {25400, "de_DE", "1000"}}) {
        EXPECT_EQ(PrintUnits::formatMMAsInches(millimetres, QLocale(QString::fromLatin1(locale))), QString::fromUtf8(text))
            << millimetres << " " << locale;
    }
}

TEST(PrintUnits, DecimalInputAcceptsPlainNumbersOnly)
{
    const QLocale english(QStringLiteral("en_US"));
    const QLocale german(QStringLiteral("de_DE"));
    const QLocale arabic(QStringLiteral("ar_EG"));
    struct Case { const char* text; const QLocale& locale; std::optional<double> value; };
    // Accepted input includes exponents, a plus sign, a bare leading or trailing point, Unicode
    // whitespace and underflow to 0. In German both comma and dot act as decimal signs, so 1.000
    // is 1. Group separators, units, hex, overflow, nan, empty input and non-ASCII digits are
    // refused, including Arabic-Indic digits in an Arabic locale that accepts its own decimal
    // sign.
    const Case cases[] = {
        {"1e3", english, 1000}, {".5", english, 0.5}, {"1.", english, 1}, {"  42.5\t\n", english, 42.5},
        {"+1", english, 1}, {"1e-999", english, 0}, {"\u20032.5\u2028", english, 2.5},
        {"2,5", german, 2.5}, {"2.5", german, 2.5}, {"1.000", german, 1}, {"2\u066b5", arabic, 2.5},
        {"1 000", english, std::nullopt}, {"1,000", english, std::nullopt}, {"10in", english, std::nullopt},
        {"0x1A", english, std::nullopt}, {"-", english, std::nullopt}, {"e5", english, std::nullopt},
        {"1e999", english, std::nullopt}, {"", english, std::nullopt}, {"   ", english, std::nullopt},
        {"nan", english, std::nullopt}, {"２", english, std::nullopt}, {"\u0662", arabic, std::nullopt},
    };
    for (const auto& [text, locale, value] : cases) {
        EXPECT_EQ(PrintUnits::parseDecimalInput(QString::fromUtf8(text), locale), value) << text;
    }
}

TEST(PrintUnits, ConvertsBetweenMillimetresAndInches)
{
    // Both comparisons are exact: 2.5 inches must give the border constant, and 1524 mm must give
    // 60 inches.
    EXPECT_EQ(PrintUnits::millimetresFromInches(2.5), PrintUnits::whiteBorderMM);
    EXPECT_EQ(PrintUnits::inchesFromMM(1524), 60);
}

} // namespace
} // namespace vaskel
