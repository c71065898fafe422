@ Cache routines of the processors with the CPUID scheme: ARMv7 and later, and some of ARMv6.
@ For the sake of those, the barriers are CP15 operations.

#include "boot/head.inc"

#define CACHEABLE_SECTION (SECTION_TYPE | SECTION_C | SECTION_B)

@ The bit always reads as set on ARMv6, which thus never meets the isb.
.macro enable_cp15_barriers scratch
    read_cp15   \scratch, SCTLR
    tst         \scratch, #SCTLR_CP15BEN
    bne         .Lenabled\@
    orr         \scratch, \scratch, #SCTLR_CP15BEN
    write_cp15  \scratch, SCTLR
    armv7       isb
.Lenabled\@:
.endm

    code_section .head.cache_on

@ Turns the caches on, and the MMU where there is one.
function mmu_on_v7
    enable_cp15_barriers r0
    mov         r12, lr
    read_cp15   r11, ID_MMFR0
    ands        r11, r11, #ID_MMFR0_VMSA
    mov         r6, #CACHEABLE_SECTION
    blne        build_section_page_table

    mov         r2, #0
    write_cp15  r2, CP15DSB
    cmp         r11, #0                     @ from here on, Z says that there is no MMU
    beq         1f
    write_cp15  r2, TLBIALL

1:  read_cp15   r0, SCTLR
    bic         r0, r0, #SCTLR_TRE
    bic         r0, r0, #SCTLR_A
    orr         r0, r0, #(SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN)
    orr         r0, r0, #(SCTLR_I | SCTLR_RR)
    orr         r0, r0, #SCTLR_U
    beq         2f

    orr         r0, r0, #SCTLR_M
    read_cp15   r6, TTBCR
    bic         r6, r6, #TTBCR_EAE
    bic         r6, r6, #(TTBCR_PD0 | TTBCR_N)
    mov         r1, #DACR_DOMAIN_0_CLIENT   @ a manager would ignore SECTION_XN
    write_cp15  r3, TTBR0
    write_cp15  r1, DACR
    write_cp15  r6, TTBCR

2:  write_cp15  r2, CP15ISB
    write_cp15  r0, SCTLR
    read_cp15   r0, SCTLR
    write_cp15  r2, CP15ISB
    mov         pc, r12
end_function

    code_section .head.cache_off

@ Turns the MMU and the data cache off; the instruction cache keeps its state.
@ Relies on the flush before it to have enabled the barriers.
function mmu_off_v7
    read_cp15   r0, SCTLR
    bic         r0, r0, #(SCTLR_M | SCTLR_C)
    write_cp15  r0, SCTLR
    mov         r0, #0
    write_cp15  r0, TLBIALL
    write_cp15  r0, BPIALL
    write_cp15  r0, CP15DSB
    write_cp15  r0, CP15ISB
    return
end_function

    code_section .head.cache_flush

@ Flushes r0 up to r11, which is never empty.  By address, since only that reaches an outer cache.
function flush_range_v7
    enable_cp15_barriers r10
    mov         r10, #0
    tst         kernel, #CACHES_DEFERRED
    bne         .Linvalidate_instructions

    read_cp15   r1, ID_MMFR1
    tst         r1, #ID_MMFR1_L1_HARVARD_CACHE
    beq         .Lby_address
    write_cp15  r10, CLEAN_INVALIDATE_DCACHE
    b           .Linvalidate_instructions

.Lby_address:
    read_cp15   r1, CTR
    mov         r1, r1, lsr #CTR_DMINLINE_SHIFT
    and         r1, r1, #CTR_DMINLINE_MASK
    mov         r2, #4
    mov         r1, r2, lsl r1              @ the line length
    sub         r2, r1, #1
    bic         r0, r0, r2
    sub         r11, r11, #1
    bic         r11, r11, r2                @ the last line
1:  write_cp15  r0, DCCIMVAC
    cmp         r0, r11
    add         r0, r0, r1
    blo         1b

.Linvalidate_instructions:
    write_cp15  r10, CP15DSB
    write_cp15  r10, ICIALLU
    write_cp15  r10, CP15DSB
    write_cp15  r10, CP15ISB
    return
end_function
