#include "boot/halt.h"
#include "boot/heap.h"
#include "boot/xz_glue.h"
#include "image/image_layout.h"
#include "lib/memory_access.h"

// Kept for a debugger.
uint32_t output_start;
uint32_t machine_id;

// Called by the head once the globals are usable. Returns only with the kernel complete.
extern "C" void run_decompression(uint32_t output, uint32_t heap, uint32_t heap_limit,
                                  uint32_t machine_number)
{
    output_start = output;
    heap_start = heap;
    heap_end = heap_limit;
    machine_id = machine_number;

    decompressor_print("Uncompressing Zarvo...");
    const auto input_size =
        static_cast<int32_t>(address_of(payload_end) - address_of(payload_stream));
    if (xz_decompress_buffer(payload_stream, input_size, pointer_to<uint8_t>(output),
                             halt_with_message) != 0)
        halt_with_message("decompressor returned an error");
    decompressor_print(" done, booting the kernel.\n");
}
