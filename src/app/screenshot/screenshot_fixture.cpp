#include "screenshot_fixture.h"

#include <algorithm>
#include <array>

namespace vaskel {

namespace {

void writeNothing(const std::filesystem::path&) {}

constexpr std::array fixtures{
    ScreenshotFixture{"empty", "a first start: no layout, no stores, no queues", writeNothing},
};

} // namespace

std::span<const ScreenshotFixture> ScreenshotFixture::all()
{
    return fixtures;
}

const ScreenshotFixture* ScreenshotFixture::named(std::string_view name)
{
    const auto found = std::ranges::find(fixtures, name, &ScreenshotFixture::name);
    return found == fixtures.end() ? nullptr : &*found;
}

} // namespace vaskel
