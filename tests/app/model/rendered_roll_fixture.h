// Rolls of small generated PNGs that the model renders for real: what the export, staging and
// print tests share.
#pragma once

#include "roll_model_fixture.h"

#include <QByteArray>

#include <cstdint>
#include <filesystem>

namespace vaskel::testing {

class RenderedRollTest : public RollModelTest {
protected:
    // Makes the folders "art" (the originals) and "out" beside the QA folder.
    RenderedRollTest();

    // A 60-inch roll (or `width`) `length` inches long: a 40 × 30 pixel artwork 10 inches wide at
    // the top left, and a 20 × 20 one 5 inches wide whose trim frame ends the roll.
    RollLayout twoArtworkRoll(double length, double width = 60);
    // A solid PNG of that pixel size written to "art" / `name`, placed `widthInches` wide at (x, y).
    RollArtwork artworkFrom(const char* name, std::uint32_t width, std::uint32_t height, double widthInches, double x,
                            double y);

    // Queues `file` as the next file dialog's answer.
    void answer(const std::filesystem::path& file);
    // Imports an output profile, makes every preview tagged and confirms app-managed colour, so
    // that the gate lets the roll pass.
    void useAppManagedColour();

    std::filesystem::path base_;
};

} // namespace vaskel::testing
