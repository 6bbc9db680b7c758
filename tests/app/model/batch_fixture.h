// What the batch sizing tests share: artworks made from records alone, a generated roll of twelve,
// and a model over a temporary QA folder with a manual runner, from which a sheet state opens.
#pragma once

#include "app/model/batch_sizing_state.h"
#include "app/model/vaskel_model.h"
#include "model_fakes.h"
#include "test_runners.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace vaskel::testing {

// An artwork of `pixelWidth` × `pixelHeight` pixels at 300 ppi, printed `widthInches` wide.
RollArtwork batchArtwork(const char* title, std::int64_t pixelWidth, std::int64_t pixelHeight, double widthInches,
                         std::int64_t quarterTurns = 0);
// A 60-inch roll of `artworks` appended one after the other.
RollLayout appendedRoll(const std::vector<RollArtwork>& artworks, double widthInches = 60);
// Twelve artworks of mixed proportions on a 60-inch roll, packed as they were appended; titles
// "A" to "L".
RollLayout twelveArtworkRoll();

class BatchSizingTest : public ::testing::Test {
protected:
    BatchSizingTest();

    // Gives the model `layout` and opens a sheet state over it.
    BatchSizingState& open(const RollLayout& layout);
    // Calculates a preview and lets the runner finish it.
    void calculate();

    QTemporaryDir folder_;
    ManualRunner* runner_ = nullptr;
    std::unique_ptr<VaskelModel> model_;
    std::unique_ptr<BatchSizingState> state_;
};

} // namespace vaskel::testing
