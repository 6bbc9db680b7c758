/*
 * Checks and codes a managed ICC reference. The filename must be derivable from the digest, so a
 * valid reference can only name a content-named file in the profiles folder.
 */
#include "kit/store/managed_icc_asset.h"

#include "localization/vaskel_language.h"

#include <algorithm>

namespace vaskel {
namespace {

bool isLowerCaseHexDigit(QChar c)
{
    // Upper-case digits are refused, so one profile has exactly one valid digest spelling and
    // therefore one filename.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

} // namespace

std::optional<QString> ManagedICCAsset::validationError() const
{
    const bool wellFormedDigest = sha256.size() == 64 && std::ranges::all_of(sha256, isLowerCaseHexDigit);
    // Requiring exactly sha256 + ".icc" also rules out separators and any other path. Only 64 hex
    // digits and the suffix can make up a valid filename.
    if (!wellFormedDigest || filename != sha256 + QLatin1String(".icc")) {
        return localizedText("ICC 资产引用无效；预设仅可引用应用管理的内容校验文件。",
                             "Invalid ICC asset reference. Presets may reference only content-verified files managed by the app.");
    }
    // The name is trimmed only for this check and is stored as given.
    if (displayName.trimmed().isEmpty()) {
        return localizedText("ICC 配置文件名称不能为空。", "The ICC profile name cannot be empty.");
    }
    return std::nullopt;
}

ManagedICCAsset ManagedICCAsset::fromJson(const JsonObject& object)
{
    return {
        .filename = object.text("filename"),
        .sha256 = object.text("sha256"),
        .displayName = object.text("displayName"),
    };
}

nlohmann::json ManagedICCAsset::toJson() const
{
    return {
        {"filename", filename.toStdString()},
        {"sha256", sha256.toStdString()},
        {"displayName", displayName.toStdString()},
    };
}

} // namespace vaskel
