// The program's open and save dialogs: Qt's file dialog over the main window, in the window's theme
// and, as its child, in the window's locale.
#pragma once

#include "app/model/file_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace vaskel {

class WidgetFileDialogs final : public FileDialogs {
public:
    // The dialogs open over `window` once it is set; the model is made before its window.
    void setWindow(QWidget* window) { window_ = window; }

    std::optional<QString> openFile(const QString& title, const QList<FileType>& types) override;
    QStringList openFiles(const QString& title, const QList<FileType>& types) override;
    std::optional<QString> saveFile(const QString& suggestedName, const FileType& type) override;

private:
    QPointer<QWidget> window_;
};

// The name filters of `types` as Qt's file dialog takes them: "TIFF (*.tif *.tiff)".
QStringList nameFilters(const QList<FileType>& types);

} // namespace vaskel
