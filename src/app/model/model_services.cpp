#include "app/model/model_services.h"

#include "app/model/thread_pool_runner.h"
#include "localization/vaskel_qa_workspace.h"

#include <stdexcept>
#include <string>

namespace vaskel {

void ModelServices::requireComplete() const
{
    const std::pair<const char*, bool> present[] = {
        {"fileDialogs", fileDialogs != nullptr},
        {"urlOpener", urlOpener != nullptr},
        {"clock", clock != nullptr},
        {"applicationInformation", applicationInformation != nullptr},
        {"runner", runner != nullptr},
        {"printingSystem", printingSystem != nullptr},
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
    if (const auto folder = VaskelQAWorkspace::directory()) {
        services.qaFolder = folder->path();
    }
    return services;
}

} // namespace vaskel
