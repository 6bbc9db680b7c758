/*
 * Checks how NativePrintGeometry accepts or refuses a PDF page, given its box, its UserUnit, a
 * second reading of the same page and optional inch sizes from the job record. Each GeometryCase
 * is built through messageOf, which reports the first VaskelError message or "no error". The tests
 * then check the accepted page's physical size in points and inches, its orientation, and the
 * point tolerance that every size comparison uses.
 */
#include "kit/pdf/native_print_geometry.h"

#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace vaskel;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// English texts of the four refusals. The case loop compares them while its English override is
// active, and each case expects the message of the first check that fails.
const std::string invalidDimensions = "The PDF page dimensions or UserUnit are invalid. Print was not opened.";
const std::string tooWide = "The PDF page is wider than 60 inches or has invalid physical dimensions. Check the layout.";
const std::string inconsistent =
    "The system reported inconsistent PDF page geometry. Direct printing was stopped to avoid shrinking the artwork.";
const std::string sizeMismatch = "The saved PDF dimensions do not match the job record. Print was not opened.";

// Rect is origin then size: 2160 × 7200 gives the 30 × 100 inches the cases expect. secondReading
// must agree with the page in size only, and each expected inch size is checked only when it is
// present.
struct GeometryCase {
    const char* name;
    Rect media;
    double userUnit;
    Rect secondReading;
    std::optional<double> expectedWidth;
    std::optional<double> expectedHeight;
    std::string message; // empty: accepted
};

std::string messageOf(const GeometryCase& c)
{
    // The geometry is built only for whether it throws; thrownMessage yields the VaskelError text,
    // or "no error" as the case loop's comparison shows.
    return thrownMessage<VaskelError>(
        [&] { NativePrintGeometry(c.media, c.userUnit, c.secondReading, c.expectedWidth, c.expectedHeight); });
}

} // namespace

TEST(NativePrintGeometry, RollPagesKeepTheirPhysicalSize)
{
    // 4320 × 10800 points at UserUnit 1 are 4320 / 72 = 60 by 10800 / 72 = 150 inches, a width
    // exactly at the 60-inch limit the later cases probe.
    const NativePrintGeometry plain({0, 0, 4320, 10800}, 1, {0, 0, 4320, 10800}, 60, 150);
    EXPECT_EQ(plain.physicalSizePoints(), (Size{4320, 10800}));
    EXPECT_EQ(plain.userUnit(), 1);
    EXPECT_EQ(plain.widthInches(), 60);
    EXPECT_EQ(plain.heightInches(), 150);

    // The second reading may report the long roll in the file's units or already scaled.
    for (const Rect& secondReading : {Rect{0, 0, 2880, 14400}, Rect{0, 0, 4320, 21600}}) {
        // 2880 × 14400 at UserUnit 1.5 gives 4320 × 21600 points, which is 60 × 300 inches. The
        // reading is accepted both unscaled and already scaled.
        const NativePrintGeometry scaled({0, 0, 2880, 14400}, 1.5, secondReading, 60, 300);
        EXPECT_EQ(scaled.physicalSizePoints(), (Size{4320, 21600}));
        EXPECT_EQ(scaled.userUnit(), 1.5);
    }
}

