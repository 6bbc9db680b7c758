#include "kit/pdf/deflate_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace vaskel {
namespace {

// The soft mask of a picture fading from opaque to clear over its height, as the row filter leaves
// it: a row that differs from the one above starts with its value after the Sub filter, a row equal
// to it is all zeros after the Up filter. Almost nothing but long runs: the matches a compressor
// picks here are many and easily swayed.
std::vector<std::uint8_t> fadingMask(int width, int height)
{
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

std::vector<std::uint8_t> compressed(ChunkDeflater& deflater, const std::vector<std::uint8_t>& input)
{
    const DeflateChunk chunk = deflater.compress(input);
    return {chunk.compressed().begin(), chunk.compressed().end()};
}

// Addresses for a compressor's state in blocks of 64 KiB spread over the 64 GiB below where the
// system maps memory now, at the same distances from it in every run.
std::vector<std::uintptr_t> statePlaces(int count)
{
    constexpr std::size_t probeSize = std::size_t(1) << 20;
    void* probe = ::mmap(nullptr, probeSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    EXPECT_NE(probe, MAP_FAILED);
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(probe);
    ::munmap(probe, probeSize);
    std::mt19937_64 random(11);
    std::vector<std::uintptr_t> places;
    for (int made = 0; made < count; ++made) {
        places.push_back((top - (random() & ((std::uint64_t(1) << 36) - 1))) & ~std::uintptr_t(0xFFFF));
    }
    return places;
}

// The staged job and its checks compare a render's bytes with another's: a chunk comes out the same
// whichever compressor makes it, wherever that keeps its state, and whatever it compressed before.
TEST(ChunkDeflater, InputAloneDecidesTheBytes)
{
    struct Setting {
        DeflateEngine engine;
        int level;
        int places;
    };
    // ISA-L's level 1 gave other bytes for one of these masks with its state in about 1 block of
    // 64 KiB in 110: a thousand places find that.
    const std::vector<std::vector<std::uint8_t>> masks{fadingMask(500, 300), fadingMask(800, 400)};
    std::vector<std::uint8_t> noise(masks.front().size());
    std::mt19937 random(7);
    std::generate(noise.begin(), noise.end(), [&random] { return std::uint8_t(random() % 5); });
    std::vector<Setting> settings{{DeflateEngine::zlib, 1, 0}, {DeflateEngine::zlib, 6, 0}};
    if (deflateEngineAvailable(DeflateEngine::isal)) {
        settings.push_back({DeflateEngine::isal, 0, 64});
        settings.push_back({DeflateEngine::isal, 1, 1024});
        settings.push_back({DeflateEngine::isal, 3, 64});
    } else {
        ADD_FAILURE() << "this build has no ISA-L";
    }
    for (const Setting& setting : settings) {
        SCOPED_TRACE(std::string(setting.engine == DeflateEngine::isal ? "ISA-L" : "zlib") + " level "
                     + std::to_string(setting.level));
        std::vector<std::unique_ptr<ChunkDeflater>> deflaters;
        for (int made = 0; made < 32; ++made) {
            deflaters.push_back(std::make_unique<ChunkDeflater>(setting.engine, setting.level));
        }
        std::vector<std::vector<std::uint8_t>> first;
        for (const std::vector<std::uint8_t>& mask : masks) {
            first.push_back(compressed(*deflaters.front(), mask));
        }
        for (std::size_t index = 1; index < deflaters.size(); ++index) {
            if (index % 2 == 0) {
                compressed(*deflaters[index], noise);
            }
            EXPECT_EQ(compressed(*deflaters[index], masks.back()), first.back()) << index;
        }
        std::vector<std::uintptr_t> otherBytes;
        for (const std::uintptr_t place : statePlaces(setting.places)) {
            ChunkDeflater placed(setting.engine, setting.level, place);
            for (std::size_t mask = 0; mask < masks.size(); ++mask) {
                if (compressed(placed, masks[mask]) != first[mask]) {
                    otherBytes.push_back(place);
                    break;
                }
            }
        }
        EXPECT_TRUE(otherBytes.empty()) << otherBytes.size() << " of " << setting.places
                                        << " places gave other bytes, the first near 0x" << std::hex
                                        << otherBytes.front();
    }
}

TEST(ChunkDeflater, LevelsThatDependOnMoreThanTheInputAreRefused)
{
    for (const int level : {-1, 10}) {
        EXPECT_FALSE(deflateLevelAccepted(DeflateEngine::zlib, level)) << level;
        EXPECT_THROW(ChunkDeflater(DeflateEngine::zlib, level), std::invalid_argument) << level;
    }
    for (const int level : {-1, 2, 4}) {
        EXPECT_FALSE(deflateLevelAccepted(DeflateEngine::isal, level)) << level;
        EXPECT_THROW(ChunkDeflater(DeflateEngine::isal, level), std::invalid_argument) << level;
    }
}

} // namespace
} // namespace vaskel
