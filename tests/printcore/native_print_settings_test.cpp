/*
 * Tests NativePrintFactory. makePrintInfo turns a print geometry and an optional queue into
 * settings that describe the physical page at 100% scale. verify runs against settings a print
 * session may have altered and throws a localized VaskelError when the queue or the page no longer
 * matches. thrownMessage captures the thrown text, or "no error", so each case compares one
 * string.
 */
#include "printcore/native_print_settings.h"

#include "kit/vaskel_error.h"

#include "localization/vaskel_language.h"
#include "thrown_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace vaskel {
namespace {

// English texts expected from verify: one when the queue is lost, one when page size, scale or
// orientation is lost.
const std::string queueLost = "The native print session did not retain the specified queue. Printing was stopped.";
const std::string sizeLost = "The print system did not retain the physical page size and 100% scale. Printing was "
                             "stopped to avoid shrinking the artwork.";

// Uses the same rectangle twice with factor 1 and no optional values, so the paper size equals the
// given size and only size and orientation vary.
NativePrintGeometry geometryOf(double width, double height)
{
    return NativePrintGeometry({0, 0, width, height}, 1, {0, 0, width, height}, std::nullopt, std::nullopt);
}

// The factor multiplies the rectangle into points: 2880 × 1.5 = 4320 and 14400 × 1.5 = 21600. The
// trailing 60 and 300 leave the settings unchanged. Every other field must equal its default.
// Width greater than height gives landscape; a square stays portrait.
TEST(NativePrintSettings, PrintInfoDescribesThePhysicalPageAtFullScale)
{
    const NativePrintSettings settings = NativePrintFactory::makePrintInfo(
        NativePrintGeometry({0, 0, 2880, 14400}, 1.5, {0, 0, 2880, 14400}, 60, 300), QStringLiteral("Canon_iPF9400"));
    NativePrintSettings expected;
    expected.queueName = QStringLiteral("Canon_iPF9400");
    expected.paperSizePoints = {4320, 21600};
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(NativePrintFactory::makePrintInfo(geometryOf(100, 50), std::nullopt).orientation, PaperOrientation::landscape);
    EXPECT_EQ(NativePrintFactory::makePrintInfo(geometryOf(100, 100), std::nullopt).orientation, PaperOrientation::portrait);
}

// The cases bound the tolerances. Paper off by 0.005 passes but 0.02 fails. Scale off by 1e-7
// passes but 2e-6 fails, and NaN fails. Queue names must match exactly, including case. Job
// options are ignored, and a changed orientation fails.
TEST(NativePrintSettings, VerifyRefusesWhateverNoLongerDescribesThePrint)
{
    const NativePrintGeometry geometry = geometryOf(4320, 21600);
    const QString queue = QStringLiteral("Canon_iPF9400");
    struct Case {
        const char* name;
        std::function<void(NativePrintSettings&)> change;
        std::string message; // empty: passes
    };
    const Case cases[] = {
        {"unchanged", [](NativePrintSettings&) {}, ""},
        {"driver options", [](NativePrintSettings& s) { s.jobOptions = {{"Resolution", "600dpi"}}; }, ""},
        {"paper 0.005 off", [](NativePrintSettings& s) { s.paperSizePoints.height += 0.005; }, ""},
        {"scale off by 1e-7", [](NativePrintSettings& s) { s.scalingFactor = 1.0000001; }, ""},
        {"other queue", [](NativePrintSettings& s) { s.queueName = QStringLiteral("Canon"); }, queueLost},
        {"queue differing in case", [](NativePrintSettings& s) { s.queueName = QStringLiteral("canon_ipf9400"); },
         queueLost},
        {"no queue", [](NativePrintSettings& s) { s.queueName.clear(); }, queueLost},
        // The queue is checked before the page.
        {"queue and scale", [](NativePrintSettings& s) { s.queueName.clear(); s.scalingFactor = 0.5; }, queueLost},
        {"paper 0.02 narrower", [](NativePrintSettings& s) { s.paperSizePoints.width -= 0.02; }, sizeLost},
        {"letter paper", [](NativePrintSettings& s) { s.paperSizePoints = {612, 792}; }, sizeLost},
        {"scale 0.99", [](NativePrintSettings& s) { s.scalingFactor = 0.99; }, sizeLost},
        {"scale off by 2e-6", [](NativePrintSettings& s) { s.scalingFactor = 1.000002; }, sizeLost},
        {"scale NaN", [](NativePrintSettings& s) { s.scalingFactor = std::nan(""); }, sizeLost},
        {"landscape", [](NativePrintSettings& s) { s.orientation = PaperOrientation::landscape; }, sizeLost},
    };
    // English stays in force for the loop so the thrown messages compare with the English
    // constants.
    VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    for (const Case& c : cases) {
        // Fresh settings for each case, so one case's change cannot leak into the next.
        NativePrintSettings settings = NativePrintFactory::makePrintInfo(geometry, queue);
        c.change(settings);
        EXPECT_EQ(thrownMessage<VaskelError>([&] { NativePrintFactory::verify(settings, geometry, queue); }),
                  c.message.empty() ? "no error" : c.message)
            << c.name;
    }
}

TEST(NativePrintSettings, VerifyMessagesInChinese)
{
    VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    const NativePrintGeometry geometry = geometryOf(100, 50);
    NativePrintSettings settings = NativePrintFactory::makePrintInfo(geometry, QStringLiteral("Q"));
    // Checked against queue "R" while the settings name "Q", which yields the Chinese lost-queue
    // text.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { NativePrintFactory::verify(settings, geometry, QStringLiteral("R")); }),
              "原生打印会话未保留指定队列，已停止打印。");
    // The 100×50 geometry is landscape, so portrait no longer describes the page and verify
    // reports the size text.
    settings.orientation = PaperOrientation::portrait;
    EXPECT_EQ(thrownMessage<VaskelError>([&] { NativePrintFactory::verify(settings, geometry, QStringLiteral("Q")); }),
              "打印系统未保留实际页面尺寸与 100% 比例，已停止打印以避免作品缩小。");
}

} // namespace
} // namespace vaskel
