/*
 * Table-driven tests pin down two policies. NativePrintReadinessPolicy::evaluate turns an optional
 * telemetry snapshot and the selected queue name into a ready, unavailable or unknown state with a
 * localized blocking reason. ManualCuttingPolicy::evaluate lists driver options that look
 * cutting-related and, in every case shown here, refuses to allow unattended submission. Each test
 * forces a language with a scoped override before evaluating, because the expected reasons are
 * exact localized texts. The last test runs real CUPS discovery against the shared sandbox
 * scheduler and judges the options its PPD queue reports.
 */
#include "printcore/native_print_readiness_policy.h"

#include "localization/vaskel_language.h"
#include "printcore/cups_service.h"
#include "printcore/manual_cutting_policy.h"
#include "qstring_printer.h"
#include "tool_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vaskel {
namespace {

using enum NativePrintReadinessState;

// Base reason for a stopped or erroring queue; the cases append a newline and "System report:"
// plus the queue's own detail whenever a message or a non-"none" reason exists.
const QString stopped = "The system print queue is stopped, disabled or reporting an error. Direct printing is "
                        "unavailable. Resolve the issue in Canon or the system queue first; the app will not enable the "
                        "queue automatically.";
const QString notAccepting = "The system queue is not accepting jobs. Direct printing is unavailable. Check the system "
                             "queue first; the app will not change queue settings.";
const QString notConfirmed = "The system queue could not be confirmed ready to accept jobs. Print was not opened. "
                             "Refresh printers and check Canon or the system queue.";
const QString otherQueue = "The selected system queue status could not be confirmed. Print was not opened. Refresh "
                           "printers and try again.";

// Builds telemetry in field order: queue name, sample time, state, message, reasons, queued job
// count 0, acceptance, then two empty fields. The default reasons {"none"} add no report text, and
// the default queue "Q" matches most cases' queueName, so each case states only what it varies.
PrinterTelemetrySnapshot snapshot(std::optional<std::int64_t> state, std::optional<bool> accepting,
                                  QStringList reasons = {"none"}, QString message = {}, QString queue = "Q")
{
    return {queue, ReferenceDate(1), state, message, reasons, 0, accepting, {}, {}};
}

// Case order mirrors rule order. An empty queue name wins over everything, then a missing
// snapshot, then a snapshot for another queue (the name match is case-sensitive: "q" is not "Q",
// and its paused reason is ignored). Stopping reasons or state 5 beat rejection, so "paused and
// rejecting" reports stopped. Rejection beats unknown acceptance or state, and any state other
// than 3 or 4 is unknown. Reason matching is case-sensitive, so "PAUSED" does not block, and
// "x-error-y" does not count as an error reason.
TEST(NativePrintReadinessPolicyTest, FirstMatchingRuleDecides)
{
    // Keeps English in force until the end of the test so the reasons match the English literals.
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    struct ReadinessCase {
        const char* what;
        std::optional<PrinterTelemetrySnapshot> snapshot;
        QString queueName;
        NativePrintReadinessAssessment expected;
    };
    // 700 characters, over the 600-character cap on report text, so the "long message" case shows
    // truncation.
    const QString longMessage(700, u'x');
    const ReadinessCase cases[] = {
        {"no queue", snapshot(3, true), "", {unknown, "Select an existing configured printer first."}},
        {"no snapshot", std::nullopt, "Q", {unknown, otherQueue}},
        {"other queue, no detail", snapshot(5, false, {"paused"}, "m", "q"), "Q", {unknown, otherQueue}},
        {"healthy", snapshot(3, true), "Q", {ready, std::nullopt}},
        {"processing, offline", snapshot(4, true, {"offline-report", "toner-low-warning"}), "Q", {ready, std::nullopt}},
        {"media empty", snapshot(4, true, {"media-empty-error"}), "Q", {unavailable, stopped + "\nSystem report: media-empty-error"}},
        {"paused and rejecting", snapshot(3, false, {"paused"}), "Q", {unavailable, stopped + "\nSystem report: paused"}},
        {"each stopping reason", snapshot(3, true, {"none", "cups-insecure-filter"}), "Q",
         {unavailable, stopped + "\nSystem report: cups-insecure-filter"}},
        {"upper case", snapshot(3, true, {"PAUSED", "Media-Empty-Error", "x-error-y"}), "Q", {ready, std::nullopt}},
        {"stopped but accepting", snapshot(5, true, {}), "Q", {unavailable, stopped}},
        {"rejecting", snapshot(3, false, {}, "Maintenance"), "Q", {unavailable, notAccepting + "\nSystem report: Maintenance"}},
        {"acceptance unknown", snapshot(4, std::nullopt), "Q", {unknown, notConfirmed}},
        {"state unknown", snapshot(std::nullopt, true), "Q", {unknown, notConfirmed}},
        {"state 6", snapshot(6, true), "Q", {unknown, notConfirmed}},
        {"message and reasons", snapshot(9, true, {"none", "media-needed"}, "Out of paper\nRoll 1"), "Q",
         {unknown, notConfirmed + "\nSystem report: Out of paper Roll 1；media-needed"}},
        {"control characters", snapshot(9, true, {}, "\t a\r\n\u200Eb \n"), "Q",
         {unknown, notConfirmed + "\nSystem report: a   b"}},
        {"long message", snapshot(9, true, {}, longMessage), "Q",
         {unknown, notConfirmed + "\nSystem report: " + QString(600, u'x')}},
        {"graphemes", snapshot(9, true, {}, QString(599, u'x') + "e\u0301z"), "Q",
         {unknown, notConfirmed + "\nSystem report: " + QString(599, u'x') + "e\u0301"}},
    };
    for (const ReadinessCase& readiness : cases) {
        const NativePrintReadinessAssessment assessment
            = NativePrintReadinessPolicy::evaluate(readiness.snapshot, readiness.queueName);
        EXPECT_EQ(assessment, readiness.expected) << readiness.what;
        // isAllowed must be true exactly when the state is ready, for every case.
        EXPECT_EQ(assessment.isAllowed(), readiness.expected.state == ready) << readiness.what;
    }
}

// Checks the five Chinese reason texts. The "m" message shows the Chinese report label, which uses
// a full-width colon after the newline.
TEST(NativePrintReadinessPolicyTest, ChineseMessagesAndLabel)
{
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    struct ChineseCase {
        std::optional<PrinterTelemetrySnapshot> snapshot;
        QString queueName;
        const char* reason;
    };
    const ChineseCase cases[] = {
        {snapshot(3, true), "", "请先选择已配置的打印机。"},
        {std::nullopt, "Q", "未能确认所选系统打印队列的状态，未打开打印；请刷新打印机后重试。"},
        {snapshot(5, true, {"none"}, "m"), "Q",
         "系统打印队列已停止、停用或报告错误，暂不能直接打印。请先在佳能或系统打印队列中处理故障；程序不会自动启用队列。"
         "\n系统报告：m"},
        {snapshot(3, false, {"none"}, "m"), "Q",
         "系统打印队列当前不接受新任务，暂不能直接打印。请先检查系统打印队列；程序不会更改队列设置。\n系统报告：m"},
        {snapshot(std::nullopt, true, {}, "m"), "Q",
         "尚不能确认系统打印队列可接收任务，未打开打印；请刷新打印机并检查佳能或系统队列。\n系统报告：m"},
    };
    for (const ChineseCase& readiness : cases) {
        // The expected texts are UTF-8 byte literals, so they are decoded before comparing with
        // the QString reason.
        EXPECT_EQ(NativePrintReadinessPolicy::evaluate(readiness.snapshot, readiness.queueName).blockingReason,
                  QString::fromUtf8(readiness.reason));
    }
}

// Driver option with keyword, label and choices; the fourth field stays empty because candidate
// detection does not depend on it here.
DriverOption option(const QString& keyword, const QString& label, QStringList choices = {"A"})
{
    return {keyword, label, choices, std::nullopt};
}

// Keyword or label may mark a candidate: "Cutter" under keyword Finish and label "Cut-Policy"
// under keyword X both count. Cut-sheet names do not count, and neither does an A4_CUT choice
// under PageSize. isAllowed stays false whether or not a candidate is found.
TEST(ManualCuttingPolicyTest, ListsCandidatesAndNeverAllows)
{
    struct CandidateCase {
        DriverOption option;
        bool candidate;
    };
    for (const auto& [driverOption, candidate] : {
             CandidateCase{option("AutoCut", "AutoCut"), true},
             {option("Cut", "Mode"), true},
             {option("CNCutMode", "Cut Mode"), true},
             {option("MediaCut", "Media Cut"), true},
             {option("Finish", "Cutter"), true},
             {option("X", "Cut-Policy"), true},
             {option("PageSize", "Page Size", {"A4", "A4_CUT"}), false},
             {option("CutSheet", "Cut Sheet"), false},
             {option("Resolution", "Output Resolution"), false},
         }) {
        // A queue named "Q" whose only driver option is the one under test; the other snapshot
        // fields are empty.
        const ManualCuttingAssessment assessment = ManualCuttingPolicy::evaluate(
            PrinterSnapshot{"Q", "", "", {driverOption}, {}, ReferenceDate(), ""});
        // The keyword is streamed so that a failing case can be identified.
        EXPECT_EQ(assessment.candidateOptions.size(), candidate ? 1U : 0U) << driverOption.keyword.toStdString();
        EXPECT_FALSE(assessment.isAllowed);
    }
}

TEST(ManualCuttingPolicyTest, ReasonTexts)
{
    // Candidates keep the driver's option order and skip PageSize. The reason lists keywords
    // (AutoCut, CutMethod), not their labels.
    const PrinterSnapshot twoCandidates{
        "Q", "", "", {option("AutoCut", "Auto"), option("PageSize", "Page Size"), option("CutMethod", "Method")},
        {}, ReferenceDate(), ""};
    const PrinterSnapshot noCandidate{"Q", "", "", {option("PageSize", "Page Size")}, {}, ReferenceDate(), ""};
    const VaskelLanguage::ScopedOverride english(VaskelLanguage::english);
    // Compares the whole assessment: not allowed, the exact reason, and the two candidate options
    // in order.
    EXPECT_EQ(ManualCuttingPolicy::evaluate(twoCandidates),
              (ManualCuttingAssessment{false,
                                       "Possible cutting-related driver options: AutoCut, CutMethod. No verified iPF9400 "
                                       "mapping or device validation is available. Option names and the word Manual do "
                                       "not prove the cutter is disabled. Unattended automatic submission is locked.",
                                       {twoCandidates.options[0], twoCandidates.options[2]}}));
    EXPECT_EQ(ManualCuttingPolicy::evaluate(noCandidate).blockingReason,
              "CUPS/the driver exposes no recognized cutting control. _CUT in PageSize means cut-sheet paper, not a "
              "disabled cutter. Manual Cutting cannot be verified; unattended automatic submission is locked.");
    // With no printer, the candidate list is empty and the reason is specific to the missing
    // selection.
    EXPECT_EQ(ManualCuttingPolicy::evaluate(std::nullopt),
              (ManualCuttingAssessment{false,
                                       "No printer is selected. Manual Cutting is unverified; unattended automatic "
                                       "submission is locked.",
                                       {}}));
    // Created while the English override is still alive; this later override governs the remaining
    // checks.
    const VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(ManualCuttingPolicy::evaluate(twoCandidates).blockingReason,
              "发现可能涉及裁切的驱动选项：AutoCut, CutMethod。尚无经过验证的 iPF9400 驱动映射或设备验证；选项名称和 Manual "
              "字样均不证明刀具关闭。无人值守自动发送已锁定。");
    EXPECT_EQ(ManualCuttingPolicy::evaluate(noCandidate).blockingReason,
              "当前 CUPS/驱动未公开可识别的裁切控制。PageSize 中的 _CUT 表示单页纸规格，不证明刀具关闭。Manual Cutting "
              "无法验证，无人值守自动发送已锁定。");
    EXPECT_EQ(ManualCuttingPolicy::evaluate(std::nullopt).blockingReason,
              "尚未选择打印机。Manual Cutting 未经验证，无人值守自动发送已锁定。");
}

TEST(ManualCuttingPolicyTest, JudgesTheDriverOptionsTheSchedulerLists)
{
    // Discovers every queue of the private sandbox scheduler through the same service the app
    // uses, with tools bound to that sandbox.
    const std::vector<PrinterSnapshot> printers
        = CUPSService(6, 262'144, sandboxTools(testing::CupsSandbox::shared())).discover();
    const auto ppdQueue = std::find_if(printers.begin(), printers.end(), [](const PrinterSnapshot& printer) {
        return printer.name == testing::CupsSandbox::ppdQueue;
    });
    // ASSERT ends the test here, because dereferencing the end iterator below would be undefined.
    ASSERT_NE(ppdQueue, printers.end());
    const ManualCuttingAssessment assessment = ManualCuttingPolicy::evaluate(*ppdQueue);
    // Only CNCutMode qualifies among the PPD queue's real options.
    ASSERT_EQ(assessment.candidateOptions.size(), 1U);
    EXPECT_EQ(assessment.candidateOptions[0].keyword, "CNCutMode");
    // The page sizes include A4_CUT, which names paper, not the cutter.
    EXPECT_TRUE(std::any_of(ppdQueue->options.begin(), ppdQueue->options.end(), [](const DriverOption& option) {
        return option.keyword == "PageSize" && option.choices.contains("A4_CUT");
    }));
    // Even with a recognized cutting option, unattended submission stays locked.
    EXPECT_FALSE(assessment.isAllowed);
}

} // namespace
} // namespace vaskel
