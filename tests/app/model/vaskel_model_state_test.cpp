/*
 * These tests check the model's published state through a signal spy on its changed signal. They
 * cover four things: every assignment emits its facet even when the value is unchanged; changing
 * the tab, raising busy from zero and opening the batch sheet each close a pending keyboard nudge
 * series into an undo step; roll labels follow the default locale; and cached print readiness
 * depends on how old the telemetry is and which queue is selected. The fixture builds a model on a
 * temporary folder with an inline runner, and emitted() drains the spy so each check sees only its
 * own signals.
 */
#include "app/model/vaskel_model.h"

#include "localization/vaskel_language.h"
#include "model_fakes.h"
#include "qstring_printer.h"
#include "roll_model_fixture.h"
#include "roll_printers.h"
#include "scoped_default_locale.h"
#include "test_runners.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace vaskel {
namespace {

using Facet = VaskelModel::Facet;
using testing::InlineRunner;
using testing::TestServices;

// Members initialize in declaration order. folder_ must come before model_, whose services take
// its path, and spy_ must come after model_, whose address it watches.
class VaskelModelStateTest : public ::testing::Test {
protected:
    // The facets of the change signals emitted since the last call.
    std::vector<VaskelModel::Facets> emitted()
    {
        // Each recorded emission holds the facets as its first argument. Clearing the spy
        // afterwards makes the next call see only later emissions.
        std::vector<VaskelModel::Facets> facets;
        for (const QList<QVariant>& arguments : spy_) {
            facets.push_back(arguments.at(0).value<VaskelModel::Facets>());
        }
        spy_.clear();
        return facets;
    }

    // Opens a keyboard nudge series on a roll of one selected artwork, one step to the right and
    // `back` again (a series that has moved nothing); returns the layout the series began with.
    RollLayout openNudgeSeries(bool back = false)
    {
        // A layout with one artwork. Its id is then selected so that the nudge has something to
        // move.
        const RollLayout start = testing::appendedLayout({20});
        VaskelModelTestAccess::setRollLayout(model_, start);
        VaskelModelTestAccess::setSelectedArtworkID(model_, start.items[0].id);
        model_.nudgeSelectedArtwork(RollNudgeDirection::right, false);
        if (back) {
            model_.nudgeSelectedArtwork(RollNudgeDirection::left, false);
        }
        // The series keeps the layout from before the first step. When `back` has returned the
        // artwork to its place, the series still stays open.
        EXPECT_EQ(model_.rollKeyboardInitialLayout(), start);
        return start;
    }

