// The named QA workspaces of the screenshot command. A fixture fills an empty folder with what the
// program finds at start-up in its data folder: generated images and a "roll-layout.json" that
// points at them, stores, bindings. To add one, write a function that fills the folder and add a
// row to the table in screenshot_fixture.cpp; `tools/vaskel.sh screenshot NAME zh|en` then uses it.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace vaskel {

struct ScreenshotFixture {
    std::string_view name;
    std::string_view description;
    void (*write)(const std::filesystem::path& workspace);

    static std::span<const ScreenshotFixture> all();
    // The fixture called `name`, or nullptr.
    static const ScreenshotFixture* named(std::string_view name);
};

} // namespace vaskel
