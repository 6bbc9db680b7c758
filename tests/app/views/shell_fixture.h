// A model over the test fakes in a fresh QA folder, for view tests: the views get the model, the
// test reaches the fakes through `services`, and the window is made once the test has chosen its
// language and window task. The folder starts empty or filled by a screenshot fixture.
#pragma once

#include "model_fakes.h"
#include "test_runners.h"

#include "app/model/vaskel_model.h"
#include "app/screenshot/screenshot_fixture.h"
#include "app/views/print/widget_print_dialogs.h"
#include "app/views/window/vaskel_window.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace vaskel::testing {

// A window task that reads neither the originals again nor the printers: a roll set up by hand stays
// as it was set up, and a manual runner holds only what the test itself starts.
inline WindowTask quietTask()
{
    return {.restorePreviews = [](RefreshLoop::Finished finished) { finished(); },
            .refresh = [](RefreshLoop::Finished finished) { finished(); },
            .wait = std::chrono::hours(1)};
}

class Shell {
public:
    // `fixture`, when given, fills the QA folder before the model starts on it.
    explicit Shell(std::unique_ptr<BackgroundRunner> runner = std::make_unique<InlineRunner>(),
                   const ScreenshotFixture* fixture = nullptr)
        : filled_(fill(folder_, fixture)),
          services_(std::filesystem::path(folder_.path().toStdString()), std::move(runner)),
          fileDialogs(*services_.fileDialogs),
          urlOpener(*services_.urlOpener),
          applicationInformation(*services_.applicationInformation),
          clock(*services_.clock),
          printingSystem(*services_.printingSystem),
          nativePrinting(*services_.nativePrinting),
          printDialogs(*services_.printDialogs),
          model(forViews(services_.bundle, folder()))
    {
    }

    explicit Shell(const ScreenshotFixture& fixture) : Shell(std::make_unique<InlineRunner>(), &fixture) {}

    std::filesystem::path folder() const { return folder_.path().toStdString(); }
    // The settings files the model watches: the user's under home(), the printing system's under
    // cupsConfiguration(); neither folder exists until a test makes it.
    std::filesystem::path home() const { return folder() / "home"; }
    std::filesystem::path cupsConfiguration() const { return folder() / "cups"; }

    // The window over the model, made on first use with `task` (the model's own task by default).
    VaskelWindow& window(std::optional<WindowTask> task = std::nullopt)
    {
        if (!window_) {
            window_ = std::make_unique<VaskelWindow>(model, std::move(task));
        }
        return *window_;
    }

private:
    // The settings files in `folder`, and the window's own end of text editing.
    static ModelServices&& forViews(ModelServices& bundle, const std::filesystem::path& folder)
    {
        bundle.settingsPaths = {.home = folder / "home", .cupsConfiguration = folder / "cups"};
        bundle.endTextEditing = endTextEditing;
        return std::move(bundle);
    }

    static bool fill(const QTemporaryDir& folder, const ScreenshotFixture* fixture)
    {
        if (fixture) {
            fixture->write(folder.path().toStdString());
        }
        return fixture != nullptr;
    }

    QTemporaryDir folder_;
    // Initialised before the services, so that the fixture's files are there when the model starts.
    bool filled_;
    TestServices services_;

public:
    FakeFileDialogs& fileDialogs;
    FakeURLOpener& urlOpener;
    FakeApplicationInformation& applicationInformation;
    FakeClock& clock;
    FakePrintingSystem& printingSystem;
    FakeNativePrinting& nativePrinting;
    FakePrintDialogs& printDialogs;
    VaskelModel model;

private:
    std::unique_ptr<VaskelWindow> window_;
};

} // namespace vaskel::testing
