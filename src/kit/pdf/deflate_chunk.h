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
    // Intel's ISA-L: many times faster per core than zlib at its level 1, output about as large.
    isal,
    zlib,
};

// Whether this build can compress with `engine` (zlib always; ISA-L when it was found at build time).
bool deflateEngineAvailable(DeflateEngine engine);
// ISA-L where available, else zlib.
DeflateEngine fastestDeflateEngine();
// Whether `engine` compresses at `level` to bytes that depend on the input alone: zlib 0 to 9, ISA-L
// 0, 1 and 3. ISA-L's level 2 picks its matches partly by where the compressor's state lies in
// memory, so one input would compress to other bytes from one compressor to the next.
bool deflateLevelAccepted(DeflateEngine engine, int level);

struct DeflateChunk {
    MappedBytes bytes;
    std::size_t size = 0;
    // Adler-32 and length of the uncompressed input.
    std::uint32_t adler = 1;
    std::uint64_t inputSize = 0;

    std::span<const std::uint8_t> compressed() const { return {bytes.get(), size}; }
};

// One compressor, reused for one chunk after another; each chunk is compressed on its own, without
// the history of the one before, so that its bytes depend on its input, the engine and the level
// alone. Not for use by two threads at once.
class ChunkDeflater {
public:
    // Throws std::invalid_argument for an engine this build lacks or a level deflateLevelAccepted()
    // refuses, std::bad_alloc when memory runs out. ISA-L's state is mapped at or below
    // `stateNear`, where a test wants it; 0 lets the system choose.
    ChunkDeflater(DeflateEngine engine, int level, std::uintptr_t stateNear = 0);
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
