/*
 * Checks that a ModelServices bundle holds every required service, and builds the production
 * bundle from implementations that need only QtCore, leaving the view-provided services empty.
 */
#include "app/model/model_services.h"

#include "app/model/thread_pool_runner.h"
#include "localization/vaskel_qa_workspace.h"

#include <QDir>
#include <QFile>

#include <stdexcept>
#include <string>

namespace vaskel {

void ModelServices::requireComplete() const
{
    // Kept in a fixed order so the exception names the first missing service; qaFolder,
    // monitorLauncher, settingsPaths and dataFolderLock are optional and are not listed.
    const std::pair<const char*, bool> present[] = {
        {"fileDialogs", fileDialogs != nullptr},
        {"urlOpener", urlOpener != nullptr},
        {"clock", clock != nullptr},
        {"applicationInformation", applicationInformation != nullptr},
        {"runner", runner != nullptr},
        {"printingSystem", printingSystem != nullptr},
        {"nativePrinting", nativePrinting != nullptr},
        {"printDialogs", printDialogs != nullptr},
        {"endTextEditing", static_cast<bool>(endTextEditing)},
        {"temporaryFolder", !temporaryFolder.empty()},
    };
    for (const auto& [name, isPresent] : present) {
        if (!isPresent) {
            throw std::invalid_argument(std::string("The model service \"") + name + "\" is missing.");
        }
    }
}

ModelServices productionModelServices(const ToolLocations& tools)
{
    ModelServices services;
    services.clock = std::make_unique<SystemClock>();
    services.applicationInformation = std::make_unique<InstalledApplicationInformation>();
    services.runner = std::make_unique<ThreadPoolRunner>();
    services.printingSystem = std::make_unique<LocalPrintingSystem>(tools);
    services.nativePrinting = std::make_unique<LocalNativePrinting>(tools);
    // Stored in the file system's own encoding, as localPath() does for dialog results.
    services.temporaryFolder = QFile::encodeName(QDir::tempPath()).toStdString();
    // Without a QA workspace directory, qaFolder stays empty and the user's data folder is used.
    if (const auto folder = VaskelQAWorkspace::directory()) {
        services.qaFolder = folder->path();
    }
    return services;
}

} // namespace vaskel
