// Everything outside itself that VaskelModel talks to, handed to its constructor in one bundle so
// that every operation runs headless in tests with fakes. A new service joins as one more member
// here, with its production form filled in by productionModelServices() when QtCore suffices for
// it, or by the views otherwise.
#pragma once

#include "app/model/application_information.h"
#include "app/model/background_runner.h"
#include "app/model/clock.h"
#include "app/model/file_dialogs.h"
#include "app/model/monitor_launcher.h"
#include "app/model/native_printing.h"
#include "app/model/print_dialogs.h"
#include "app/model/printing_system.h"
#include "app/model/settings_path_provider.h"
#include "app/model/url_opener.h"
#include "localization/data_folder_lock.h"
#include "printcore/tool_locations.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vaskel {

struct ModelServices {
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<URLOpener> urlOpener;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<ApplicationInformation> applicationInformation;
    std::unique_ptr<BackgroundRunner> runner;
    std::unique_ptr<PrintingSystem> printingSystem;
    // Printing: the submission, the print dialog, and the window's hook that ends the text
    // editing in progress (a field being edited commits its value, synchronously).
    std::unique_ptr<NativePrinting> nativePrinting;
    std::unique_ptr<PrintDialogs> printDialogs;
    std::function<void()> endTextEditing;
    // Where a print's temporary folder is made: the system's temporary folder unless a test
    // names another.
    std::filesystem::path temporaryFolder;
    // Installed places unless a test names others.
    MonitorLauncher monitorLauncher;
    // The user's and the system's settings files unless a test names others.
    SettingsPathProvider settingsPaths = SettingsPathProvider::system();
    // The QA folder every data file moves to; none for the user's data folder.
    std::optional<std::filesystem::path> qaFolder;
    // Whether no other program can use the data folder while the model lives (the start holds the
    // folder's lock): only then are files of the model's own name patterns that no store names
    // taken for what an interrupted run left.
    bool dataFolderExclusive = true;
    // The lock the start holds on the data folder, which outlives the model; none in tests and
    // without a lock. The model records in it that the program is only finishing sending a print
    // when its background work is stopped while one is being sent.
    DataFolderLock* dataFolderLock = nullptr;

    // Throws std::invalid_argument naming the first service that is missing.
    void requireComplete() const;
};

// The production services that need only QtCore: the system clock, the installed application
// information, the thread pools, this machine's printing system and print submission at the
// scheduler address of `tools` (the program always uses the default; the screenshot tool may name
// a private scheduler), the maker's monitor where its installers put it, the user's settings
// files, the system's temporary folder and the QA folder of this process's command line. The file
// dialogs, the URL opener, the print dialog and the end of text editing stay empty for the views
// to fill in.
ModelServices productionModelServices(const ToolLocations& tools = {});

} // namespace vaskel
