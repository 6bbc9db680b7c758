/*
 * Decides whether a queue's latest telemetry lets the print dialog open by walking the rules in
 * order and returning at the first that applies. A blocked result carries a localized message for
 * the operator. From the stopped-queue rule on, backendDetail appends what the queue said about
 * itself: singleLine flattens the state message to one line, and reportCharacters caps the length.
 * Only state 3 or 4, together with accepting jobs compared equal to true, yields ready.
 */
#include "printcore/native_print_readiness_policy.h"

#include "kit/store/character_count.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_text.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace vaskel::NativePrintReadinessPolicy {
namespace {

// The cap applies after the message and the reasons are joined, so the "\nSystem report: " prefix
// does not count toward the 600.
constexpr int reportCharacters = 600;

// The match is case-sensitive: "paused" blocks but "Paused" does not, and any reason ending in
// "-error", such as "media-jam-error", blocks.
bool isStoppingReason(const QString& reason)
{
    static const std::array<QLatin1String, 5> stopping{QLatin1String("paused"), QLatin1String("moving-to-paused"),
                                                       QLatin1String("shutdown"), QLatin1String("cups-missing-filter"),
                                                       QLatin1String("cups-insecure-filter")};
    return reason.endsWith(u"-error") || std::find(stopping.begin(), stopping.end(), reason) != stopping.end();
}

// Every control and format character (line breaks, tabs, bidi marks) as a space, so the report
// stays on one line and cannot reorder the text around it.
QString singleLine(const QString& message)
{
    QString line;
    // Iterates code points rather than UTF-16 units, so the category belongs to the whole
    // character, including characters beyond the Basic Multilingual Plane.
    for (const char32_t scalar : message.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            line.append(u' ');
        } else {
            line.append(QString::fromUcs4(&scalar, 1));
        }
    }
    // Trimming removes the spaces that leading or trailing breaks turned into, so a message that
    // was only line breaks can end up empty and be dropped below.
    return trimmedWhiteSpace(line).toString();
}

// Empty, or a line feed and what the queue reported about itself.
QString backendDetail(const PrinterTelemetrySnapshot& snapshot)
{
    QStringList reasons;
    for (const QString& reason : snapshot.queueReasons) {
        // "none" reports nothing to act on, so a queue with only "none" and no message adds no
        // report at all.
        if (reason != u"none") {
            reasons.append(reason);
        }
    }
    QStringList parts{singleLine(snapshot.queueMessage), reasons.join(u", ")};
    // Qt compares null and empty strings as equal, so this drops a missing message or an empty
    // reason list and leaves no dangling "；" separator.
    parts.removeAll(QString());
    if (parts.isEmpty()) {
        return {};
    }
    // Example: message "Ready" with reasons ["none", "toner-low-report"] gives "\nSystem report:
    // Ready；toner-low-report".
    return localizedText("\n系统报告：", "\nSystem report: ") + firstCharacters(parts.join(u'；'), reportCharacters);
}

NativePrintReadinessAssessment blocked(NativePrintReadinessState state, const QString& reason)
{
    return {state, reason};
}

} // namespace

NativePrintReadinessAssessment evaluate(const std::optional<PrinterTelemetrySnapshot>& snapshot, const QString& queueName)
{
    using enum NativePrintReadinessState;
    if (queueName.isEmpty()) {
        return blocked(unknown, localizedText("请先选择已配置的打印机。", "Select an existing configured printer first."));
    }
    // Besides rejecting a snapshot of another queue (exact match, so "Office" is not "office"),
    // this check guards every dereference of the snapshot below.
    if (!snapshot || snapshot->queueName != queueName) {
        return blocked(unknown, localizedText("未能确认所选系统打印队列的状态，未打开打印；请刷新打印机后重试。",
                                              "The selected system queue status could not be confirmed. Print was not "
                                              "opened. Refresh printers and try again."));
    }
    // Built once and appended to the three later messages; the first two have no snapshot of this
    // queue to quote.
    const QString detail = backendDetail(*snapshot);
    const bool stoppingReason = std::any_of(snapshot->queueReasons.begin(), snapshot->queueReasons.end(), isStoppingReason);
    // Checked before accepting jobs, so a paused queue that still accepts jobs is reported as
    // stopped, not as ready.
    if (stoppingReason || snapshot->queueState == 5) {
        return blocked(unavailable,
                       localizedText("系统打印队列已停止、停用或报告错误，暂不能直接打印。请先在佳能或系统打印队列中处理"
                                     "故障；程序不会自动启用队列。",
                                     "The system print queue is stopped, disabled or reporting an error. Direct printing "
                                     "is unavailable. Resolve the issue in Canon or the system queue first; the app will "
                                     "not enable the queue automatically.")
                           + detail);
    }
    // This rule catches only an explicit false; ready further down separately requires a value
    // equal to true.
    if (snapshot->isAcceptingJobs == false) {
        return blocked(unavailable,
                       localizedText("系统打印队列当前不接受新任务，暂不能直接打印。请先检查系统打印队列；程序不会更改队列"
                                     "设置。",
                                     "The system queue is not accepting jobs. Direct printing is unavailable. Check the "
                                     "system queue first; the app will not change queue settings.")
                           + detail);
    }
    // Any other state value, such as 0, falls through to unknown, even when the queue accepts
    // jobs.
    if ((snapshot->queueState == 3 || snapshot->queueState == 4) && snapshot->isAcceptingJobs == true) {
        return {ready, std::nullopt};
    }
    return blocked(unknown, localizedText("尚不能确认系统打印队列可接收任务，未打开打印；请刷新打印机并检查佳能或系统队列。",
                                          "The system queue could not be confirmed ready to accept jobs. Print was not "
                                          "opened. Refresh printers and check Canon or the system queue.")
                                + detail);
}

} // namespace vaskel::NativePrintReadinessPolicy
