@ How the head finds the areas of the image, before there is a GOT to ask.

#include "boot/head.inc"

@ A kernel below this limit is taken to be too close for its page directory to be written at once.
#define EARLY_CACHE_LIMIT (bss_end + 0x100000 + PAGE_DIRECTORY_SIZE - 8)

@ A word for `locate`.
.macro distance_word name, target:vararg
object \name
    .word       \target - .
end_object
.endm

    code_section .head.link_time_words

@ Link addresses.  The first tells how far from its link address the image runs.
object link_time_words
    .word       link_time_words
    .word       got_start, got_end
    .word       bss_start, bss_end
end_object

    distance_word distance_to_stack_top, boot_stack_top
    distance_word distance_to_data_end, data_end
    distance_word distance_to_early_cache_limit, EARLY_CACHE_LIMIT
    distance_word distance_to_size_word, payload_size_word

@ Returns the decompressed size of the kernel in r0.  Changes r1 and r2.
function read_kernel_size
    locate      r1, distance_to_size_word, r0
    ldrb        r0, [r1]                    @ the word has no alignment
    .irp        byte, 1, 2, 3
    ldrb        r2, [r1, #\byte]
    orr         r0, r0, r2, lsl #(8 * \byte)
    .endr
    return
end_function
