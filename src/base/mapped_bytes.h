// Byte buffers of a few MiB that come from the system one mapping each and go back to it when they
// are freed. The heap keeps freed blocks for reuse, and blocks of changing sizes freed in any order
// on many threads leave holes that stay resident: work that streams gigabytes through such buffers
// would hold more memory the longer it runs. Smaller buffers come from the heap as usual, where a
// page of their own would waste more than it saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vaskel {

// Frees what mappedBytes() gave, by the size it was asked for.
struct MappedBytesDeleter {
    std::size_t size = 0;
    void operator()(std::uint8_t* bytes) const;
};

using MappedBytes = std::unique_ptr<std::uint8_t[], MappedBytesDeleter>;

// `size` bytes, not cleared (at least one, so that the pointer is never null): a mapping of their
// own from the size on where the heap would otherwise keep them (mappedBytesThreshold), else from
// the heap. While a MappedBytesReuse lives, a mapping kept from an earlier buffer, cut to the size,
// when one is large enough. Throws std::bad_alloc when memory runs out.
MappedBytes mappedBytes(std::size_t size);

// The size from which mappedBytes() maps.
inline constexpr std::size_t mappedBytesThreshold = std::size_t(256) << 10;

// While at least one lives (on any thread), mapped buffers freed are kept, the most recent up to
// mappedBytesKept in all, for mappedBytes() to hand out again instead of mapping anew; once the last
// one has gone, every kept buffer goes back to the system, and freed buffers go back at once again.
// Every page of a new mapping costs a fault and a cleared page when it is first written, more than
// filling it: work that passes gigabytes through buffers of a few MiB on their way to a file would
// spend much of its time on them.
class MappedBytesReuse {
public:
    MappedBytesReuse();
    ~MappedBytesReuse();
    MappedBytesReuse(const MappedBytesReuse&) = delete;
    MappedBytesReuse& operator=(const MappedBytesReuse&) = delete;
};

// The most that freed buffers kept for reuse hold at once.
inline constexpr std::size_t mappedBytesKept = std::size_t(64) << 20;

// From the first call on, the heap of the whole process gives every block of a MiB and more a
// mapping of its own, returned to the system when freed, as mappedBytes() does for its buffers: the
// decoders' buffers of a long render would otherwise stay resident in the heap's arenas after they
// are freed, and the process would grow with the length of the work. Safe to call from any thread,
// any number of times.
void mapLargeHeapBlocks();

} // namespace vaskel
