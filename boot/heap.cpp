#include "boot/heap.h"

#include "lib/memory_access.h"

uint32_t heap_start;
uint32_t heap_end;
uint32_t heap_cursor;
int32_t live_allocation_count;

void* heap_alloc(int32_t size)
{
    if (size < 0)
        return nullptr;

    const auto block = align_up<uint64_t>(heap_cursor != 0 ? heap_cursor : heap_start, 4);
    const uint64_t end = block + static_cast<uint32_t>(size);
    const bool wraps = end > UINT32_MAX;
    heap_cursor = wraps ? UINT32_MAX : static_cast<uint32_t>(end);
    if (wraps || (heap_end != 0 && heap_cursor >= heap_end))
        return nullptr;

    ++live_allocation_count;
    return pointer_to(static_cast<uint32_t>(block));
}

void heap_free(void* /*block*/)
{
    if (--live_allocation_count == 0)
        heap_cursor = heap_start;
}
