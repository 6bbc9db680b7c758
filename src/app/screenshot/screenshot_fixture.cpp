#include "screenshot_fixture.h"

#include "kit/color/color_workflow.h"
#include "kit/store/canvas_media.h"
#include "kit/store/print_journal_store.h"
#include "localization/vaskel_language.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace vaskel {

namespace {

void writeNothing(const std::filesystem::path&) {}

// Two observations of one run, the first recorded while the program spoke Chinese (its colour mode
// is stored in Chinese), the second in English with an ICC.
void writeJournal(const std::filesystem::path& workspace)
{
    const PrintJournalStore journal(workspace);
    const auto observation = [](VaskelLanguage language, ColorManagementMode mode, QTime time, std::int64_t sequence) {
        const VaskelLanguage::ScopedOverride speaking(language);
        PrintObservation record;
        record.createdAt = ReferenceDate::fromDateTime(QDateTime(QDate::currentDate(), time));
        record.sequenceNumber = sequence;
        record.media = QString::fromUtf8(CanvasMedia::name);
        record.colorMode = mode.label();
        return record;
    };
    PrintObservation first = observation(VaskelLanguage::simplifiedChinese, ColorManagementMode::driverManaged, QTime(9, 40), 3);
    first.result = PrintObservationResult::purple;
    first.note = QStringLiteral("右上角偏紫，喷嘴检查图案完整");
    first.artwork = QStringLiteral("未指定作品");
    first.preset = QStringLiteral("自定义");
    journal.append(first);
    PrintObservation second = observation(VaskelLanguage::english, ColorManagementMode::appManaged, QTime(10, 15), 4);
    second.result = PrintObservationResult::normal;
    second.note = QStringLiteral("Same artwork after a nozzle check; colour even across the sheet.");
    second.artwork = QStringLiteral("harbour-dusk.tif");
    second.preset = QStringLiteral("HP Canvas · 60 in · 2.5-inch border");
    second.iccSHA256 = QStringLiteral("3c9e1f0a7b2d4e6f8a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f");
    journal.append(second);
}

constexpr std::array fixtures{
    ScreenshotFixture{"empty", "a first start: no layout, no stores, no queues", writeNothing},
    ScreenshotFixture{"journal", "two physical observations, one recorded in Chinese", writeJournal},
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
