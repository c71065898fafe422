// The decompressor_heap: a bump allocator for the XZ decoder's state. Also included from C.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t heap_start;
extern uint32_t heap_end;    // 0: no upper bound
extern uint32_t heap_cursor; // 0: not used yet
extern int32_t live_allocation_count;

// A word-aligned block, or null. Once the heap has run out it refuses all until it is empty again.
void* heap_alloc(int32_t size);

// Memory comes back as a whole, with the last live block.
void heap_free(void* block);

#ifdef __cplusplus
}
#endif