TEST(NativePrintGeometry, ChecksInOrderWithTheirTolerances)
{
    const Rect roll{0, 0, 2160, 7200};
    // Worked limits: 2160 × 2.5 = 5400 points is more than 4320. 1e304 × 75000 passes the largest
    // double and overflows. 3600 × 18000 is neither the page's size nor its size × 1.5, and 2880 ×
    // 21600 takes its width from one reading and its height from the other. 100.001 inches is
    // 7200.072 points, outside the tolerance that lets 2160.005 pass. The first case has shifted
    // origins but passes, because only sizes are compared.
    const GeometryCase cases[] = {
        {"origin away from zero", {100, -50, 2160, 7200}, 1, {7, 7, 2160, 7200}, 30, 100, ""},
        {"user unit 75000", {0, 0, 0.05, 0.1}, 75000, {0, 0, 0.05, 0.1}, std::nullopt, std::nullopt, ""},
        {"user unit 75000.5", {0, 0, 0.05, 0.1}, 75000.5, {0, 0, 0.05, 0.1}, std::nullopt, std::nullopt,
         invalidDimensions},
        {"user unit 0", roll, 0, roll, std::nullopt, std::nullopt, invalidDimensions},
        {"negative user unit", roll, -1, roll, std::nullopt, std::nullopt, invalidDimensions},
        {"NaN user unit", roll, notANumber, roll, std::nullopt, std::nullopt, invalidDimensions},
        {"empty media box", {0, 0, 0, 7200}, 1, roll, std::nullopt, std::nullopt, invalidDimensions},
        {"infinite origin", {-infinity, 0, 2160, 7200}, 1, roll, std::nullopt, std::nullopt, invalidDimensions},
        {"empty second reading", roll, 1, {0, 0, 2160, 0}, std::nullopt, std::nullopt, invalidDimensions},
        // The invalid user unit is reported before the disagreeing second reading.
        {"first failure wins", roll, 0, {0, 0, 1, 1}, 1, 1, invalidDimensions},
        {"width 4320.01", {0, 0, 4320.01, 100}, 1, {0, 0, 4320.01, 100}, std::nullopt, std::nullopt, ""},
        {"width 4320.02", {0, 0, 4320.02, 100}, 1, {0, 0, 4320.02, 100}, std::nullopt, std::nullopt, tooWide},
        {"user unit makes it too wide", roll, 2.5, roll, std::nullopt, std::nullopt, tooWide},
        {"physical height overflows", {0, 0, 0.01, 1e304}, 75000, {0, 0, 0.01, 1e304}, std::nullopt, std::nullopt, tooWide},
        {"second reading 0.005 off", roll, 1, {0, 0, 2160.005, 7199.995}, std::nullopt, std::nullopt, ""},
        {"second reading 0.02 off", roll, 1, {0, 0, 2160, 7200.02}, std::nullopt, std::nullopt, inconsistent},
        {"second reading a third size", {0, 0, 2880, 14400}, 1.5, {0, 0, 3600, 18000}, std::nullopt, std::nullopt,
         inconsistent},
        {"second reading mixes the two", {0, 0, 2880, 14400}, 1.5, {0, 0, 2880, 21600}, std::nullopt, std::nullopt,
         inconsistent},
        {"expected width 2160.005", {0, 0, 2160.005, 7200}, 1, {0, 0, 2160.005, 7200}, 30, std::nullopt, ""},
        {"expected width 2160.02", {0, 0, 2160.02, 7200}, 1, {0, 0, 2160.02, 7200}, 30, std::nullopt, sizeMismatch},
        {"expected height off", roll, 1, roll, 30, 100.001, sizeMismatch},
        {"expected height alone", roll, 1, roll, std::nullopt, 100, ""},
        {"expected width 0", roll, 1, roll, 0, std::nullopt, sizeMismatch},
        {"expected width negative", roll, 1, roll, -30, std::nullopt, sizeMismatch},
        {"expected height NaN", roll, 1, roll, 30, notANumber, sizeMismatch},
    };
    // Messages are compared in English whatever language the machine uses.
    VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const GeometryCase& c : cases) {
        EXPECT_EQ(messageOf(c), c.message.empty() ? "no error" : c.message) << c.name;
    }
}

TEST(NativePrintGeometry, MessagesInChinese)
{
    // Each call trips one check in the English order: UserUnit 0, a 5000-point width, a 10 × 10
    // second reading, and 31 expected inches against 2160 points (30 inches).
    VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const Rect roll{0, 0, 2160, 7200};
    EXPECT_EQ(messageOf({"", roll, 0, roll, {}, {}, ""}), "PDF 页面尺寸或 UserUnit 无效，未打开打印。");
    EXPECT_EQ(messageOf({"", {0, 0, 5000, 10}, 1, roll, {}, {}, ""}),
              "PDF 页面宽度超过 60 英寸，或物理尺寸无效；请核对排版。");
    EXPECT_EQ(messageOf({"", roll, 1, {0, 0, 10, 10}, {}, {}, ""}),
              "系统读取的 PDF 页面几何不一致，已停止直接打印以避免作品缩小。");
    EXPECT_EQ(messageOf({"", roll, 1, roll, 31, {}, ""}), "已保存 PDF 的实际尺寸与任务记录不一致，未打开打印。");
}

TEST(NativePrintGeometry, OrientationIsLandscapeOnlyWhenShorterThanWide)
{
    const auto orientation = [](double width, double height) {
        return NativePrintGeometry({0, 0, width, height}, 1, {0, 0, width, height}, std::nullopt, std::nullopt)
            .paperOrientation();
    };
    // Only a width greater than the height is landscape; a square page stays portrait.
    EXPECT_EQ(orientation(100, 50), PaperOrientation::landscape);
    EXPECT_EQ(orientation(50, 100), PaperOrientation::portrait);
    EXPECT_EQ(orientation(100, 100), PaperOrientation::portrait);
}

TEST(NativePrintGeometry, WithinPointToleranceRefusesNonFiniteDifferences)
{
    // The tolerance lies between 0.01 and 0.02 points. Infinity minus infinity gives NaN, as NaN
    // inputs do, and such a difference is refused.
    EXPECT_TRUE(withinPointTolerance(10, 10.01));
    EXPECT_FALSE(withinPointTolerance(10, 10.02));
    EXPECT_FALSE(withinPointTolerance(infinity, infinity));
    EXPECT_FALSE(withinPointTolerance(notANumber, notANumber));
}
