// Pieces of one zlib stream compressed apart, so that several threads can share the work on one
// image: each piece is raw deflate data that ends byte-aligned after a sync flush and is never the
// final block, so pieces written one after the other, behind a zlib header, form a valid stream;
// the stream ends with an empty final block and the Adler-32 of everything, combined from the
// pieces' own checksums.
#pragma once

#include "base/mapped_bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vaskel {

enum class DeflateEngine : unsigned char {
    // Intel's ISA-L: several times faster per core at its level 1, output a few percent larger.
    isal,
    zlib,
};

// Whether this build can compress with `engine` (zlib always; ISA-L when it was found at build time).
bool deflateEngineAvailable(DeflateEngine engine);
// ISA-L where available, else zlib.
DeflateEngine fastestDeflateEngine();
// The levels `engine` accepts: zlib 0 to 9, ISA-L 0 to 3.
int largestDeflateLevel(DeflateEngine engine);

struct DeflateChunk {
    MappedBytes bytes;
    std::size_t size = 0;
    // Adler-32 and length of the uncompressed input.
    std::uint32_t adler = 1;
    std::uint64_t inputSize = 0;

    std::span<const std::uint8_t> compressed() const { return {bytes.get(), size}; }
};

// One compressor, reused for one chunk after another; each chunk is compressed on its own, without
// the history of the one before. Not for use by two threads at once.
class ChunkDeflater {
public:
    // Throws std::invalid_argument for an engine this build lacks or a level it does not accept,
    // std::bad_alloc when memory runs out.
    ChunkDeflater(DeflateEngine engine, int level);
    ~ChunkDeflater();
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    DeflateEngine engine() const { return engine_; }
    // Compresses `input` (which may be empty) into one chunk. Throws std::runtime_error when the
    // engine fails, std::bad_alloc when memory runs out.
    DeflateChunk compress(std::span<const std::uint8_t> input);

private:
    struct State;

    DeflateEngine engine_;
    std::unique_ptr<State> state_;
};

// Joins the chunks of one stream as they are written: header() first, then every chunk's bytes in
// order through add(), then trailer().
class DeflateStreamChecksum {
public:
    // The zlib header of a stream with a 32 KiB window and no dictionary.
    static std::string_view header();
    void add(const DeflateChunk& chunk);
    // An empty final block and the big-endian Adler-32 of all chunks' input.
    std::string trailer() const;

private:
    std::uint32_t adler_ = 1;
};

} // namespace vaskel
