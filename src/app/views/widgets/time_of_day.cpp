/*
 * Formats a ReferenceDate through one shared helper. Each public function only supplies a Chinese
 * and an English pattern. The helper lets the language's text() choose between the patterns,
 * builds a QLocale from the language's identifier and formats the moment in local time.
 */
#include "app/views/widgets/time_of_day.h"

#include <QDateTime>
#include <QLocale>

namespace vaskel {

namespace {

QString localText(ReferenceDate moment, VaskelLanguage language, const QString& chinesePattern, const QString& englishPattern)
{
    const QDateTime dateTime = moment.toDateTime();
    if (!dateTime.isValid()) {
        return {};
    }
    // The identifier is read as Latin-1 with its explicit size, so it needs no terminating null.
    const QLocale locale(QString::fromLatin1(language.localeIdentifier().data(), qsizetype(language.localeIdentifier().size())));
    return locale.toString(dateTime.toLocalTime(), language.text(chinesePattern, englishPattern));
}

} // namespace

QString timeOfDayText(ReferenceDate moment, VaskelLanguage language)
{
    return localText(moment, language, QStringLiteral("HH:mm:ss"), QStringLiteral("h:mm:ss AP"));
}

QString vaskelDateTime(ReferenceDate moment, VaskelLanguage language)
{
    return localText(moment, language, QStringLiteral("yyyy/M/d HH:mm"), QStringLiteral("M/d/yyyy, h:mm AP"));
}

QString vaskelDate(ReferenceDate moment, VaskelLanguage language)
{
    return localText(moment, language, QStringLiteral("yyyy年M月d日"), QStringLiteral("MMMM d, yyyy"));
}

} // namespace vaskel
