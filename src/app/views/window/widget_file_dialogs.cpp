/*
 * Opens the program's file dialogs as modal QFileDialogs whose parent is the window given to
 * setWindow. The two open calls share chosenFiles and differ only in file mode. saveFile builds
 * its own dialog so it can add a default suffix and a suggested name. A cancelled dialog gives
 * nothing, or an empty list, to the caller.
 */
#include "app/views/window/widget_file_dialogs.h"

#include <QFileDialog>

namespace vaskel {

namespace {

// exec() blocks until the user closes the dialog. A rejected dialog yields an empty list, which
// openFile turns into nothing. A window_ that was never set, or whose widget is gone, is null and
// leaves the dialog without a parent.
QStringList chosenFiles(QWidget* window, const QString& title, const QList<FileType>& types, QFileDialog::FileMode mode)
{
    QFileDialog dialog(window, title);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters(types));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QStringList nameFilters(const QList<FileType>& types)
{
    QStringList filters;
    for (const FileType& type : types) {
        QStringList patterns;
        for (const QString& extension : type.extensions) {
            patterns << QStringLiteral("*.") + extension;
        }
        filters << type.name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

std::optional<QString> WidgetFileDialogs::openFile(const QString& title, const QList<FileType>& types)
{
    const QStringList files = chosenFiles(window_, title, types, QFileDialog::ExistingFile);
    return files.isEmpty() ? std::nullopt : std::optional(files.first());
}

QStringList WidgetFileDialogs::openFiles(const QString& title, const QList<FileType>& types)
{
    return chosenFiles(window_, title, types, QFileDialog::ExistingFiles);
}

std::optional<QString> WidgetFileDialogs::saveFile(const QString& suggestedName, const FileType& type)
{
    QFileDialog dialog(window_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters({type}));
    // The first extension becomes the suffix Qt appends when the typed name has none. A type
    // without extensions sets no suffix.
    if (!type.extensions.isEmpty()) {
        dialog.setDefaultSuffix(type.extensions.first());
    }
    dialog.selectFile(suggestedName);
    // Qt's dialog asks before it replaces an existing file.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

} // namespace vaskel
