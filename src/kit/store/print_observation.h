// One physical print as the operator judged it by eye: which print of the run it was, what the
// colour looked like, a note, and what it was printed with. The journal keeps these records.
#pragma once

#include "base/json_decoding.h"
#include "base/reference_date.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vaskel {

class PrintObservationResult {
public:
    enum Case : unsigned char { normal, purple, other };

    constexpr PrintObservationResult(Case value) : case_(value) {}

    static constexpr std::array<Case, 3> allCases{normal, purple, other};

    // Only "颜色正常", "局部偏紫" and "其他异常", exactly.
    static std::optional<PrintObservationResult> fromRawValue(std::string_view rawValue);

    // The stored text, UTF-8, Chinese in every message language.
    std::string_view rawValue() const;
    // "Color normal", "Local purple shift", "Other issue" in English; the raw value in Chinese.
    QString label() const;

    constexpr Case value() const { return case_; }
    friend constexpr bool operator==(PrintObservationResult, PrintObservationResult) = default;

private:
    Case case_;
};

// The texts are stored as given; nothing is checked when a record is made or read.
struct PrintObservation {
    // A new identity and the current time for every record made; decoding gives back the stored ones.
    QUuid id = QUuid::createUuid();
    ReferenceDate createdAt = ReferenceDate::now();
    // The print's number within the run; the journal accepts only 1 or more.
    std::int64_t sequenceNumber = 0;
    PrintObservationResult result = PrintObservationResult::normal;
    QString note{};
    QString artwork{};
    QString media{};
    QString preset{};
    QString colorMode{};
    // SHA-256 of the output ICC profile used, when one was.
    std::optional<QString> iccSHA256{};

    // Every key but iccSHA256 is required; a result naming no case fails; unknown keys are ignored.
    static PrintObservation fromJson(const JsonObject& object);
    // The id as upper-case text, createdAt as seconds since 2001, result as its raw value; no
    // iccSHA256 key when there is none.
    nlohmann::json toJson() const;
};

} // namespace vaskel
