// Memory the process freed but the allocator keeps. glibc gives back to the system only what lies
// at the end of a heap, so after many large buffers were freed in the middle of the heaps (previews
// replaced by smaller ones) their size stays resident until it is asked for.
#pragma once

namespace vaskel {

// Gives the free memory of every heap back to the system. Safe on any thread; takes each heap's
// lock in turn, so allocations elsewhere may wait for it briefly.
void returnFreedMemory();

} // namespace vaskel
