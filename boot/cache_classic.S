@ Cache routines of the processors with the classic MMU, ARMv4 to ARMv6.
@ Their flush routines work on the whole cache, whatever the range.

#include "boot/cache_legacy.inc"

#define CACHEABLE_SECTION   (SECTION_TYPE | SECTION_XN | SECTION_C | SECTION_B)

@ Enough to displace the data cache of any processor that cannot say how large it is.
#define DEFAULT_READ_LENGTH 0x10000
#define DEFAULT_LINE_LENGTH 32
#define LONGEST_LINE_LENGTH 64

    code_section .head.cache_on

@ ARMv6: selects its own model of unaligned accesses, then goes on as the others do.
function mmu_on_unaligned_model
    read_cp15   r0, SCTLR
    bic         r0, r0, #SCTLR_A
    orr         r0, r0, #SCTLR_U
    write_cp15  r0, SCTLR
end_function

function mmu_on_classic
    mov         r12, lr
    mov         r6, #CACHEABLE_SECTION
    bl          build_section_page_table
    mov         r2, #0
    write_cp15  r2, DRAIN_WRITE_BUFFER
    write_cp15  r2, TLBIALL
    read_cp15   r0, SCTLR
    orr         r0, r0, #(SCTLR_I | SCTLR_RR)
    orr         r0, r0, #(SCTLR_P | SCTLR_D)
.Lswitch_on:
    bl          switch_mmu_on
    write_cp15  r2, TLBIALL
    mov         pc, r12
end_function

function mmu_on_invalidate_first
    mov         r12, lr
    mov         r6, #CACHEABLE_SECTION
    bl          build_section_page_table
    mov         r2, #0
    write_cp15  r2, INVALIDATE_BOTH_CACHES
    write_cp15  r2, DRAIN_WRITE_BUFFER
    write_cp15  r2, TLBIALL
    read_cp15   r0, SCTLR
    orr         r0, r0, #SCTLR_I
    b           .Lswitch_on
end_function

    code_section .head.cache_off

function mmu_off_classic
    stop_data_caching
    write_cp15  r0, INVALIDATE_BOTH_CACHES
    write_cp15  r0, TLBIALL
    return
end_function

    code_section .head.cache_flush

function flush_test_clean_loop
    return_if_caches_deferred
1:  read_cp15   APSR_nzcv, TEST_CLEAN_INVALIDATE_DCACHE
    bne         1b
    invalidate_instructions_and_return
end_function

function flush_whole_dcache
    return_if_caches_deferred
    mov         r0, #0
    write_cp15  r0, CLEAN_INVALIDATE_DCACHE
    invalidate_instructions_and_return
end_function

function flush_whole_v6
    mov         r0, #0
    tst         kernel, #CACHES_DEFERRED
    bne         1f
    write_cp15  r0, CLEAN_INVALIDATE_DCACHE
1:  write_cp15  r0, ICIALLU
    bne         2f
    write_cp15  r0, CLEAN_INVALIDATE_UNIFIED_CACHE
2:  write_cp15  r0, DRAIN_WRITE_BUFFER
    return
end_function

@ For a data cache with no operation that cleans it: reading twice its size displaces every line.
function flush_by_reading
    return_if_caches_deferred
    mov         r2, #DEFAULT_READ_LENGTH
    mov         r11, #DEFAULT_LINE_LENGTH
    read_cp15   r3, CTR
    cmp         r3, r9                      @ an ID register that does not exist reads as MIDR
    beq         1f

    mov         r1, r3, lsr #CTR_DSIZE_SIZE_SHIFT
    and         r1, r1, #CTR_DSIZE_SIZE_MASK
    mov         r2, #1024
    mov         r2, r2, lsl r1
    tst         r3, #CTR_DSIZE_M
    addne       r2, r2, r2, lsr #1
    mov         r1, r3, lsr #CTR_DSIZE_LEN_SHIFT
    and         r1, r1, #CTR_DSIZE_LEN_MASK
    mov         r11, #8
    mov         r11, r11, lsl r1

1:  bic         r1, pc, #(LONGEST_LINE_LENGTH - 1)
    add         r2, r1, r2
2:  ldr         r3, [r1], r11
    cmp         r1, r2
    bne         2b

    mov         r0, #0
    write_cp15  r0, ICIALLU
    write_cp15  r0, INVALIDATE_DCACHE
    write_cp15  r0, DRAIN_WRITE_BUFFER
    return
end_function
