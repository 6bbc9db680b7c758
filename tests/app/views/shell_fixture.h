// A model over the test fakes in a fresh QA folder, for view tests: the views get the model, the
// test reaches the fakes through `services`, and the window is made once the test has chosen its
// language and window task.
#pragma once

#include "model_fakes.h"
#include "test_runners.h"

#include "app/model/vaskel_model.h"
#include "app/views/vaskel_window.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace vaskel::testing {

class Shell {
public:
    explicit Shell(std::unique_ptr<BackgroundRunner> runner = std::make_unique<InlineRunner>())
        : services_(std::filesystem::path(folder_.path().toStdString()), std::move(runner)),
          fileDialogs(*services_.fileDialogs),
          applicationInformation(*services_.applicationInformation),
          clock(*services_.clock),
          printingSystem(*services_.printingSystem),
          model(std::move(services_.bundle))
    {
    }

    // The window over the model, made on first use with `task` (the model's own task by default).
    VaskelWindow& window(std::optional<WindowTask> task = std::nullopt)
    {
        if (!window_) {
            window_ = std::make_unique<VaskelWindow>(model, std::move(task));
        }
        return *window_;
    }

private:
    QTemporaryDir folder_;
    TestServices services_;

public:
    FakeFileDialogs& fileDialogs;
    FakeApplicationInformation& applicationInformation;
    FakeClock& clock;
    FakePrintingSystem& printingSystem;
    VaskelModel model;

private:
    std::unique_ptr<VaskelWindow> window_;
};

} // namespace vaskel::testing
