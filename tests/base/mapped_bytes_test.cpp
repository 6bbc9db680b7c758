/*
 * Tests mappedBytes buffers and the reuse that MappedBytesReuse turns on. While any reuse object
 * lives, a freed buffer stays mapped and can serve a later request that fits it; otherwise it is
 * unmapped at once. The tests tell the two apart with isMapped, which asks mincore, and with the
 * marker byte that marked writes. mappedBytesKept bounds how many bytes are kept.
 */
#include "base/mapped_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using vaskel::MappedBytes;
using vaskel::mappedBytes;
using vaskel::mappedBytesKept;
using vaskel::MappedBytesReuse;

namespace {

constexpr std::size_t mebibyte = std::size_t(1) << 20;
constexpr std::uint8_t marker = 0xa5;

// Whether the page that holds `byte` is mapped.
bool isMapped(const std::uint8_t* byte)
{
    // The address is rounded down to its page start because mincore takes a page-aligned address.
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    const int result = ::mincore(reinterpret_cast<void*>(std::uintptr_t(byte) / page * page), 1, &resident);
    // mincore fails with ENOMEM when the page is not mapped; any other failure is reported as a
    // test error.
    EXPECT_TRUE(result == 0 || errno == ENOMEM) << std::strerror(errno);
    return result == 0;
}

// A buffer of `size` bytes that carries the marker in its first byte.
MappedBytes marked(std::size_t size)
{
    MappedBytes bytes = mappedBytes(size);
    // Fills every byte, so a reused buffer shows the marker in its first byte.
    std::memset(bytes.get(), marker, size);
    return bytes;
}

} // namespace

TEST(MappedBytes, AFreedBufferServesTheNextThatFitsInIt)
{
    struct Case {
        std::size_t freed;
        std::size_t asked;
        bool served;
    };
    // A freed buffer served an equal request, a request 100000 bytes larger than 1 MiB from a
    // buffer 1000 bytes larger, and a 600 KiB request, but not a request twice its size.
    const Case cases[] = {
        {mebibyte, mebibyte, true},
        {mebibyte + 1000, mebibyte + 100000, true},
        {mebibyte, 600 << 10, true},
        {mebibyte, 2 * mebibyte, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freed << " freed, " << c.asked << " asked");
        const MappedBytesReuse reuse;
        // The temporary buffer is freed at the end of this statement; only its address is kept,
        // for comparison.
        const std::uint8_t* const freed = marked(c.freed).get();
        const MappedBytes next = mappedBytes(c.asked);
        EXPECT_EQ(next.get()[0] == marker, c.served);
        EXPECT_EQ(next.get() == freed, c.served);
        std::memset(next.get(), 0, c.asked);
    }
}

TEST(MappedBytes, AKeptBufferCutToASmallerSizeGivesItsRestBack)
{
    const MappedBytesReuse reuse;
    const std::uint8_t* const freed = marked(4 * mebibyte).get();
    const MappedBytes next = mappedBytes(mebibyte);
    // The 4 MiB buffer serves the 1 MiB request. Its pages at 2 MiB and at the last byte are
    // expected to be unmapped, while the 1 MiB asked for stays mapped.
    ASSERT_EQ(next.get(), freed);
    EXPECT_TRUE(isMapped(freed + mebibyte - 1));
    EXPECT_FALSE(isMapped(freed + 2 * mebibyte));
    EXPECT_FALSE(isMapped(freed + 4 * mebibyte - 1));
}

TEST(MappedBytes, BuffersGoBackToTheSystemWhenNoOneWantsThemAgain)
{
    // With no reuse object alive, the buffer is unmapped as soon as it is freed.
    const std::uint8_t* const unwanted = marked(mebibyte).get();
    EXPECT_FALSE(isMapped(unwanted));

    const std::uint8_t* kept = nullptr;
    {
        const MappedBytesReuse outer;
        {
            const MappedBytesReuse inner;
            kept = marked(mebibyte).get();
        }
        // The end of the inner reuse object does not release the kept buffer; only the end of the
        // outer one does.
        EXPECT_TRUE(isMapped(kept));
    }
    EXPECT_FALSE(isMapped(kept));
}

TEST(MappedBytes, OnlyTheMostRecentlyFreedBuffersWithinTheBoundAreKept)
{
    const MappedBytesReuse reuse;
    // A single buffer larger than the bound is not kept, even while reuse is on.
    const std::uint8_t* const tooLarge = mappedBytes(mappedBytesKept + mebibyte).get();
    EXPECT_FALSE(isMapped(tooLarge));

    // 16 more 1 MiB buffers than the bound holds. After clear, the first 16 addresses are expected
    // unmapped and the rest kept, so the oldest frees are dropped.
    const std::size_t count = mappedBytesKept / mebibyte + 16;
    std::vector<MappedBytes> buffers;
    std::vector<const std::uint8_t*> addresses;
    for (std::size_t index = 0; index < count; ++index) {
        buffers.push_back(marked(mebibyte));
        addresses.push_back(buffers.back().get());
    }
    buffers.clear();
    for (std::size_t index = 0; index < count; ++index) {
        EXPECT_EQ(isMapped(addresses[index]), index >= 16) << index;
    }
}

// Sizes beyond any memory fail, even where their mapped length would wrap around to a small one
// that a kept buffer could serve.
TEST(MappedBytes, SizesBeyondAnyMemoryFail)
{
    constexpr std::size_t largest = std::numeric_limits<std::size_t>::max();
    const MappedBytesReuse reuse;
    // Leaves one 1 MiB buffer kept, which a size that wrapped around to a small length could
    // reuse.
    marked(mebibyte).reset();
    // Each size is above half the size_t range.
    for (const std::size_t size : {largest / 2 + 1, largest - mebibyte, largest}) {
        EXPECT_THROW(mappedBytes(size), std::bad_alloc) << size;
    }
}