    // Owns the folder that the model's services are rooted in for the test's lifetime.
    QTemporaryDir folder_;
    VaskelModel model_{TestServices(folder_.path().toStdString(), std::make_unique<InlineRunner>()).bundle};
    QSignalSpy spy_{&model_, &VaskelModel::changed};
};

// Each member is assigned its own current value twice. Two signals are expected, so no setter
// suppresses an equal assignment.
TEST_F(VaskelModelStateTest, EveryPublishedAssignmentSignalsItsFacetOnceEvenForAnEqualValue)
{
    // One published member, how to assign it, and the single facet its change must report.
    struct Assignment {
        const char* member;
        std::function<void(VaskelModel&)> assign;
        Facet facet;
    };
    const Assignment assignments[] = {
        {"printers", [](VaskelModel& m) { VaskelModelTestAccess::setPrinters(m, m.printers()); }, Facet::printers},
        {"selectedPrinterName",
         [](VaskelModel& m) { VaskelModelTestAccess::setSelectedPrinterName(m, m.selectedPrinterName()); }, Facet::printers},
        {"paperGeometry", [](VaskelModel& m) { VaskelModelTestAccess::setPaperGeometry(m, m.paperGeometry()); }, Facet::printers},
        {"refreshing", [](VaskelModel& m) { VaskelModelTestAccess::setRefreshing(m, m.refreshing()); }, Facet::printers},
        {"lastRefreshError", [](VaskelModel& m) { VaskelModelTestAccess::setLastRefreshError(m, m.lastRefreshError()); }, Facet::printers},
        {"telemetry", [](VaskelModel& m) { VaskelModelTestAccess::setTelemetry(m, m.telemetry()); }, Facet::telemetry},
        {"telemetryError", [](VaskelModel& m) { VaskelModelTestAccess::setTelemetryError(m, m.telemetryError()); }, Facet::telemetry},
        {"image", [](VaskelModel& m) { VaskelModelTestAccess::setImage(m, m.image()); }, Facet::roll},
        {"rollLayout", [](VaskelModel& m) { VaskelModelTestAccess::setRollLayout(m, m.rollLayout()); }, Facet::roll},
        {"artworkPreviews", [](VaskelModel& m) { VaskelModelTestAccess::setArtworkPreviews(m, m.artworkPreviews()); }, Facet::roll},
        {"selectedArtworkID", [](VaskelModel& m) { VaskelModelTestAccess::setSelectedArtworkID(m, m.selectedArtworkID()); }, Facet::roll},
        {"sizingDescriptions",
         [](VaskelModel& m) { VaskelModelTestAccess::setSizingDescriptions(m, m.sizingDescriptions()); }, Facet::roll},
        {"arrangementGap", [](VaskelModel& m) { VaskelModelTestAccess::setArrangementGap(m, m.arrangementGap()); }, Facet::roll},
        {"rollSaveMessage", [](VaskelModel& m) { VaskelModelTestAccess::setRollSaveMessage(m, m.rollSaveMessage()); }, Facet::roll},
        {"rollLoadWarnings", [](VaskelModel& m) { VaskelModelTestAccess::setRollLoadWarnings(m, m.rollLoadWarnings()); }, Facet::roll},
        {"arrangingGesture", [](VaskelModel& m) { VaskelModelTestAccess::setArrangingGesture(m, m.arrangingGesture()); }, Facet::roll},
        {"rollGestureFrameLength",
         [](VaskelModel& m) { VaskelModelTestAccess::setRollGestureFrameLength(m, m.rollGestureFrameLength()); }, Facet::roll},
        {"rollZoom", [](VaskelModel& m) { m.setRollZoom(m.rollZoom()); }, Facet::rollView},
        {"rollSnapToQuarter", [](VaskelModel& m) { m.setRollSnapToQuarter(m.rollSnapToQuarter()); }, Facet::rollView},
        {"rollKeyboardFocusRequest", [](VaskelModel& m) { m.setRollKeyboardFocusRequest(m.rollKeyboardFocusRequest()); }, Facet::rollView},
        {"settings", [](VaskelModel& m) { m.setSettings(m.settings()); }, Facet::output},
        {"colorWorkflow", [](VaskelModel& m) { m.setColorWorkflow(m.colorWorkflow()); }, Facet::output},
        {"icc", [](VaskelModel& m) { VaskelModelTestAccess::setIcc(m, m.icc()); }, Facet::output},
        {"iccAsset", [](VaskelModel& m) { VaskelModelTestAccess::setIccAsset(m, m.iccAsset()); }, Facet::output},
        {"mediaName", [](VaskelModel& m) { m.setMediaName(m.mediaName()); }, Facet::output},
        {"qualityChoice", [](VaskelModel& m) { m.setQualityChoice(m.qualityChoice()); }, Facet::output},
        {"presets", [](VaskelModel& m) { VaskelModelTestAccess::setPresets(m, m.presets()); }, Facet::presets},
        {"selectedPresetID", [](VaskelModel& m) { VaskelModelTestAccess::setSelectedPresetID(m, m.selectedPresetID()); }, Facet::presets},
        {"presetName", [](VaskelModel& m) { m.setPresetName(m.presetName()); }, Facet::presets},
        {"canvasDefaultName",
         [](VaskelModel& m) { VaskelModelTestAccess::setCanvasDefaultName(m, m.canvasDefaultName()); }, Facet::presets},
        {"presetsAvailable", [](VaskelModel& m) { VaskelModelTestAccess::setPresetsAvailable(m, m.presetsAvailable()); }, Facet::presets},
        {"jobs", [](VaskelModel& m) { VaskelModelTestAccess::setJobs(m, m.jobs()); }, Facet::jobs},
        {"queueAvailable", [](VaskelModel& m) { VaskelModelTestAccess::setQueueAvailable(m, m.queueAvailable()); }, Facet::jobs},
        {"nativePrintRequestPending",
         [](VaskelModel& m) { VaskelModelTestAccess::setNativePrintRequestPending(m, m.nativePrintRequestPending()); }, Facet::status},
        {"observations", [](VaskelModel& m) { VaskelModelTestAccess::setObservations(m, m.observations()); }, Facet::journal},
        {"observationResult", [](VaskelModel& m) { m.setObservationResult(m.observationResult()); }, Facet::journal},
        {"observationSequence", [](VaskelModel& m) { m.setObservationSequence(m.observationSequence()); }, Facet::journal},
        {"observationNote", [](VaskelModel& m) { m.setObservationNote(m.observationNote()); }, Facet::journal},
        {"batchSizingPresented", [](VaskelModel& m) { m.setBatchSizingPresented(m.batchSizingPresented()); }, Facet::status},
        {"message", [](VaskelModel& m) { VaskelModelTestAccess::setMessage(m, m.message()); }, Facet::status},
        {"errorMessage", [](VaskelModel& m) { VaskelModelTestAccess::setErrorMessage(m, QStringLiteral("Refused")); }, Facet::status},
        {"tab", [](VaskelModel& m) { m.setTab(m.tab()); }, Facet::status},
        {"protectionMessage",
         [](VaskelModel& m) { VaskelModelTestAccess::setProtectionMessage(m, m.protectionMessage()); }, Facet::protection},
        {"protectionChanges",
         [](VaskelModel& m) { VaskelModelTestAccess::setProtectionChanges(m, m.protectionChanges()); }, Facet::protection},
    };
    // Facets are drained after every member, so one member's signals never count against the next.
    for (const auto& [member, assign, facet] : assignments) {
        assign(model_);
        assign(model_);
        // Two entries, each just this facet. An assignment emits neither a merged facet set nor an
        // extra signal.
        EXPECT_EQ(emitted(), (std::vector<VaskelModel::Facets>{facet, facet})) << member;
    }
    // busy has no setter: its owners raise and drop it.
    model_.holdBusy().release();
    // Raising and dropping busy emits status twice: once as the flag rises and once as it falls.
    EXPECT_EQ(emitted(), (std::vector<VaskelModel::Facets>{Facet::status, Facet::status}));
}

TEST_F(VaskelModelStateTest, ChangingTheTabEndsTheNudgeSeriesBeforeTheTabIsStored)
{
    // Passing 0 to setTab leaves the series open, so only the switch to tab 2 below ends it.
    const RollLayout start = openNudgeSeries();
    model_.setTab(0);
    EXPECT_EQ(model_.rollKeyboardInitialLayout(), start);

    // The series becomes its undo step while the old tab is still shown.
    std::vector<std::pair<int, std::size_t>> seen;
    // Records the tab and the undo depth at every change signal that follows.
    QObject::connect(&model_, &VaskelModel::changed, [&] { seen.emplace_back(model_.tab(), model_.rollUndo().size()); });
    model_.setTab(2);
    ASSERT_FALSE(seen.empty());
    // At the first signal the tab is still 0 while the undo step already exists, so the commit is
    // emitted before the tab is stored.
    EXPECT_EQ(seen.front(), (std::pair<int, std::size_t>(0, 1)));
    // By the last signal the tab is 2 and the undo depth is still 1, so the switch itself adds no
    // step.
    EXPECT_EQ(seen.back(), (std::pair<int, std::size_t>(2, 1)));
    EXPECT_EQ(model_.rollKeyboardInitialLayout(), std::nullopt);
    EXPECT_EQ(model_.tab(), 2);
}

TEST_F(VaskelModelStateTest, OverlappingBusyOwnersKeepTheFlagUntilTheLastLetsGo)
{
    // A series that has moved nothing: committing it records nothing and signals nothing.
    openNudgeSeries(true);
    // Drains the nudge signals so that the counts below start from the holds.
    emitted();
    // Held in optionals so each hold can be dropped at a chosen moment with reset().
    std::optional<BusyHold> first(model_.holdBusy());
    EXPECT_TRUE(model_.busy());
    // The first hold closed the series. Since it had moved nothing, no undo step was recorded.
    EXPECT_EQ(model_.rollKeyboardInitialLayout(), std::nullopt);
    EXPECT_TRUE(model_.rollUndo().empty());

    // A second owner arrives while the first still holds the flag: the flag does not rise again.
    std::optional<BusyHold> second(model_.holdBusy());
    // The one signal comes from the first hold raising the flag. The no-op commit and the second
    // hold add none.
    EXPECT_EQ(emitted().size(), 1U);

    // Dropping one of two holds leaves busy raised and emits nothing.
    first.reset();
    EXPECT_TRUE(model_.busy());
    EXPECT_TRUE(emitted().empty());
    // Moving a hold transfers its share. Resetting the moved-from optional must not lower the
    // count.
    BusyHold moved = std::move(*second);
    second.reset();
    EXPECT_TRUE(model_.busy());
    // The last share goes, the flag falls and status is emitted once.
    moved.release();
    EXPECT_FALSE(model_.busy());
    EXPECT_EQ(emitted(), (std::vector<VaskelModel::Facets>{Facet::status}));

    // The count rose from zero again: the pending series is committed first.
    openNudgeSeries();
    // Busy rises from zero again. This time the series moved the artwork, so its commit leaves
    // exactly one undo step.
    const BusyHold third = model_.holdBusy();
    EXPECT_EQ(model_.rollKeyboardInitialLayout(), std::nullopt);
    EXPECT_EQ(model_.rollUndo().size(), 1U);
}

TEST_F(VaskelModelStateTest, OpeningTheBatchSheetCommitsTheNudgeSeriesAndClosingItDoesNot)
{
    const RollLayout start = openNudgeSeries();
    // Assigning false leaves the series open. Only presenting the sheet (true) commits it.
    model_.setBatchSizingPresented(false);
    EXPECT_EQ(model_.rollKeyboardInitialLayout(), start);
    model_.setBatchSizingPresented(true);
    EXPECT_EQ(model_.rollKeyboardInitialLayout(), std::nullopt);
    EXPECT_TRUE(model_.batchSizingPresented());
}

TEST_F(VaskelModelStateTest, RollLabelsUseTheUsersLocaleWithoutGrouping)
{
    // Builds a one-artwork layout whose roll length is `lengthInches`.
    const auto artworkEndingAt = [](double lengthInches) {
        // A 10 × 10 inch artwork whose trim frame ends `lengthInches` down the roll.
        return RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath("/art/a.jpg"), std::nullopt, 3000, 3000, 10, 10, 10,
                                 0, lengthInches - 15, 0);
    };
    // Locale, roll width, optional roll end, and the width and length labels expected.
    struct Label {
        const char* locale;
        double widthInches;
        std::optional<double> lengthInches;
        const char* width;
        const char* length;
    };
    for (const auto& [locale, widthInches, lengthInches, width, length] : {
             // With no artwork the length label is "0". "1200" checks that there is no grouping
             // separator in either locale. 123.45678 becomes "123,457": three decimals with the
             // German comma. 708.6614… becomes "708.661".
             Label{"en_US", 60, std::nullopt, "60", "0"},
             Label{"de_DE", 42.5, 42.5, "42,5", "42,5"},
             Label{"en_US", 1200, 1200, "1200", "1200"},
             Label{"de_DE", 1200, 123.45678, "1200", "123,457"},
             Label{"zh_CN", 36.125, 708.6614173228347, "36.125", "708.661"},
         }) {
        // The locale is set through a scope object that lives for this iteration only.
        const ScopedDefaultLocale scope(locale);
        // A fresh layout each time, so no artwork carries over from the previous case.
        RollLayout layout;
        layout.widthInches = widthInches;
        if (lengthInches) {
            layout.items.push_back(artworkEndingAt(*lengthInches));
        }
        VaskelModelTestAccess::setRollLayout(model_, layout);
        EXPECT_EQ(model_.rollWidthLabel(), width) << locale << " " << widthInches;
        EXPECT_EQ(model_.rollLengthLabel(), length) << locale << " " << widthInches;
    }
}

