/*
 * start() chooses the data folder, applies the theme, makes the folder and takes its lock. It
 * returns nullptr after a message box when the lock file cannot be used or is held elsewhere, and
 * otherwise builds the application through the private constructor. That constructor sets up Qt,
 * moves the dialogs, URL opener and lock into the model's services, builds the model and then the
 * window, and hands the window to the dialogs. The destructor tears these down in reverse order.
 */
#include "app/views/window/vaskel_application.h"

#include "app/views/print/widget_print_dialogs.h"
#include "app/views/widgets/vaskel_theme.h"
#include "app/views/window/desktop_url_opener.h"
#include "app/views/window/widget_file_dialogs.h"
#include "localization/data_folder.h"
#include "localization/vaskel_language.h"
#include "localization/vaskel_qa_workspace.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>

namespace vaskel {

namespace {

// Blocks until the operator closes it.
void showStartMessage(const QString& message)
{
    // NoButton followed by an added OK button makes the button's text follow the program's
    // language rather than Qt's.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("velko print vaskel"), message, QMessageBox::NoButton);
    // The folder's name comes from outside.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(box.addButton(localizedText("好", "OK"), QMessageBox::AcceptRole));
    box.exec();
}

// Nothing when the data folder cannot be made: the model reports that, as its stores fail on it
// too, and the program runs without the lock.
std::optional<std::filesystem::path> madeDataFolder(const std::optional<std::filesystem::path>& qaFolder)
{
    // openDataFolder may throw filesystem_error when the folder cannot be made; that becomes an
    // empty result instead of ending the start.
    try {
        return openDataFolder(qaFolder);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
}

// Why a start holding a lock of `coverage` on `folder` goes on unguarded; nothing when the lock
// guards the folder.
std::optional<QString> unguardedReason(DataFolderLock::Coverage coverage, const std::filesystem::path& folder)
{
    // Each coverage other than guarded maps to its own message that names the folder.
    switch (coverage) {
    case DataFolderLock::Coverage::guarded:
        return std::nullopt;
    case DataFolderLock::Coverage::lockingUnsupported:
        return DataFolderLock::unguardedMessage(folder);
    case DataFolderLock::Coverage::folderUnsearchable:
        return DataFolderLock::unsearchableFolderMessage(folder);
    case DataFolderLock::Coverage::folderUnwritable:
        return DataFolderLock::unwritableFolderMessage(folder);
    case DataFolderLock::Coverage::diskFull:
        return DataFolderLock::fullDiskMessage(folder);
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

} // namespace

std::unique_ptr<VaskelApplication> VaskelApplication::start(QApplication& application,
                                                            std::optional<std::filesystem::path> qaFolder,
                                                            const ToolLocations& tools)
{
    // An explicit qaFolder wins; otherwise the workspace's directory is used, when there is one.
    if (!qaFolder) {
        if (const auto folder = VaskelQAWorkspace::directory()) {
            qaFolder = folder->path();
        }
    }
    // The theme is applied before any start message box can appear.
    VaskelTheme::apply(application);
    std::optional<DataFolderLock> lock;
    // With no folder the lock stays empty and the start goes on without it.
    if (const std::optional<std::filesystem::path> folder = madeDataFolder(qaFolder)) {
        try {
            // A throw means the lock file cannot be used; an empty result means another program
            // holds the lock.
            lock = DataFolderLock::take(*folder);
        } catch (const std::filesystem::filesystem_error&) {
            showStartMessage(DataFolderLock::unusableFileMessage(*folder));
            return nullptr;
        }
        if (!lock) {
            showStartMessage(DataFolderLock::heldElsewhereMessage(*folder));
            return nullptr;
        }
        // An unguarded lock only warns; the start continues holding it.
        if (const std::optional<QString> reason = unguardedReason(lock->coverage(), *folder)) {
            showStartMessage(*reason);
        }
    }
    // The constructor is private, so std::make_unique cannot reach it, which is why the object is
    // made with new here.
    return std::unique_ptr<VaskelApplication>(new VaskelApplication(std::move(lock), std::move(qaFolder), tools));
}

VaskelApplication::VaskelApplication(std::optional<DataFolderLock> lock, std::optional<std::filesystem::path> qaFolder,
                                     const ToolLocations& tools)
    : lock_(std::move(lock))
{
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolve-print-vaskel"));
    // Qt's Chinese texts are installed only when the language is Chinese and the file loads;
    // otherwise Qt keeps its default texts.
    if (VaskelLanguage::current() == VaskelLanguage::simplifiedChinese
        && qtTranslator_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator_);
    }

    ModelServices services = productionModelServices(tools);
    // References are taken before ownership moves into the services, because the window these
    // dialogs need exists only after the model.
    auto dialogs = std::make_unique<WidgetFileDialogs>();
    WidgetFileDialogs& fileDialogs = *dialogs;
    services.fileDialogs = std::move(dialogs);
    services.urlOpener = std::make_unique<DesktopURLOpener>();
    auto printDialogs = std::make_unique<WidgetPrintDialogs>();
    WidgetPrintDialogs& print = *printDialogs;
    services.printDialogs = std::move(printDialogs);
    services.endTextEditing = endTextEditing;
    if (qaFolder) {
        services.qaFolder = std::move(qaFolder);
    }
    // The folder counts as exclusive only when a lock exists and it guards the folder.
    services.dataFolderExclusive = lock_ && lock_->guards();
    // A pointer into lock_; the lock_ member is declared before model_, so it is destroyed after
    // the model.
    services.dataFolderLock = lock_ ? &*lock_ : nullptr;
    model_ = std::make_unique<VaskelModel>(std::move(services));
    window_ = std::make_unique<VaskelWindow>(*model_);
    // Both dialog services are given the window only now, once it has been built.
    fileDialogs.setWindow(window_.get());
    print.setWindow(window_.get());
}

VaskelApplication::~VaskelApplication()
{
    window_.reset();
    model_.reset();
    // Removed while qtTranslator_ still exists; the translator was installed by its address.
    QApplication::removeTranslator(&qtTranslator_);
}

void VaskelApplication::showWindow()
{
    // raise() and activateWindow() bring an already-open window to the front and give it focus.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace vaskel
