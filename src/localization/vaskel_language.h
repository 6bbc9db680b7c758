// The two message languages. Every text the operator reads exists as a Simplified Chinese and an
// English pair; whoever builds a message picks one with VaskelLanguage::current() at that moment.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vaskel {

class VaskelLanguage {
public:
    enum Case : unsigned char { simplifiedChinese, english };

    constexpr VaskelLanguage(Case value) : case_(value) {}

    static constexpr std::array<Case, 2> allCases{simplifiedChinese, english};

    // Only the exact, case-sensitive raw values "zh-Hans" and "en" give a language.
    static std::optional<VaskelLanguage> fromRawValue(std::string_view rawValue);

    std::string_view rawValue() const;
    // "zh-Hans" or "en_US".
    std::string_view localeIdentifier() const;

    // The English text for english, the Chinese text otherwise (both UTF-8 or both QString).
    QString text(const char* chinese, const char* english) const;
    QString text(const QString& chinese, const QString& english) const;

    // The language to speak now: the application information file's "VELKOAppLanguage" value
    // ("zh-Hans" when absent or not a text) resolved against the user's first preferred language.
    // Worked out anew on every call, so a test override or a changed preference takes effect at
    // the next message. Safe to call from any thread.
    static VaskelLanguage current();

    // "zh" or "zh-…" chooses Chinese and "en" or "en-…" English, ignoring case and reading "_" as
    // "-"; any other configured text (or none) defers to the first preferred language, which
    // chooses Chinese when it is "zh" or "zh-…" and English otherwise, also for an empty list.
    static VaskelLanguage resolve(const std::optional<QString>& configured, const QStringList& preferredLanguages);

    // For tests: while an override lives, current() returns its language. Overrides nest.
    class ScopedOverride {
    public:
        explicit ScopedOverride(VaskelLanguage language);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        int previous_;
    };

    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(VaskelLanguage, VaskelLanguage) = default;

private:
    Case case_;
};

// The text of the pair that VaskelLanguage::current() picks.
QString localizedText(const char* chinese, const char* english);

} // namespace vaskel

template <>
struct std::hash<vaskel::VaskelLanguage> {
    std::size_t operator()(vaskel::VaskelLanguage language) const noexcept
    {
        return std::hash<std::string_view>()(language.rawValue());
    }
};
