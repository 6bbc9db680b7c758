/*
 * Formats the local time of day of a reference date in the language's locale, with a 12-hour clock
 * and AM/PM for English and a 24-hour clock otherwise. An invalid date gives an empty string.
 */
#include "app/views/time_of_day.h"

#include <QDateTime>
#include <QLocale>

namespace vaskel {

QString timeOfDayText(ReferenceDate moment, VaskelLanguage language)
{
    const QDateTime dateTime = moment.toDateTime();
    if (!dateTime.isValid()) {
        return {};
    }
    const bool english = language == VaskelLanguage::english;
    const QLocale locale(QString::fromLatin1(language.localeIdentifier().data(), qsizetype(language.localeIdentifier().size())));
    return locale.toString(dateTime.toLocalTime().time(), english ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss"));
}

} // namespace vaskel
