/*
 * Builds the rolls shared by the batch sizing tests and opens a sheet state over the fixture's
 * model. open hands the layout to the model first, because the state is then constructed from that
 * model; calculate lets the fixture's runner finish the preview, so its result is applied before
 * the test checks it.
 */
#include "batch_fixture.h"

namespace vaskel::testing {

RollLayout appendedRoll(const std::vector<RollArtwork>& artworks)
{
    RollLayout roll;
    for (const RollArtwork& artwork : artworks) {
        roll.append(artwork, 0);
    }
    return roll;
}

RollLayout twelveArtworkRoll()
{
    struct Artwork { const char* title; std::int64_t pixelWidth, pixelHeight; double widthInches; };
    std::vector<RollArtwork> artworks;
    for (const auto& [title, pixelWidth, pixelHeight, widthInches] : {
             Artwork{"A", 3000, 2000, 24}, {"B", 2000, 3000, 16}, {"C", 4500, 3000, 30}, {"D", 1800, 2400, 12},
             {"E", 3600, 1200, 36}, {"F", 2400, 2400, 20}, {"G", 3000, 2000, 12}, {"H", 2000, 3000, 20},
             {"I", 2400, 1800, 16}, {"J", 1200, 3600, 10}, {"K", 3000, 2000, 18}, {"L", 2400, 2400, 14},
         }) {
        artworks.push_back(makeArtwork(title, widthInches, 0, 0, pixelWidth, pixelHeight));
    }
    return appendedRoll(artworks);
}

BatchSizingState& BatchSizingTest::open(const RollLayout& layout)
{
    // An empty layout selects nothing instead of reading items[0].
    place(layout, layout.items.empty() ? std::nullopt : std::optional(layout.items[0].id));
    state_ = std::make_unique<BatchSizingState>(*model_);
    return *state_;
}

void BatchSizingTest::calculate()
{
    state_->calculatePreview();
    runner_->finishAll();
}

} // namespace vaskel::testing
