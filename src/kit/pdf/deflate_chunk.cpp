#include "kit/pdf/deflate_chunk.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include <zlib.h>
#if VASKEL_HAVE_ISAL
#include <isa-l/igzip_lib.h>

#include <sys/mman.h>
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

#if VASKEL_HAVE_ISAL
// ISA-L's assembly for its levels 1 and 2 (2.30, in every processor's variant) slips once at the
// start of a stream: it files the input's third position under a hash of the stream's own address
// (its bits 16 to 47) instead of a hash of the input. One slot of the match table gets an entry it
// should not have, and the matches found through it later (valid either way) change with the
// 64 KiB block the stream starts in. The stream therefore starts in a block whose slip lands in one
// fixed slot of level 1's table, the same for every compressor, and its bytes depend on the input
// alone. Not slot 0, that of four zero bytes, which filtered rows are full of: an entry there sways
// the most matches.
constexpr unsigned blockBits = 16;
constexpr std::uint32_t slipSlot = 1;

// The engine hashes with the CRC-32C instruction over 32 bits, from 0 and without a final inversion.
constexpr std::array<std::uint32_t, 256> crc32cTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
        }
        table[byte] = crc;
    }
    return table;
}();

std::uint32_t slipSlotOfBlock(std::uintptr_t block)
{
    std::uint32_t crc = std::uint32_t(block);
    for (int byte = 0; byte < 4; ++byte) {
        crc = (crc >> 8) ^ crc32cTable[crc & 0xFF];
    }
    return crc & (IGZIP_LVL1_HASH_SIZE - 1);
}

// The engine's stream with its level buffer behind it, in a mapping of their own.
struct IsalMemory {
    std::size_t size = 0;
    void* base = nullptr;

    IsalMemory(std::size_t bytes, std::uintptr_t near) : size(bytes)
    {
        if (near == 0) {
            // Where the system would map it.
            void* probe = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (probe == MAP_FAILED) {
                throw std::bad_alloc();
            }
            near = reinterpret_cast<std::uintptr_t>(probe);
            ::munmap(probe, size);
        }
        // Downwards: the system maps from the top of the address space down, so the room below its
        // latest mapping is mostly free. Blocks of one slot lie 8192 apart on average.
        constexpr int attempts = 64;
        int tried = 0;
        for (std::uintptr_t block = near >> blockBits; block > 0 && tried < attempts; --block) {
            if (slipSlotOfBlock(block) != slipSlot) {
                continue;
            }
            ++tried;
            void* wanted = reinterpret_cast<void*>(block << blockBits);
            void* mapped = ::mmap(wanted, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                                  -1, 0);
            if (mapped == wanted) {
                base = mapped;
                return;
            }
            // A kernel older than the flag takes the address for a hint.
            if (mapped != MAP_FAILED) {
                ::munmap(mapped, size);
            }
        }
        throw std::bad_alloc();
    }
    ~IsalMemory() { ::munmap(base, size); }
    IsalMemory(const IsalMemory&) = delete;
    IsalMemory& operator=(const IsalMemory&) = delete;
};
#endif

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
    return level == 0 || level == 1 || level == 3;
}

struct ChunkDeflater::State {
    MappedBytes output;
    std::size_t outputCapacity = 0;
    z_stream zlib{};
    bool zlibReady = false;
#if VASKEL_HAVE_ISAL
    std::optional<IsalMemory> isalMemory;

    // The stream made at the start of the mapping.
    isal_zstream& isal() { return *std::launder(static_cast<isal_zstream*>(isalMemory->base)); }
#endif

    ~State()
    {
        if (zlibReady) {
            deflateEnd(&zlib);
        }
    }
};

ChunkDeflater::ChunkDeflater(DeflateEngine engine, int level, std::uintptr_t stateNear)
    : engine_(engine), state_(std::make_unique<State>())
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
    constexpr std::size_t levelBufferOffset = (sizeof(isal_zstream) + 63) / 64 * 64;
    state_->isalMemory.emplace(levelBufferOffset + levelBufferSizes[level], stateNear);
    std::uint8_t* const memory = static_cast<std::uint8_t*>(state_->isalMemory->base);
    // A fresh mapping reads as zeros: nothing to clear.
    isal_zstream& stream = *new (memory) isal_zstream;
    isal_deflate_init(&stream);
    stream.level = std::uint32_t(level);
    stream.level_buf_size = levelBufferSizes[level];
    if (stream.level_buf_size != 0) {
        stream.level_buf = memory + levelBufferOffset;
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
    isal_zstream& stream = state_->isal();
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
