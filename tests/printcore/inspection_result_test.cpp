/*
 * Tests InspectionResult. isComplete holds only for exit status zero with no timeout and no
 * truncated output. diagnostic joins a given context, notes on status, timeout and truncation, and
 * the trimmed output into sentences in the current language, keeping at most 1500 characters of
 * output.
 */
#include "printcore/inspection_result.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace vaskel {
namespace {

TEST(InspectionResultTest, CompleteOnlyWithStatusZeroInTimeAndInFull)
{
    struct Case {
        std::optional<std::int32_t> exitStatus;
        bool timedOut;
        bool outputTruncated;
        bool complete;
    };
    // Each case after the first changes one condition of the complete case: status 1, no status,
    // timed out, or truncated.
    for (const auto& [exitStatus, timedOut, outputTruncated, complete] : {
             Case{0, false, false, true},
             Case{1, false, false, false},
             Case{std::nullopt, false, false, false},
             Case{0, true, false, false},
             Case{0, false, true, false},
         }) {
        // The streamed values label a failing case; an absent status prints as -1.
        EXPECT_EQ((InspectionResult{"x", exitStatus, timedOut, outputTruncated}.isComplete()), complete)
            << exitStatus.value_or(-1) << timedOut << outputTruncated;
    }
}

TEST(InspectionResultTest, DiagnosticJoinsContextNotesAndOutputAsSentences)
{
    struct Case {
        VaskelLanguage language;
        InspectionResult result;
        QString diagnostic;
    };
    // Blank output adds nothing after the context, and status 0 is never mentioned, but any other
    // status is, including -1. A timed-out run names no status. Output is trimmed at both ends but
    // keeps its inner whitespace. Chinese joins the sentences without spaces and links the
    // truncation notes with a semicolon.
    const Case cases[] = {
        {VaskelLanguage::english, {"", 0, false, false}, "Cannot read."},
        {VaskelLanguage::english, {" \n\t ", 0, false, false}, "Cannot read."},
        {VaskelLanguage::english, {"lpstat: No destinations added.\n", 1, false, false},
         "Cannot read. Exit status 1. lpstat: No destinations added."},
        // A stopped process's status is the signal that stopped it, not a status of its own.
        {VaskelLanguage::english, {"\n  printer A is idle.\n\tnote\r\n", 15, true, true},
         "Cannot read. The command timed out and was stopped. Output exceeded the safe length limit. Results are "
         "incomplete. printer A is idle.\n\tnote"},
        {VaskelLanguage::english, {"", std::nullopt, true, false}, "Cannot read. The command timed out and was stopped."},
        {VaskelLanguage::english, {"x", -1, false, false}, "Cannot read. Exit status -1. x"},
        {VaskelLanguage::simplifiedChinese, {"lpstat: error", 9, true, true},
         "读取失败。命令超时并已终止。输出超过安全长度上限；结果不完整。lpstat: error"},
    };
    for (const Case& testCase : cases) {
        const VaskelLanguage::ScopedOverride language(testCase.language);
        // The context is given without a full stop; diagnostic adds one.
        EXPECT_EQ(testCase.result.diagnostic(localizedText("读取失败", "Cannot read")), testCase.diagnostic);
    }
}

TEST(InspectionResultTest, DiagnosticKeepsTheFirst1500CharactersOfTheOutput)
{
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // An e followed by a combining acute accent: two UTF-16 code units that show as one character.
    const QString accented = QStringLiteral("e\u0301");
    // The leading newline is trimmed before counting, so 1500 of the 2000 x's remain.
    EXPECT_EQ((InspectionResult{"\n" + QString(2000, u'x'), 0, false, false}.diagnostic("C")), "C. " + QString(1500, u'x'));
    // 1600 accented characters keep 1500, which is 3000 code units; a count by code units would
    // keep only 750 of them.
    EXPECT_EQ((InspectionResult{accented.repeated(1600), 0, false, false}.diagnostic("C")), "C. " + accented.repeated(1500))
        << "characters, not code units";
    // Output of exactly 1500 characters is kept whole, with nothing added.
    EXPECT_EQ((InspectionResult{QString(1500, u'y'), 0, false, false}.diagnostic("C")), "C. " + QString(1500, u'y'));
}

} // namespace
} // namespace vaskel
