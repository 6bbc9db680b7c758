#include "base/machine_number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaskel {
namespace {

TEST(MachineNumber, FixedTextRoundsHalfToEvenOnTheExactValue)
{
    struct Case { double value; int digits; const char* text; };
    for (const auto& [value, digits, text] : {Case{0.0625, 3, "0.062"}, {0.1875, 3, "0.188"}, {2.5, 0, "2"},
                                              {3.5, 0, "4"}, {0.0015, 3, "0.002"}, {1000 / 25.4, 3, "39.370"},
                                              {-1.25, 1, "-1.2"}}) {
        EXPECT_EQ(fixedNumberText(value, digits), text) << value;
    }
}

TEST(MachineNumber, PlainTextNeverUsesAnExponent)
{
    struct Case { double value; const char* text; };
    for (const auto& [value, text] : {Case{100000, "100000"}, {1e-5, "0.00001"}, {4320, "4320"}, {0.1, "0.1"},
                                      {-1.5, "-1.5"}, {21600.25, "21600.25"}}) {
        EXPECT_EQ(plainNumberText(value), text) << value;
        EXPECT_EQ(parseNumberText(plainNumberText(value)), value);
    }
}

TEST(MachineNumber, ParsesWholeCLocaleDecimalsOnly)
{
    struct Case { const char* text; std::optional<double> value; };
    const Case cases[] = {
        {"1e3", 1000}, {".5", 0.5}, {"1.", 1}, {"+1", 1}, {"-2.25", -2.25}, {"1e-999", 0},
        {"1e999", INFINITY}, {"", std::nullopt}, {"-", std::nullopt}, {"e5", std::nullopt},
        {"0x10", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1 ", std::nullopt},
        {"1,5", std::nullopt}, {"1e", std::nullopt}, {"1..2", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseNumberText(text), value) << text;
    }
}

} // namespace
} // namespace vaskel
