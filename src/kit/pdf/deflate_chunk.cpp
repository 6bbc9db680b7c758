#include "kit/pdf/deflate_chunk.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include <zlib.h>
#if VASKEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace vaskel {
namespace {

// A sync flush closes a chunk with an empty stored block; a little room beyond the engines' own
// worst case.
constexpr std::size_t flushReserve = 64;

// The compressor's output, in a buffer it keeps from chunk to chunk and grows by half whenever it
// runs out; each chunk gets a copy of exactly its size, so that the chunks waiting to be written
// hold no room they do not use.
struct Output {
    MappedBytes& bytes;
    std::size_t& capacity;
    std::size_t size = 0;

    Output(MappedBytes& buffer, std::size_t& bufferCapacity, std::size_t initial) : bytes(buffer), capacity(bufferCapacity)
    {
        if (capacity < initial) {
            bytes.reset();
            bytes = mappedBytes(initial);
            capacity = initial;
        }
    }

    void grow()
    {
        const std::size_t larger = capacity + capacity / 2 + flushReserve;
        MappedBytes moved = mappedBytes(larger);
        std::copy_n(bytes.get(), size, moved.get());
        bytes = std::move(moved);
        capacity = larger;
    }

    DeflateChunk chunk(std::span<const std::uint8_t> input, std::uint32_t adler) const
    {
        MappedBytes exact = mappedBytes(size);
        std::copy_n(bytes.get(), size, exact.get());
        return {std::move(exact), size, adler, input.size()};
    }
};

// Stored blocks add 5 bytes per 64 KiB: no engine should need more than that for its worst input.
std::size_t initialCapacity(std::size_t inputSize)
{
    return inputSize + inputSize / 8 + flushReserve;
}

// The engines count input and output in 32 bits.
constexpr std::size_t largestPiece = std::numeric_limits<std::uint32_t>::max() / 2;

} // namespace

bool deflateEngineAvailable(DeflateEngine engine)
{
    return engine == DeflateEngine::zlib || VASKEL_HAVE_ISAL;
}

DeflateEngine fastestDeflateEngine()
{
    return deflateEngineAvailable(DeflateEngine::isal) ? DeflateEngine::isal : DeflateEngine::zlib;
}

bool deflateLevelAccepted(DeflateEngine engine, int level)
{
    if (engine == DeflateEngine::zlib) {
        return level >= Z_NO_COMPRESSION && level <= Z_BEST_COMPRESSION;
    }
    return level == 0 || level == 3;
}

int defaultDeflateLevel(DeflateEngine engine)
{
    return engine == DeflateEngine::zlib ? Z_BEST_SPEED : 3;
}

struct ChunkDeflater::State {
    MappedBytes output;
    std::size_t outputCapacity = 0;
    z_stream zlib{};
    bool zlibReady = false;
#if VASKEL_HAVE_ISAL
    isal_zstream isal{};
    std::unique_ptr<std::uint8_t[]> levelBuffer;
#endif

    ~State()
    {
        if (zlibReady) {
            deflateEnd(&zlib);
        }
    }
};

ChunkDeflater::ChunkDeflater(DeflateEngine engine, int level) : engine_(engine), state_(std::make_unique<State>())
{
    if (!deflateEngineAvailable(engine) || !deflateLevelAccepted(engine, level)) {
        throw std::invalid_argument("unsupported compression engine or level");
    }
    if (engine == DeflateEngine::zlib) {
        // Negative window bits: raw deflate, the zlib header and checksum are the writer's.
        if (deflateInit2(&state_->zlib, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        state_->zlibReady = true;
        return;
    }
#if VASKEL_HAVE_ISAL
    static constexpr std::uint32_t levelBufferSizes[] = {ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT,
                                                         ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
    isal_zstream& stream = state_->isal;
    isal_deflate_init(&stream);
    stream.level = std::uint32_t(level);
    stream.level_buf_size = levelBufferSizes[level];
    if (stream.level_buf_size != 0) {
        state_->levelBuffer.reset(new std::uint8_t[stream.level_buf_size]);
        stream.level_buf = state_->levelBuffer.get();
    }
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.flush = SYNC_FLUSH;
    stream.end_of_stream = 0;
#endif
}

ChunkDeflater::~ChunkDeflater() = default;

DeflateChunk ChunkDeflater::compress(std::span<const std::uint8_t> input)
{
    Output out(state_->output, state_->outputCapacity, initialCapacity(input.size()));
    if (engine_ == DeflateEngine::zlib) {
        z_stream& stream = state_->zlib;
        std::uint32_t adler = 1;
        std::span<const std::uint8_t> rest = input;
        do {
            const std::span<const std::uint8_t> piece = rest.first(std::min(rest.size(), largestPiece));
            rest = rest.subspan(piece.size());
            adler = std::uint32_t(adler32_z(adler, piece.data(), piece.size()));
            stream.next_in = const_cast<Bytef*>(piece.data());
            stream.avail_in = uInt(piece.size());
            const int flush = rest.empty() ? Z_SYNC_FLUSH : Z_NO_FLUSH;
            do {
                if (out.size == out.capacity) {
                    out.grow();
                }
                const std::size_t room = std::min(out.capacity - out.size, largestPiece);
                stream.next_out = out.bytes.get() + out.size;
                stream.avail_out = uInt(room);
                const int result = deflate(&stream, flush);
                if (result != Z_OK && result != Z_BUF_ERROR) {
                    throw std::runtime_error("the compressor failed");
                }
                out.size += room - stream.avail_out;
            } while (stream.avail_out == 0 || stream.avail_in != 0);
        } while (!rest.empty());
        deflateReset(&stream);
        return out.chunk(input, adler);
    }
#if VASKEL_HAVE_ISAL
    isal_zstream& stream = state_->isal;
    isal_deflate_reset(&stream);
    std::span<const std::uint8_t> rest = input;
    do {
        const std::span<const std::uint8_t> piece = rest.first(std::min(rest.size(), largestPiece));
        rest = rest.subspan(piece.size());
        stream.next_in = const_cast<std::uint8_t*>(piece.data());
        stream.avail_in = std::uint32_t(piece.size());
        stream.flush = rest.empty() ? SYNC_FLUSH : NO_FLUSH;
        // The flush is complete once the engine returns with room left in the output.
        do {
            if (out.size == out.capacity) {
                out.grow();
            }
            const std::size_t room = std::min(out.capacity - out.size, largestPiece);
            stream.next_out = out.bytes.get() + out.size;
            stream.avail_out = std::uint32_t(room);
            if (isal_deflate(&stream) != COMP_OK) {
                throw std::runtime_error("the compressor failed");
            }
            out.size += room - stream.avail_out;
        } while (stream.avail_out == 0 || stream.avail_in != 0);
    } while (!rest.empty());
    return out.chunk(input, isal_adler32(1, input.data(), input.size()));
#else
    throw std::invalid_argument("unsupported compression engine");
#endif
}

std::string_view DeflateStreamChecksum::header()
{
    // Deflate with a 32 KiB window, the fastest-level hint, no dictionary; a multiple of 31.
    return {"\x78\x01", 2};
}

void DeflateStreamChecksum::add(const DeflateChunk& chunk)
{
    adler_ = std::uint32_t(adler32_combine(adler_, chunk.adler, z_off_t(chunk.inputSize)));
}

std::string DeflateStreamChecksum::trailer() const
{
    // A fixed-Huffman block marked final that holds only its end code.
    std::string bytes{"\x03\x00", 2};
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += char(std::uint8_t(adler_ >> shift));
    }
    return bytes;
}

} // namespace vaskel