TEST_F(VaskelModelStateTest, ArtworkPixelsFallBackToTheFullSizeImage)
{
    using Pixels = std::pair<std::int64_t, std::int64_t>;
    // With no image set, the model reports 18000 × 12000 pixels.
    EXPECT_EQ(model_.artworkPixels(), Pixels(18000, 12000));
    VaskelModelTestAccess::setImage(model_, ImageMetadata{*FileURL::fromPath("/art/a.jpg"), 4000, 3000, {}, {}, 4000.0 / 300, 10, {}, {}});
    // Once an image is set, its own 4000 × 3000 pixels are reported instead.
    EXPECT_EQ(model_.artworkPixels(), Pixels(4000, 3000));
}

TEST(VaskelModelReadiness, CachedReadinessNeedsARecentReadingOfTheSelectedQueue)
{
    const QTemporaryDir folder;
    TestServices services(folder.path().toStdString(), std::make_unique<InlineRunner>());
    // The clock reference is taken before the services' bundle moves into the model, so the test
    // can read the time the model sees.
    testing::FakeClock& clock = *services.clock;
    VaskelModel model(std::move(services.bundle));
    // Without telemetry there is nothing to cache.
    EXPECT_EQ(model.cachedNativePrintReadiness(), std::nullopt);

    PrinterTelemetrySnapshot idle;
    idle.queueName = QStringLiteral("iPF9400");
    idle.queueState = 3;
    idle.isAcceptingJobs = true;
    struct Case { const char* queue; double age; bool cached; };
    // Ages are seconds between the sample and the clock's now. Within 45 either way the reading is
    // cached; 45.5, −46 and NaN are not. A queue name with a trailing space, or an empty one,
    // fails to match the snapshot's exact name.
    const Case cases[] = {
        {"iPF9400", 0, true}, {"iPF9400", 45, true}, {"iPF9400", -45, true}, {"iPF9400", 45.5, false},
        {"iPF9400", -46, false}, {"iPF9400", NAN, false}, {"iPF9400 ", 0, false}, {"", 0, false},
    };
    for (const Case& theCase : cases) {
        VaskelModelTestAccess::setSelectedPrinterName(model, QString::fromLatin1(theCase.queue));
        // A positive age places the sample in the past and a negative one in the future. For
        // example, age −45 sets sampledAt 45 seconds after now.
        idle.sampledAt = ReferenceDate(clock.now().secondsSinceReferenceDate() - theCase.age);
        VaskelModelTestAccess::setTelemetry(model, idle);
        const auto readiness = model.cachedNativePrintReadiness();
        EXPECT_EQ(readiness.has_value(), theCase.cached) << theCase.queue << " " << theCase.age;
        if (readiness) {
            // A cached answer must equal the policy's own evaluation of the same snapshot and
            // queue. An idle queue that accepts jobs is allowed.
            EXPECT_EQ(*readiness, NativePrintReadinessPolicy::evaluate(idle, QString::fromLatin1(theCase.queue)));
            EXPECT_TRUE(readiness->isAllowed());
        }
    }
}

} // namespace
} // namespace vaskel
