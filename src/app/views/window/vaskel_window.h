// The program's one window: "velko print vaskel", 1440 × 940 to start with and at least
// 1120 × 740 of content, the File menu, the ContentView, and the window's background task that
// restores the artwork previews and then refreshes the printer state every 30 seconds while the
// window is open. Qt's own widgets in it (dialogs, date texts) follow the message language; the
// numbers of the views keep the user's locale.
#pragma once

#include "app/model/vaskel_model.h"
#include "app/views/window/refresh_loop.h"

#include <QMainWindow>

#include <chrono>
#include <memory>
#include <optional>

namespace vaskel {

class BatchSizingPresenter;
class ContentView;
class FileCommands;

// What the window's background task runs.
struct WindowTask {
    RefreshLoop::Step restorePreviews;
    RefreshLoop::Step refresh;
    std::chrono::milliseconds wait = RefreshLoop::defaultWait;

    // The model's preview restoration (once) and refresh, 30 seconds apart.
    static WindowTask of(VaskelModel& model);
};

class VaskelWindow : public QMainWindow {
public:
    static constexpr QSize defaultSize{1440, 940};
    static constexpr QSize minimumContentSize{1120, 740};

    // The window's task is WindowTask::of(model) unless `task` replaces it.
    explicit VaskelWindow(VaskelModel& model, std::optional<WindowTask> task = std::nullopt, QWidget* parent = nullptr);
    ~VaskelWindow() override;

    ContentView& content() const { return *content_; }
    FileCommands& commands() const { return *commands_; }
    RefreshLoop& refreshLoop() const { return *refreshLoop_; }
    // The batch sizing sheet over this window, while the model presents it.
    BatchSizingPresenter& batchSizing() const { return *batchSizing_; }

    // "zh-Hans" for Chinese, "en_US" for English: the locale of the window's own Qt widgets.
    static QLocale windowLocale();

protected:
    // The background task starts when the window is first shown.
    void showEvent(QShowEvent* event) override;
    // Ends the background task, asks the model's background work to stop and closes the error
    // alert.
    void closeEvent(QCloseEvent* event) override;

private:
    VaskelModel& model_;
    FileCommands* commands_;
    ContentView* content_;
    RefreshLoop* refreshLoop_;
    std::unique_ptr<BatchSizingPresenter> batchSizing_;
};

} // namespace vaskel
