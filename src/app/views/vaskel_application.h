// Start-up of the program, shared by the program itself and the screenshot tool: the application
// settings, the one model with its production services, and the window over it.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/vaskel_window.h"
#include "printcore/tool_locations.h"

#include <QTranslator>

#include <filesystem>
#include <memory>
#include <optional>

class QApplication;

namespace vaskel {

class WidgetFileDialogs;

class VaskelApplication {
public:
    // Sets up `application` (it quits when its last window closes; the dark theme; Qt's own
    // Chinese texts when the message language is Chinese), then makes the model, whose data folder
    // is `qaFolder` when given and otherwise the one the command line names, and the window. The
    // printing system is reached at the scheduler address of `tools`: the program always uses the
    // default, the screenshot tool may name a private scheduler.
    explicit VaskelApplication(QApplication& application, std::optional<std::filesystem::path> qaFolder = std::nullopt,
                               const ToolLocations& tools = {});
    // Closes the window before the model goes: the model waits for its background work.
    ~VaskelApplication();

    VaskelApplication(const VaskelApplication&) = delete;
    VaskelApplication& operator=(const VaskelApplication&) = delete;

    VaskelModel& model() { return *model_; }
    VaskelWindow& window() { return *window_; }

    // Shows the window in front, active.
    void showWindow();

private:
    QTranslator qtTranslator_;
    std::unique_ptr<VaskelModel> model_;
    std::unique_ptr<VaskelWindow> window_;
};

} // namespace vaskel
