/*
 * Checks the observation result's three cases and the JSON form of an observation. Each result
 * stores a fixed Chinese raw value, fromRawValue maps that raw value back, and label follows the
 * language active at the call. An observation's JSON omits an absent digest. Every other key is
 * required on reading, and a result text that names no case is refused with a message naming the
 * key and the value.
 */
#include "kit/store/print_observation.h"

#include "base/coding_error.h"
#include "localization/vaskel_language.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"
#include "thrown_message.h"

namespace vaskel {
namespace {

TEST(PrintObservationResult, StoresChineseAndShowsTheLanguageOfTheMoment)
{
    // The table lists the cases in allCases order, so the index i pairs each case with its raw
    // value and its English label.
    struct Case { PrintObservationResult result; const char* rawValue; const char* english; };
    const Case cases[] = {
        {PrintObservationResult::normal, "颜色正常", "Color normal"},
        {PrintObservationResult::purple, "局部偏紫", "Local purple shift"},
        {PrintObservationResult::other, "其他异常", "Other issue"},
    };
    // A new case added to allCases without a row here fails this count before the loop runs.
    ASSERT_EQ(PrintObservationResult::allCases.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [result, rawValue, english] = cases[i];
        EXPECT_EQ(PrintObservationResult(PrintObservationResult::allCases[i]), result);
        EXPECT_EQ(result.rawValue(), rawValue);
        EXPECT_EQ(PrintObservationResult::fromRawValue(rawValue), result);
        const VaskelLanguage::ScopedOverride englishLanguage(VaskelLanguage::english);
        EXPECT_EQ(result.label(), english);
        const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
        // Under simplified Chinese, the label is the stored raw value itself.
        EXPECT_EQ(result.label(), QString::fromUtf8(rawValue));
    }
    // Only raw values decode: an English label gives nullopt, not a case.
    EXPECT_EQ(PrintObservationResult::fromRawValue("Color normal"), std::nullopt);
}

TEST(PrintObservation, JsonNeedsEveryKeyButTheDigest)
{
    // Sequence number 0 passes through JSON coding; the below-one check lies in the journal
    // store's append.
    const PrintObservation observation{.sequenceNumber = 0, .result = PrintObservationResult::purple, .note = "a/b"};
    const nlohmann::json document = observation.toJson();
    // An absent digest leaves no key at all, not a null.
    EXPECT_FALSE(document.contains("iccSHA256"));
    EXPECT_EQ(document.at("result"), "局部偏紫");
    const PrintObservation copy = PrintObservation::fromJson(JsonObject(document));
    EXPECT_EQ(copy.toJson(), document);
    EXPECT_EQ(copy.iccSHA256, std::nullopt);

    // id and createdAt are required even though the initializer leaves them at their defaults, so
    // toJson writes them anyway; erasing any one key gives a message naming it.
    for (const char* key : {"id", "createdAt", "sequenceNumber", "result", "note", "artwork", "media", "preset", "colorMode"}) {
        nlohmann::json damaged = document;
        damaged.erase(key);
        EXPECT_EQ(thrownMessage<CodingError>([&] { PrintObservation::fromJson(JsonObject(damaged)); }),
                  "The key \"" + std::string(key) + "\" is missing in the document.");
    }
    nlohmann::json unknown = document;
    // An English label in the document is refused, since reading accepts only raw values.
    unknown["result"] = "Local purple shift";
    EXPECT_EQ(thrownMessage<CodingError>([&] { PrintObservation::fromJson(JsonObject(unknown)); }),
              "The value of \"result\" names no observation result: \"Local purple shift\".");
}

} // namespace
} // namespace vaskel
