// What the roll workspace tests share: a model over a temporary QA folder with a manual runner,
// artworks made from records alone (no image files), their previews, and a count of autosave
// writes.
#pragma once

#include "app/model/vaskel_model.h"
#include "model_fakes.h"
#include "roll_printers.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>

namespace vaskel::testing {

// An artwork printed `widthInches` wide from a file of `pixelWidth` × `pixelHeight` at 300 ppi,
// its trim frame at (x, y).
RollArtwork makeArtwork(const char* title, double widthInches, double x = 0, double y = 0,
                        std::int64_t pixelWidth = 3000, std::int64_t pixelHeight = 2000, std::int64_t quarterTurns = 0);
// Artworks of `widths` appended one after the other to an empty roll `rollWidth` wide, so their
// places are the engine's own; titles "A", "B", "C", ….
RollLayout appendedLayout(const std::vector<double>& widths, double rollWidth = 60);
// A preview that matches `artwork` (its URL and pixel size).
ImageMetadata previewOf(const RollArtwork& artwork);
// Whether `after` keeps what a relink keeps of `before`: identity, printed width, place and turns.
::testing::AssertionResult keepsPlace(const RollArtwork& after, const RollArtwork& before);
// Application-managed colour with the relative colorimetric intent.
ColorWorkflow appManagedWorkflow(bool confirmed);

class RollModelTest : public ::testing::Test {
protected:
    RollModelTest();

    // Builds the model; a test prepares the QA folder first when start-up should find something.
    // Without `exclusive`, the start could not keep other programs off the data folder.
    void start(bool exclusive = true);
    // start(), then A, B and C, 20, 15 and 10 inches wide, side by side on a 60-inch roll, with A
    // selected.
    void startWithThreeArtworks();
    const RollArtwork& artworkAt(std::size_t index) const { return model_->rollLayout().items.at(index); }
    // Replaces the model's layout, selection and previews as a finished import would have left
    // them, without an undo step or a write.
    void place(const RollLayout& layout, std::optional<QUuid> selection = std::nullopt);
    // Autosave writes since the last call.
    int takeWrites();
    // Gives the model `workflow` as the operator reaches it: the mode first, then the confirmation,
    // which a change of mode clears.
    void useWorkflow(const ColorWorkflow& workflow);

    std::filesystem::path autosave() const { return qa_ / "roll-layout.json"; }
    static QByteArray fileBytes(const std::filesystem::path& file);
    // The workspace the model holds, as its files record it.
    RollWorkspaceFile workspace() const;

    QTemporaryDir folder_;
    std::filesystem::path qa_;
    ManualRunner* runner_ = nullptr;
    FakeFileDialogs* dialogs_ = nullptr;
    FakeURLOpener* urlOpener_ = nullptr;
    // The printing fakes: readings, the submission, the dialog and the count of the window's
    // ends of text editing.
    FakeClock* clock_ = nullptr;
    FakePrintingSystem* printingSystem_ = nullptr;
    FakeNativePrinting* nativePrinting_ = nullptr;
    FakePrintDialogs* printDialogs_ = nullptr;
    std::shared_ptr<int> textEditingEnded_;
    std::unique_ptr<VaskelModel> model_;
    int writes_ = 0;
};

} // namespace vaskel::testing
