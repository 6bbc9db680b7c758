/*
 * Judges a run's result and turns it into one line for the operator. Fixed sentences are chosen by
 * the run's flags and written in the current language, followed by the output trimmed and cut
 * short.
 */
#include "printcore/inspection_result.h"

#include "kit/store/character_count.h"
#include "localization/vaskel_language.h"
#include "printcore/cups_text.h"

#include <QStringList>

namespace vaskel {
namespace {

// A bound in grapheme clusters, counted by firstCharacters, so that long output cannot swamp the
// line.
constexpr int diagnosticOutputCharacters = 1500;

} // namespace

bool InspectionResult::isComplete() const
{
    return exitStatus == 0 && !timedOut && !outputTruncated;
}

QString InspectionResult::diagnostic(const QString& context) const
{
    const VaskelLanguage language = VaskelLanguage::current();
    QStringList parts{context + language.text("。", ".")};
    if (timedOut) {
        parts << language.text("命令超时并已终止。", "The command timed out and was stopped.");
    }
    if (outputTruncated) {
        parts << language.text("输出超过安全长度上限；结果不完整。", "Output exceeded the safe length limit. Results are incomplete.");
    }
    // A process that had to be stopped ended by the program's signal, which is no status of its own.
    if (exitStatus && *exitStatus != 0 && !timedOut) {
        const QString status = QString::number(*exitStatus);
        parts << language.text(QStringLiteral("退出状态 %1。"), QStringLiteral("Exit status %1.")).arg(status);
    }
    const QString trimmedOutput = trimmedWhiteSpace(output).toString();
    if (!trimmedOutput.isEmpty()) {
        parts << firstCharacters(trimmedOutput, diagnosticOutputCharacters);
    }
    // Chinese sentences end in a full-width stop and join with nothing; English ones join with a
    // space, e.g. "Listing printers." and "Exit status 1." give "Listing printers. Exit status 1."
    return parts.join(language.text("", " "));
}

} // namespace vaskel
