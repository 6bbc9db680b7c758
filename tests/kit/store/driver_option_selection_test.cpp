/*
 * Checks DriverOptionSelection::validationError against a table of keyword and value pairs in
 * English, then checks one message in Simplified Chinese. A row expects either nullopt, for an
 * accepted selection, or one of two messages. The keyword must be exactly "Resolution", with case
 * significant. The value must be non-empty and at most 256 characters. It must hold no tab,
 * newline, zero-width joiner or soft hyphen, though a lone space passes.
 */
#include "kit/store/driver_option_selection.h"

#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace vaskel {
namespace {

const QString resolutionOnly = QStringLiteral(
    "Presets may record only the Resolution quality option actually exposed by the driver, not cutting or other driver controls.");
const QString invalidValue = QStringLiteral("Invalid print quality option. Select one actually exposed by the current driver.");

TEST(DriverOptionSelection, ValidationCountsCharactersAndRefusesControls)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // "e" followed by a combining acute accent is two UTF-16 units that make one character.
    const QString accented = QString::fromUtf8("e\u0301");
    // A pair of regional indicators is four UTF-16 units shown as one flag.
    const QString flag = QString::fromUtf8("🇨🇳");
    struct Case { QString keyword; QString value; std::optional<QString> message; };
    const Case cases[] = {
        {"Resolution", "600x600dpi", std::nullopt},
        {"resolution", "600x600dpi", resolutionOnly},
        {"CNCutSheet", "", resolutionOnly},
        {"Resolution", "", invalidValue},
        {"Resolution", " ", std::nullopt},
        {"Resolution", QString(256, u'a'), std::nullopt},
        {"Resolution", QString(257, u'a'), invalidValue},
        // Characters, not code units: 512 and 1024 UTF-16 units.
        {"Resolution", accented.repeated(256), std::nullopt},
        {"Resolution", flag.repeated(256), std::nullopt},
        {"Resolution", accented.repeated(257), invalidValue},
        {"Resolution", "600\tdpi", invalidValue},
        {"Resolution", "600\ndpi", invalidValue},
        {"Resolution", QString::fromUtf8("600\u200Ddpi"), invalidValue},
        {"Resolution", QString::fromUtf8("600\u00ADdpi"), invalidValue},
    };
    for (const auto& [keyword, value, message] : cases) {
        // The keyword and value length are streamed so that a failure names its row.
        EXPECT_EQ((DriverOptionSelection{keyword, value}.validationError()), message) << keyword.toStdString() << " " << value.size();
    }
    // This override nests over the English one and lasts to the end of the test.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ((DriverOptionSelection{"Resolution", ""}.validationError()),
              QString::fromUtf8("打印质量选项无效，请从当前驱动实际公开的选项中选择。"));
}

} // namespace
} // namespace vaskel
