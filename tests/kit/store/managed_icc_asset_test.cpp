/*
 * Checks ManagedICCAsset::validationError. A reference is valid only when sha256 is 64 lower-case
 * hex digits and the file name is exactly that digest plus ".icc". Only then is the display name
 * checked for being blank, with surrounding white space allowed. Messages are checked in English
 * and then in Simplified Chinese.
 */
#include "kit/store/managed_icc_asset.h"

#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace vaskel {
namespace {

TEST(ManagedICCAsset, ValidationChecksDigestThenFileNameThenDisplayName)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    const QString invalidReference = QStringLiteral(
        "Invalid ICC asset reference. Presets may reference only content-verified files managed by the app.");
    const QString emptyName = QStringLiteral("The ICC profile name cannot be empty.");
    // Sixteen hex digits repeated four times give a well-formed 64-digit lower-case digest.
    const QString sha = QStringLiteral("0123456789abcdef").repeated(4);
    struct Case { QString filename; QString sha256; QString displayName; std::optional<QString> message; };
    // Rows cover upper-case digests, 63 and 65 digits, an upper-case or missing extension, and a
    // path prefix.
    const Case cases[] = {
        {sha + ".icc", sha, "Canvas.icc", std::nullopt},
        {sha + ".icc", sha, " Canvas ", std::nullopt},
        {sha.toUpper() + ".icc", sha.toUpper(), "Canvas.icc", invalidReference},
        {sha.left(63) + ".icc", sha.left(63), "Canvas.icc", invalidReference},
        {sha + "0.icc", sha + "0", "Canvas.icc", invalidReference},
        {sha + ".ICC", sha, "Canvas.icc", invalidReference},
        {sha, sha, "Canvas.icc", invalidReference},
        {"../" + sha + ".icc", sha, "Canvas.icc", invalidReference},
        {sha + ".icc", sha, " \t\n", emptyName},
        {sha + ".ICC", sha, "", invalidReference},
    };
    for (const auto& [filename, sha256, displayName, message] : cases) {
        // The file name is streamed to tell failing rows apart.
        EXPECT_EQ((ManagedICCAsset{filename, sha256, displayName}.validationError()), message) << filename.toStdString();
    }
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    // A blank display name gives the Chinese form of the empty-name message.
    EXPECT_EQ((ManagedICCAsset{sha + ".icc", sha, " "}.validationError()), QString::fromUtf8("ICC 配置文件名称不能为空。"));
}

} // namespace
} // namespace vaskel
