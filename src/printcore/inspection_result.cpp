#include "inspection_result.h"

#include "cups_text.h"
#include "vaskel_language.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace vaskel {
namespace {

constexpr int diagnosticOutputCharacters = 1500;

// The first `count` user-perceived characters, so that no accent or emoji is cut in half.
QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int character = 0; character < count; ++character) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        end = next;
    }
    return text.first(end);
}

} // namespace

bool InspectionResult::isComplete() const
{
    return exitStatus == 0 && !timedOut && !outputTruncated;
}

QString InspectionResult::diagnostic(const QString& context) const
{
    const VaskelLanguage language = VaskelLanguage::current();
    QStringList parts{context};
    if (timedOut) {
        parts << language.text("命令超时并已终止。", "The command timed out and was stopped.");
    }
    if (outputTruncated) {
        parts << language.text("输出超过安全长度上限；结果不完整。", "Output exceeded the safe length limit. Results are incomplete.");
    }
    if (exitStatus && *exitStatus != 0) {
        const QString status = QString::number(*exitStatus);
        parts << language.text(QStringLiteral("退出状态 %1。"), QStringLiteral("Exit status %1.")).arg(status);
    }
    const QString trimmedOutput = trimmedWhiteSpace(output).toString();
    if (!trimmedOutput.isEmpty()) {
        parts << firstCharacters(trimmedOutput, diagnosticOutputCharacters);
    }
    return parts.join(u' ');
}

} // namespace vaskel
