@ Where the two roads meet.

#include "boot/head.inc"

    code_section .head.startup

@ Makes the globals usable, decompresses the kernel and enters it.
@ Takes the head registers, and sp at the top of the boot stack.
function fixup_and_decompress
    load_address r0, link_time_words
    ldmia       r0, {r1, r2, r3, r5, r6}
    sub         r0, r0, r1                  @ the load offset
    .irp        bound, r2, r3, r5, r6
    add         \bound, \bound, r0
    .endr

1:  ldr         r1, [r2]                    @ relocate the GOT, r2 to r3
    add         r1, r1, r0
    str         r1, [r2], #4
    cmp         r2, r3
    blo         1b

    mov         r0, #0
2:  str         r0, [r5], #4                @ clear the BSS, r5 to r6
    cmp         r5, r6
    blo         2b

    tst         kernel, #CACHES_DEFERRED
    bic         kernel, kernel, #CACHES_DEFERRED
    blne        turn_caches_on

    mov         r0, kernel
    mov         r1, sp
    add         r2, sp, #DECOMPRESSOR_HEAP_SIZE
    mov         r3, machine_number
    bl          run_decompression

    bl          read_kernel_size
    add         r1, kernel, r0
    mov         r0, kernel
    bl          flush_caches_for_range
    b           hand_off_to_kernel
end_function
