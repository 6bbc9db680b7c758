#include "batch_fixture.h"

namespace vaskel::testing {

RollArtwork batchArtwork(const char* title, std::int64_t pixelWidth, std::int64_t pixelHeight, double widthInches,
                         std::int64_t quarterTurns)
{
    return RollArtwork::make(QUuid::createUuid(), *FileURL::fromPath(std::string("/art/") + title + ".png"),
                             QString::fromUtf8(title), pixelWidth, pixelHeight, double(pixelWidth) / 300,
                             double(pixelHeight) / 300, widthInches, 0, 0, quarterTurns);
}

RollLayout appendedRoll(const std::vector<RollArtwork>& artworks, double widthInches)
{
    RollLayout roll;
    roll.widthInches = widthInches;
    for (const RollArtwork& artwork : artworks) {
        roll.append(artwork, 0);
    }
    return roll;
}

RollLayout twelveArtworkRoll()
{
    return appendedRoll({
        batchArtwork("A", 3000, 2000, 24),
        batchArtwork("B", 2000, 3000, 16),
        batchArtwork("C", 4500, 3000, 30),
        batchArtwork("D", 1800, 2400, 12),
        batchArtwork("E", 3600, 1200, 36),
        batchArtwork("F", 2400, 2400, 20),
        batchArtwork("G", 3000, 2000, 12),
        batchArtwork("H", 2000, 3000, 20),
        batchArtwork("I", 2400, 1800, 16),
        batchArtwork("J", 1200, 3600, 10),
        batchArtwork("K", 3000, 2000, 18),
        batchArtwork("L", 2400, 2400, 14),
    });
}

BatchSizingTest::BatchSizingTest()
{
    auto runner = std::make_unique<ManualRunner>();
    runner_ = runner.get();
    model_ = std::make_unique<VaskelModel>(TestServices(folder_.path().toStdString(), std::move(runner)).bundle);
}

BatchSizingState& BatchSizingTest::open(const RollLayout& layout)
{
    model_->setRollLayout(layout);
    state_ = std::make_unique<BatchSizingState>(*model_);
    return *state_;
}

void BatchSizingTest::calculate()
{
    state_->calculatePreview();
    runner_->finishAll();
}

} // namespace vaskel::testing
