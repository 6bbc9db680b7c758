#include "base/mapped_bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include <malloc.h>

#include <sys/mman.h>
#include <unistd.h>

namespace vaskel {
namespace {

// The largest size mapped: the length rounded up from it still fits in a std::size_t.
constexpr std::size_t largestMapping = std::numeric_limits<std::size_t>::max() / 2;

std::size_t pageSize()
{
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size <= 0 || !std::in_range<std::size_t>(size)) {
            throw std::bad_alloc();
        }
        return std::size_t(size);
    }();
    return page;
}

// Mapped lengths come in steps of an eighth of their power of two, so that a kept buffer serves the
// next request of about its size, be it a little larger or smaller. `size` is at most largestMapping.
std::size_t mappingLength(std::size_t size)
{
    const std::size_t step = std::max(pageSize(), std::bit_floor(size) / 8);
    return (size + step - 1) / step * step;
}

// The buffers freed while a MappedBytesReuse lives, oldest first. Every buffer has at least
// mappedBytesThreshold bytes, so that a fixed number of places holds as many as fit within the
// bound, and freeing a buffer never allocates.
class KeptMappings {
public:
    void addUser()
    {
        const std::lock_guard lock(mutex_);
        ++users_;
    }

    void removeUser()
    {
        Places released;
        std::size_t count = 0;
        {
            const std::lock_guard lock(mutex_);
            if (--users_ == 0) {
                released = places_;
                count = std::exchange(count_, 0);
                bytes_ = 0;
            }
        }
        unmap(released, count);
    }

    // The smallest kept mapping that holds `size` bytes, cut to them; null when none does.
    std::uint8_t* take(std::size_t size)
    {
        const std::size_t length = mappingLength(size);
        Mapping found;
        {
            const std::lock_guard lock(mutex_);
            const auto end = places_.begin() + std::ptrdiff_t(count_);
            auto best = end;
            for (auto place = places_.begin(); place != end; ++place) {
                if (place->length >= length && (best == end || place->length < best->length)) {
                    best = place;
                }
            }
            if (best == end) {
                return nullptr;
            }
            found = *best;
            std::move(best + 1, end, best);
            --count_;
            bytes_ -= found.length;
        }
        if (found.length > length) {
            ::munmap(found.bytes + length, found.length - length);
        }
        return found.bytes;
    }

    // Keeps the buffer of `size` bytes at `bytes` while reuse is wanted, the oldest kept going back
    // to the system as the bound requires; gives it back at once otherwise.
    void give(std::uint8_t* bytes, std::size_t size)
    {
        const Mapping freed{bytes, mappingLength(size)};
        Places released;
        std::size_t count = 0;
        {
            const std::lock_guard lock(mutex_);
            if (users_ == 0 || freed.length > mappedBytesKept) {
                released[count++] = freed;
            } else {
                places_[count_++] = freed;
                bytes_ += freed.length;
                std::size_t oldest = 0;
                while (bytes_ > mappedBytesKept) {
                    bytes_ -= places_[oldest].length;
                    released[count++] = places_[oldest++];
                }
                std::move(places_.begin() + std::ptrdiff_t(oldest), places_.begin() + std::ptrdiff_t(count_), places_.begin());
                count_ -= oldest;
            }
        }
        unmap(released, count);
    }

private:
    struct Mapping {
        std::uint8_t* bytes = nullptr;
        std::size_t length = 0;
    };
    // One more than fits within the bound: a buffer is placed before the oldest make room for it.
    using Places = std::array<Mapping, mappedBytesKept / mappedBytesThreshold + 1>;

    static void unmap(const Places& mappings, std::size_t count)
    {
        for (std::size_t index = 0; index < count; ++index) {
            ::munmap(mappings[index].bytes, mappings[index].length);
        }
    }

    std::mutex mutex_;
    unsigned users_ = 0;
    Places places_{};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

// Never destroyed: buffers may be freed by the destructors of other static objects.
KeptMappings& keptMappings()
{
    static KeptMappings* const kept = new KeptMappings;
    return *kept;
}

} // namespace

void MappedBytesDeleter::operator()(std::uint8_t* bytes) const
{
    if (size >= mappedBytesThreshold) {
        keptMappings().give(bytes, size);
    } else {
        delete[] bytes;
    }
}

MappedBytes mappedBytes(std::size_t size)
{
    size = std::max<std::size_t>(size, 1);
    if (size < mappedBytesThreshold) {
        return {new std::uint8_t[size], MappedBytesDeleter{size}};
    }
    if (size > largestMapping) {
        throw std::bad_alloc();
    }
    if (std::uint8_t* const kept = keptMappings().take(size)) {
        return {kept, MappedBytesDeleter{size}};
    }
    void* mapped = ::mmap(nullptr, mappingLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return {static_cast<std::uint8_t*>(mapped), MappedBytesDeleter{size}};
}

MappedBytesReuse::MappedBytesReuse()
{
    keptMappings().addUser();
}

MappedBytesReuse::~MappedBytesReuse()
{
    keptMappings().removeUser();
}

void mapLargeHeapBlocks()
{
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); });
}

} // namespace vaskel
