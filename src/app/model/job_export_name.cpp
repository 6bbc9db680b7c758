/*
 * Turns a job title into a proposed file name by collapsing slashes, dropping the last extension
 * and replacing separators.
 */
#include "app/model/job_export_name.h"

namespace vaskel {

namespace {

QString withTidySlashes(const QString& path)
{
    QString tidy;
    tidy.reserve(path.size());
    for (const QChar character : path) {
        // A slash is kept only when the text so far does not end in one, so "a//b" becomes "a/b".
        if (character != u'/' || !tidy.endsWith(u'/')) {
            tidy += character;
        }
    }
    if (tidy.size() > 1 && tidy.endsWith(u'/')) {
        tidy.chop(1);
    }
    return tidy;
}

} // namespace

QString deletingPathExtension(const QString& path)
{
    const QString tidy = withTidySlashes(path);
    const qsizetype componentStart = tidy.lastIndexOf(u'/') + 1;
    const qsizetype dot = tidy.lastIndexOf(u'.');
    // dot <= componentStart covers no dot at all (-1), a dot in an earlier component
    // ("dir.d/name") and a dot opening the component.
    if (dot <= componentStart || QStringView(tidy).sliced(componentStart) == u"..") {
        return tidy;
    }
    return tidy.first(dot);
}

QString jobExportFileName(const QString& title)
{
    QString name = deletingPathExtension(title) + QStringLiteral("-velko.pdf");
    name.replace(u'/', u'-');
    name.replace(QChar(u'\0'), u'-');
    return name;
}

} // namespace vaskel
