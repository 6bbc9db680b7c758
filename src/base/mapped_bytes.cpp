#include "base/mapped_bytes.h"

#include <algorithm>
#include <mutex>
#include <new>

#include <malloc.h>

#include <sys/mman.h>

namespace vaskel {

void MappedBytesDeleter::operator()(std::uint8_t* bytes) const
{
    if (size >= mappedBytesThreshold) {
        ::munmap(bytes, size);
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
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return {static_cast<std::uint8_t*>(mapped), MappedBytesDeleter{size}};
}

void mapLargeHeapBlocks()
{
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); });
}

} // namespace vaskel
