/*
 * Builds the running program: it configures the Qt application, gathers the production services
 * into one model and puts the window over that model. The file and print dialog objects move into
 * the services as owned pointers but are also kept as plain references. They can only be given
 * their parent window once the window exists, and the window needs the finished model. Teardown
 * runs the other way: the window, then the model, then the translator.
 */
#include "app/views/vaskel_application.h"

#include "app/views/desktop_url_opener.h"
#include "app/views/vaskel_theme.h"
#include "app/views/widget_file_dialogs.h"
#include "app/views/widget_print_dialogs.h"
#include "localization/vaskel_language.h"

#include <QApplication>
#include <QLibraryInfo>

namespace vaskel {

VaskelApplication::VaskelApplication(QApplication& application, std::optional<std::filesystem::path> qaFolder,
                                     const ToolLocations& tools)
{
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tolve-print-vaskel"));
    VaskelTheme::apply(application);
    // The translator is installed only when the language is Simplified Chinese and the catalogue
    // also loads; a failed load leaves Qt's own texts untranslated.
    if (VaskelLanguage::current() == VaskelLanguage::simplifiedChinese
        && qtTranslator_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator_);
    }

    ModelServices services = productionModelServices(tools);
    auto dialogs = std::make_unique<WidgetFileDialogs>();
    // The reference stays valid after the move below, because only ownership of the heap object
    // passes to the services.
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
    model_ = std::make_unique<VaskelModel>(std::move(services));
    window_ = std::make_unique<VaskelWindow>(*model_);
    // This comes last because the window needs the model, and the model needs these dialogs before
    // the window can exist.
    fileDialogs.setWindow(window_.get());
    print.setWindow(window_.get());
}

VaskelApplication::~VaskelApplication()
{
    window_.reset();
    model_.reset();
    // Removed only after the window and model are gone, so the translator is still installed while
    // they are destroyed.
    QApplication::removeTranslator(&qtTranslator_);
}

void VaskelApplication::showWindow()
{
    window_->show();
    // Raising brings the window to the front; activating it then gives it the keyboard focus.
    window_->raise();
    window_->activateWindow();
}

} // namespace vaskel
