// Everything outside itself that VaskelModel talks to, handed to its constructor in one bundle so
// that every operation runs headless in tests with fakes. A new service joins as one more member
// here, with its production form filled in by productionModelServices() when QtCore suffices for
// it, or by the views otherwise.
#pragma once

#include "app/model/application_information.h"
#include "app/model/background_runner.h"
#include "app/model/clock.h"
#include "app/model/file_dialogs.h"
#include "app/model/url_opener.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vaskel {

struct ModelServices {
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<URLOpener> urlOpener;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<ApplicationInformation> applicationInformation;
    std::unique_ptr<BackgroundRunner> runner;
    // The QA folder every data file moves to; none for the user's data folder.
    std::optional<std::filesystem::path> qaFolder;

    // Throws std::invalid_argument naming the first service that is missing.
    void requireComplete() const;
};

// The production services that need only QtCore: the system clock, the installed application
// information, the thread pools and the QA folder of this process's command line. The file dialogs
// and the URL opener stay empty for the views to fill in.
ModelServices productionModelServices();

} // namespace vaskel
