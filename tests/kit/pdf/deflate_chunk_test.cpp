#include "kit/pdf/deflate_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vaskel {
namespace {

// The soft mask of a picture 600 pixels wide fading from opaque to clear over 400 rows, as the
// row filter leaves it: a row that differs from the one above starts with its value after the Sub
// filter, a row equal to it is all zeros after the Up filter. Almost nothing but long runs: the
// matches a compressor picks here are many and easily swayed.
std::vector<std::uint8_t> fadingMask()
{
    constexpr int width = 600;
    constexpr int height = 400;
    std::vector<std::uint8_t> filtered;
    int above = -1;
    for (int row = 0; row < height; ++row) {
        const int alpha = 255 - row * 255 / (height - 1);
        std::vector<std::uint8_t> line(width + 1, 0);
        if (alpha == above) {
            line[0] = 2;
        } else if (alpha != 0) {
            line[0] = 1;
            line[1] = std::uint8_t(alpha);
        }
        filtered.insert(filtered.end(), line.begin(), line.end());
        above = alpha;
    }
    return filtered;
}

struct EngineLevel {
    DeflateEngine engine;
    int level;
};

std::vector<std::uint8_t> compressed(ChunkDeflater& deflater, const std::vector<std::uint8_t>& input)
{
    const DeflateChunk chunk = deflater.compress(input);
    return {chunk.compressed().begin(), chunk.compressed().end()};
}

// The staged job and its checks compare a render's bytes with another's: a chunk comes out the same
// whichever compressor makes it, wherever that keeps its state, and whatever it compressed before.
TEST(ChunkDeflater, InputAloneDecidesTheBytes)
{
    const std::vector<std::uint8_t> mask = fadingMask();
    std::vector<std::uint8_t> noise(mask.size());
    std::mt19937 random(7);
    std::generate(noise.begin(), noise.end(), [&random] { return std::uint8_t(random() % 5); });
    std::vector<EngineLevel> settings{{DeflateEngine::zlib, 1}, {DeflateEngine::zlib, 6}};
    if (deflateEngineAvailable(DeflateEngine::isal)) {
        settings.push_back({DeflateEngine::isal, 0});
        settings.push_back({DeflateEngine::isal, 3});
    } else {
        ADD_FAILURE() << "this build has no ISA-L";
    }
    for (const EngineLevel& setting : settings) {
        SCOPED_TRACE(std::string(setting.engine == DeflateEngine::isal ? "ISA-L" : "zlib") + " level "
                     + std::to_string(setting.level));
        std::vector<std::unique_ptr<ChunkDeflater>> deflaters;
        for (int made = 0; made < 32; ++made) {
            deflaters.push_back(std::make_unique<ChunkDeflater>(setting.engine, setting.level));
        }
        const std::vector<std::uint8_t> first = compressed(*deflaters.front(), mask);
        for (std::size_t index = 1; index < deflaters.size(); ++index) {
            if (index % 2 == 0) {
                compressed(*deflaters[index], noise);
            }
            EXPECT_EQ(compressed(*deflaters[index], mask), first) << index;
        }
    }
}

TEST(ChunkDeflater, LevelsThatDependOnMoreThanTheInputAreRefused)
{
    for (const int level : {-1, 10}) {
        EXPECT_FALSE(deflateLevelAccepted(DeflateEngine::zlib, level)) << level;
        EXPECT_THROW(ChunkDeflater(DeflateEngine::zlib, level), std::invalid_argument) << level;
    }
    for (const int level : {-1, 1, 2, 4}) {
        EXPECT_FALSE(deflateLevelAccepted(DeflateEngine::isal, level)) << level;
        EXPECT_THROW(ChunkDeflater(DeflateEngine::isal, level), std::invalid_argument) << level;
    }
    EXPECT_TRUE(deflateLevelAccepted(DeflateEngine::zlib, defaultDeflateLevel(DeflateEngine::zlib)));
    EXPECT_TRUE(deflateLevelAccepted(DeflateEngine::isal, defaultDeflateLevel(DeflateEngine::isal)));
}

} // namespace
} // namespace vaskel
