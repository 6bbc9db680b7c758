#include "kit/color/color_processor.h"

#include "kit/color/color_engine.h"
#include "kit/color/icc_header.h"
#include "kit/color/icc_read_tags.h"
#include "kit/color/profile_verdicts.h"
#include "kit/vaskel_error.h"
#include "localization/vaskel_language.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vaskel {
namespace {

constexpr qsizetype smallestProfile = 132;

VaskelError headerError()
{
    return VaskelError::invalid(localizedText("ICC 头部或签名无效。", "Invalid ICC header or signature."));
}

VaskelError validationError()
{
    return VaskelError::invalid(localizedText("色彩引擎无法验证此 ICC；文件可能损坏或不受支持。",
                                              "The colour engine could not validate this ICC profile. It may be damaged or unsupported."));
}

VaskelError useError(bool output)
{
    if (output) {
        return VaskelError::invalid(localizedText(
            "输出 ICC 必须是 RGB/CMYK 打印机、显示或色彩空间类配置；不接受设备链接、抽象或命名色配置。",
            "The output ICC must be an RGB/CMYK printer, display or color-space profile. Device-link, abstract and named-color profiles are not accepted."));
    }
    return VaskelError::invalid(localizedText("此源 ICC 的类别或色彩空间暂不支持安全转换。",
                                              "This source ICC class or color space is not currently supported for safe conversion."));
}

// Callers have checked that the four bytes exist.
std::uint32_t bigEndian32(const QByteArray& data, qsizetype offset)
{
    return std::uint32_t(ICCHeader::bigEndian(data, std::uint64_t(offset), 4));
}

bool isAscii(const QByteArray& data, qsizetype offset, qsizetype length)
{
    return std::all_of(data.begin() + offset, data.begin() + offset + length, [](char c) { return std::uint8_t(c) < 0x80; });
}

// The engine reads a damaged tag as simply absent: a profile only counts as sound when every tag
// the program reads can be read.
bool tagsReadable(cmsHPROFILE profile)
{
    return std::ranges::all_of(ICCReadTags::signatures(), [profile](cmsTagSignature signature) {
        return !cmsIsTag(profile, signature) || cmsReadTag(profile, signature) != nullptr;
    });
}

std::optional<IccColorModel> colorModel(cmsColorSpaceSignature space)
{
    switch (space) {
    case cmsSigGrayData:
        return IccColorModel::gray;
    case cmsSigRgbData:
        return IccColorModel::rgb;
    case cmsSigCmykData:
        return IccColorModel::cmyk;
    case cmsSigLabData:
        return IccColorModel::lab;
    case cmsSigXYZData:
        return IccColorModel::xyz;
    default:
        if (cmsChannelsOfColorSpace(space) > 0) {
            return IccColorModel::deviceN;
        }
        return std::nullopt;
    }
}

// The engine opens a profile whatever its connection space and rendering intent fields hold. A
// device link joins two device spaces, so its connection space field names the second one.
bool headerVerifies(const QByteArray& data)
{
    const auto connectionSpace = ICCHeader::colorSpace(data, ICCHeader::connectionSpaceOffset);
    const bool connectionSpaceVerifies = data.mid(12, 4) == "link"
        ? connectionSpace && colorModel(*connectionSpace)
        : connectionSpace == cmsSigXYZData || connectionSpace == cmsSigLabData;
    return connectionSpaceVerifies && bigEndian32(data, 64) <= INTENT_ABSOLUTE_COLORIMETRIC;
}

// The engine hands out the text as wchar_t holding UTF-16 code units or whole code points, except
// that it widens the bytes of a version 2 description's ASCII part as signed chars: a byte of 0x80
// or above arrives sign-extended, and is read back as the Latin-1 letter it was written as.
std::optional<QString> description(cmsHPROFILE profile)
{
    if (!cmsIsTag(profile, cmsSigProfileDescriptionTag)) {
        return std::nullopt;
    }
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    std::vector<wchar_t> wide(bytes / sizeof(wchar_t) + 1, 0);
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", wide.data(), cmsUInt32Number(wide.size() * sizeof(wchar_t)));
    QString text;
    for (auto it = wide.begin(); *it != 0; ++it) {
        const auto unit = std::uint32_t(*it);
        if (unit >= 0xFFFFFF80) {
            text.append(QChar(char16_t(unit & 0xFF)));
        } else if (unit <= 0xFFFF) {
            text.append(QChar(char16_t(unit)));
        } else if (unit <= 0x10FFFF) {
            text.append(QChar(QChar::highSurrogate(unit))).append(QChar(QChar::lowSurrogate(unit)));
        } else {
            text.append(QChar(QChar::ReplacementCharacter));
        }
    }
    return text;
}

// Whether the engine makes what the profile is used for: transforms from a source profile, or into
// an output profile, with each intent the program converts with. Lab stands at the other end, so
// that only this profile's own tables are asked for; the transforms are only made, never used.
bool convertible(cmsHPROFILE profile, bool output)
{
    const cmsContext context = cmsGetProfileContextID(profile);
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> lab(cmsCreateLab4ProfileTHR(context, nullptr), cmsCloseProfile);
    if (!lab) {
        return false;
    }
    cmsHPROFILE chain[] = {profile, lab.get()};
    if (output) {
        std::swap(chain[0], chain[1]);
    }
    return std::ranges::all_of(ColorRenderingIntent::allCases, [context, &chain](ColorRenderingIntent intent) {
        const cmsHTRANSFORM transform = cmsCreateMultiprofileTransformTHR(context, chain, 2, 0, 0, intent.lcmsIntent(),
                                                                          cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        if (!transform) {
            return false;
        }
        cmsDeleteTransform(transform);
        return true;
    });
}

bool allowed(const QString& profileClass, IccColorModel model, bool output)
{
    static const QStringList sourceClasses{"scnr", "mntr", "prtr", "spac"};
    static const QStringList outputClasses{"prtr", "mntr", "spac"};
    if (!(output ? outputClasses : sourceClasses).contains(profileClass)) {
        return false;
    }
    return model == IccColorModel::rgb || model == IccColorModel::cmyk || (!output && model == IccColorModel::gray);
}

} // namespace

ParsedICC ColorProcessor::parseICC(const QByteArray& data, bool output)
{
    if (data.size() < smallestProfile || data.mid(36, 4) != "acsp") {
        throw headerError();
    }
    const std::uint32_t declaredSize = bigEndian32(data, 0);
    if (declaredSize < smallestProfile || declaredSize > std::uint64_t(data.size()) || !isAscii(data, 12, 4)) {
        throw validationError();
    }

    std::optional<QByteArray> engineCopy = ICCReadTags::engineCopy(data, declaredSize);
    if (!engineCopy) {
        throw validationError();
    }
    // The transforms' verdict depends on nothing but these bytes: the engine opens them, in a
    // context whose budget comes from their length.
    const ProfileVerdicts::Key verdictKey(*engineCopy, output);

    // A context of our own per call keeps the error record away from other threads' profiles.
    ColorEngine::Context context = ColorEngine::newContext(ColorEngine::profileBudget(std::size_t(engineCopy->size())));
    if (!context) {
        throw validationError();
    }
    // The declared size cannot exceed 32 bits, so the engine never needs bytes past that.
    const auto engineBytes = cmsUInt32Number(std::min<qsizetype>(engineCopy->size(), UINT32_MAX));
    ParsedICC parsed;
    parsed.profile.reset(cmsOpenProfileFromMemTHR(context.get(), engineCopy->constData(), engineBytes));
    if (!parsed.profile) {
        throw validationError();
    }
    const cmsContext engine = context.release();

    if (!headerVerifies(data) || !tagsReadable(parsed.profile.get()) || ColorEngine::errorRaised(engine)) {
        throw validationError();
    }
    const auto space = ICCHeader::colorSpace(data, ICCHeader::dataColorSpaceOffset);
    const auto model = space ? colorModel(*space) : std::nullopt;
    if (!model) {
        throw validationError();
    }
    parsed.colorModel = *model;
    parsed.componentCount = cmsChannelsOfColorSpace(*space);
    parsed.profileClass = QString::fromLatin1(data.mid(12, 4));
    if (!allowed(parsed.profileClass, parsed.colorModel, output)) {
        throw useError(output);
    }
    if (!ProfileVerdicts::program().judge(verdictKey, [&] { return convertible(parsed.profile.get(), output); })) {
        throw validationError();
    }
    parsed.description = description(parsed.profile.get());
    return parsed;
}

} // namespace vaskel
