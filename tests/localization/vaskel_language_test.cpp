/*
 * Checks VaskelLanguage: exact parsing of raw values, locale identifiers, picking one of two
 * texts, resolving a language from a configured value and a preferred-language list, and
 * ScopedOverride, which sets what current() returns for as long as it lives.
 */
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

namespace vaskel {
namespace {

constexpr VaskelLanguage zh = VaskelLanguage::simplifiedChinese;
constexpr VaskelLanguage en = VaskelLanguage::english;

TEST(VaskelLanguage, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(VaskelLanguage::fromRawValue("zh-Hans"), zh);
    EXPECT_EQ(VaskelLanguage::fromRawValue("en"), en);
    // A change of case, a region suffix, the bare "zh" and the empty string are all rejected.
    for (const char* raw : {"zh-hans", "EN", "en_US", "zh", ""}) {
        EXPECT_EQ(VaskelLanguage::fromRawValue(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(zh.localeIdentifier(), "zh-Hans");
    // English's locale identifier differs from its raw value "en".
    EXPECT_EQ(en.localeIdentifier(), "en_US");
    EXPECT_EQ(zh.text("中文", "English"), QString::fromUtf8("中文"));
    EXPECT_EQ(en.text("中文", "English"), QStringLiteral("English"));
}

TEST(VaskelLanguage, ResolvesConfiguredTextThenFirstPreferredLanguage)
{
    struct Case { std::optional<QString> configured; QStringList preferred; VaskelLanguage expected; };
    const QStringList chineseFirst{"zh-Hans", "en-US"};
    const QStringList englishFirst{"en-US", "zh-Hans"};
    // As the cases show, a configured "zh" or "en", alone or with a region and in any case, wins
    // over the preferences. Anything else, such as "zhx", "english", "fr" or "", leaves the first
    // preferred language to decide, again in any case and with any region. An empty list, or one
    // holding only "C", gives English.
    const Case cases[] = {
        {"EN_gb", chineseFirst, en},
        {"zh_Hant", englishFirst, zh},
        {"zh", englishFirst, zh},
        {"en", chineseFirst, en},
        {"zhx", chineseFirst, zh},
        {"zhx", englishFirst, en},
        {"english", chineseFirst, zh},
        {"fr", englishFirst, en},
        {"fr", {"zh-Hant-TW", "en"}, zh},
        {"fr", {"ZH_tw"}, zh},
        {"fr", {}, en},
        {"", chineseFirst, zh},
        {std::nullopt, {"C"}, en},
        {std::nullopt, {}, en},
    };
    for (const auto& [configured, preferred, expected] : cases) {
        EXPECT_EQ(VaskelLanguage::resolve(configured, preferred), expected)
            << configured.value_or("(none)").toStdString() << " / " << preferred.join(',').toStdString();
    }
}

TEST(VaskelLanguage, ProgramWithoutConfiguredLanguageSpeaksChinese)
{
    // The build tree's information file has no "VELKOAppLanguage" key, like the shipped one.
    EXPECT_EQ(VaskelLanguage::current(), zh);
    EXPECT_EQ(localizedText("中文", "English"), QString::fromUtf8("中文"));
}

TEST(VaskelLanguage, ScopedOverridesNestAndRestore)
{
    {
        const VaskelLanguage::ScopedOverride english(en);
        EXPECT_EQ(VaskelLanguage::current(), en);
        {
            const VaskelLanguage::ScopedOverride chinese(zh);
            EXPECT_EQ(VaskelLanguage::current(), zh);
        }
        // Leaving the inner scope brings English back, so overrides stack.
        EXPECT_EQ(localizedText("中文", "English"), QStringLiteral("English"));
    }
    EXPECT_EQ(VaskelLanguage::current(), zh);
}

} // namespace
} // namespace vaskel
