/*
 * Hands the work to glibc's malloc_trim, keeping no padding at the top of the heap.
 */
#include "base/freed_memory.h"

#include <malloc.h>

namespace vaskel {

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace vaskel
