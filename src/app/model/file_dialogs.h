// The open and save dialogs the model asks the operator through. The views provide the program's
// dialogs; tests answer with a fake.
#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace vaskel {

// A kind of file a dialog offers: a name for the operator, in the current language, and the file
// name extensions it stands for, without the dot ("tif", "tiff").
struct FileType {
    QString name;
    QStringList extensions;

    friend bool operator==(const FileType&, const FileType&) = default;
};

// PDF documents: every PDF the program saves.
inline FileType pdfFileType()
{
    return {.name = QStringLiteral("PDF"), .extensions = {QStringLiteral("pdf")}};
}

// Every dialog is modal and runs a nested event loop: timers and background completions run while
// it is open, so an operation checks its guards again after a dialog returns.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One existing file of one of `types` (folders cannot be chosen); nothing when the operator
    // cancels.
    virtual std::optional<QString> openFile(const QString& title, const QList<FileType>& types) = 0;
    // Any number of existing files of `types`; empty when the operator cancels.
    virtual QStringList openFiles(const QString& title, const QList<FileType>& types) = 0;
    // Where to save a file of `type`, proposing `suggestedName`; an existing file is replaced only
    // after the operator confirmed it. Nothing when the operator cancels.
    virtual std::optional<QString> saveFile(const QString& suggestedName, const FileType& type) = 0;
};

// The local path of a file a dialog returned, in the file system's own encoding.
inline std::filesystem::path localPath(const QString& file)
{
    return QFile::encodeName(file).toStdString();
}

} // namespace vaskel
