/*
 * Picks the message language anew on each call. current() returns a test override held in a
 * process-wide atomic, or else resolves the installed Info.plist language against the system's
 * first UI language. ScopedOverride swaps that atomic and puts back the earlier value, which is
 * how overrides nest.
 */
#include "localization/vaskel_language.h"

#include "base/raw_value_enum.h"

#include "localization/app_information.h"

#include <QLocale>

#include <atomic>

namespace vaskel {
namespace {

// A sentinel outside the Case values 0 and 1, so any other stored value means an override is
// active.
constexpr int noOverride = -1;
std::atomic<int> overridden{noOverride};

bool namesLanguage(const QString& normalized, QLatin1StringView code)
{
    // Matches the whole code or the code followed by a subtag, so "zh" and "zh-hans" match "zh"
    // but "zht" does not.
    return normalized == code || normalized.startsWith(code + QLatin1Char('-'));
}

QString normalized(QString text)
{
    return text.replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
}

} // namespace

std::optional<VaskelLanguage> VaskelLanguage::fromRawValue(std::string_view rawValue)
{
    return enumFromRawValue<VaskelLanguage>(rawValue);
}

std::string_view VaskelLanguage::rawValue() const
{
    return case_ == english ? "en" : "zh-Hans";
}

std::string_view VaskelLanguage::localeIdentifier() const
{
    return case_ == english ? "en_US" : "zh-Hans";
}

QString VaskelLanguage::text(const char* chinese, const char* english) const
{
    return QString::fromUtf8(case_ == VaskelLanguage::english ? english : chinese);
}

QString VaskelLanguage::text(const QString& chinese, const QString& english) const
{
    return case_ == VaskelLanguage::english ? english : chinese;
}

VaskelLanguage VaskelLanguage::current()
{
    if (const int forced = overridden.load(); forced != noOverride) {
        return static_cast<Case>(forced);
    }
    const QString configured = AppInformation::installed().text("VELKOAppLanguage").value_or(QStringLiteral("zh-Hans"));
    const QStringList preferred = QLocale::system().uiLanguages();
    // Only the first preferred language is passed, so "zh" in second place never chooses Chinese
    // when the first language is something else.
    return resolve(configured, preferred.isEmpty() ? preferred : QStringList{preferred.first()});
}

VaskelLanguage VaskelLanguage::resolve(const std::optional<QString>& configured, const QStringList& preferredLanguages)
{
    if (configured) {
        const QString text = normalized(*configured);
        if (namesLanguage(text, QLatin1StringView("zh"))) {
            return simplifiedChinese;
        }
        if (namesLanguage(text, QLatin1StringView("en"))) {
            return english;
        }
    }
    if (preferredLanguages.isEmpty()) {
        return english;
    }
    return namesLanguage(normalized(preferredLanguages.first()), QLatin1StringView("zh")) ? simplifiedChinese : english;
}

VaskelLanguage::ScopedOverride::ScopedOverride(VaskelLanguage language)
    : previous_(overridden.exchange(language.value()))
{
}

VaskelLanguage::ScopedOverride::~ScopedOverride()
{
    // Restores the value read at construction rather than clearing it, so the end of an inner
    // override returns to the outer one.
    overridden.store(previous_);
}

QString localizedText(const char* chinese, const char* english)
{
    return VaskelLanguage::current().text(chinese, english);
}

} // namespace vaskel
