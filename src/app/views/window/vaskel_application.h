// Start-up of the program, shared by the program itself and the screenshot tool: the application
// settings, the one model with its production services, and the window over it.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/window/vaskel_window.h"
#include "localization/data_folder_lock.h"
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
    // Starts the program on `application` over its data folder: `qaFolder` when given, else the
    // one the command line names, else the user's. After the dark theme, the folder's lock
    // (DataFolderLock) comes first and is held for as long as the program lives. When another
    // running program holds it, or the lock file is in the way or cannot be opened, a message box
    // names the folder or the file until the operator closes it and nothing is returned: nothing in
    // the folder was read, written or created. A program that holds it only to finish sending a
    // print after its window closed is named as such (DataFolderLock::heldElsewhereMessage). When
    // the lock guards nothing (a file system that cannot lock; a folder this user may not search;
    // a folder that cannot be written, or whose disk is full, where the lock file is missing) a
    // message box says why, naming the folder, before the program starts unguarded and each store
    // that cannot use the folder reports it; a folder that cannot be made leaves it unguarded too,
    // and the model reports that. When the program starts, `application` is set up (it quits when
    // its last window closes; Qt's own Chinese texts when the message language is Chinese), and
    // the model and the window are made; the model is given the lock.
    // The printing system is reached at the scheduler address of `tools`: the program always uses
    // the default, the screenshot tool may name a private scheduler.
    static std::unique_ptr<VaskelApplication> start(QApplication& application,
                                                    std::optional<std::filesystem::path> qaFolder = std::nullopt,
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
    VaskelApplication(std::optional<DataFolderLock> lock, std::optional<std::filesystem::path> qaFolder,
                      const ToolLocations& tools);

    // Nothing when the data folder could not be made. Outlives the model, which records in it a
    // print still being sent when the window closes.
    std::optional<DataFolderLock> lock_;
    QTranslator qtTranslator_;
    std::unique_ptr<VaskelModel> model_;
    std::unique_ptr<VaskelWindow> window_;
};

} // namespace vaskel
