// What the batch sizing tests share: a generated roll of twelve artworks and a roll model from
// which a sheet state opens.
#pragma once

#include "app/model/batch_sizing_state.h"
#include "roll_model_fixture.h"

#include <memory>
#include <vector>

namespace vaskel::testing {

// A 60-inch roll of `artworks` appended one after the other.
RollLayout appendedRoll(const std::vector<RollArtwork>& artworks);
// Twelve artworks of mixed proportions on a 60-inch roll, packed as they were appended; titles
// "A" to "L".
RollLayout twelveArtworkRoll();

class BatchSizingTest : public RollModelTest {
protected:
    BatchSizingTest() { start(); }

    // Gives the model `layout` with its first artwork selected, then opens a sheet state over it.
    BatchSizingState& open(const RollLayout& layout);
    // Calculates a preview and lets the runner finish it.
    void calculate();

    std::unique_ptr<BatchSizingState> state_;
};

} // namespace vaskel::testing
