/*
 * Assesses a printer snapshot for Manual Cutting by filtering its driver options through a
 * normalized text match, then building a localized refusal. Every path refuses; the paths differ
 * only in message and candidate list.
 */
#include "printcore/manual_cutting_policy.h"

#include "localization/vaskel_language.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace vaskel::ManualCuttingPolicy {
namespace {

bool isCutterCandidate(const DriverOption& option)
{
    static const std::array<QLatin1String, 7> tokens{QLatin1String("cutter"),   QLatin1String("cutting"),
                                                     QLatin1String("autocut"),  QLatin1String("cutmode"),
                                                     QLatin1String("cutmethod"), QLatin1String("cutmedia"),
                                                     QLatin1String("cutpolicy")};
    QString runTogether;
    // Iterating UCS-4 code points tests characters outside the Basic Multilingual Plane whole. The
    // joining space is then dropped as a non-letter, so a token can span the keyword's end and the
    // label's start: keyword "Auto", label "Cut" gives "autocut".
    for (const char32_t scalar : (option.keyword + u' ' + option.label).toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(scalar)) {
            runTogether.append(QString::fromUcs4(&scalar, 1));
        }
    }
    // Substring matching means "CNCutMode" with label "Cut Mode" becomes "cncutmodecutmode" and
    // matches on "cutmode".
    return std::any_of(tokens.begin(), tokens.end(), [&](QLatin1String token) { return runTogether.contains(token); });
}

} // namespace

ManualCuttingAssessment evaluate(const std::optional<PrinterSnapshot>& printer)
{
    // With no printer there are no options to inspect, so the candidate list stays empty.
    if (!printer) {
        return {false,
                localizedText("尚未选择打印机。Manual Cutting 未经验证，无人值守自动发送已锁定。",
                              "No printer is selected. Manual Cutting is unverified; unattended automatic submission is "
                              "locked."),
                {}};
    }
    std::vector<DriverOption> candidates;
    // copy_if keeps the candidates in the queue's own option order.
    std::copy_if(printer->options.begin(), printer->options.end(), std::back_inserter(candidates), isCutterCandidate);
    if (candidates.empty()) {
        return {false,
                localizedText("当前 CUPS/驱动未公开可识别的裁切控制。PageSize 中的 _CUT 表示单页纸规格，不证明刀具关闭。"
                              "Manual Cutting 无法验证，无人值守自动发送已锁定。",
                              "CUPS/the driver exposes no recognized cutting control. _CUT in PageSize means cut-sheet "
                              "paper, not a disabled cutter. Manual Cutting cannot be verified; unattended automatic "
                              "submission is locked."),
                {}};
    }
    QStringList keywords;
    for (const DriverOption& option : candidates) {
        keywords.append(option.keyword);
    }
    const QString list = keywords.join(u", ");
    // The keyword list is joined before the candidates are moved into the result, because the move
    // leaves `candidates` unspecified.
    return {false,
            localizedText("发现可能涉及裁切的驱动选项：", "Possible cutting-related driver options: ") + list
                + localizedText("。尚无经过验证的 iPF9400 驱动映射或设备验证；选项名称和 Manual 字样均不证明刀具关闭。"
                                "无人值守自动发送已锁定。",
                                ". No verified iPF9400 mapping or device validation is available. Option names and the "
                                "word Manual do not prove the cutter is disabled. Unattended automatic submission is "
                                "locked."),
            std::move(candidates)};
}

} // namespace vaskel::ManualCuttingPolicy
