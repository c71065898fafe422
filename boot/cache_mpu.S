@ Cache routines of the ARMv4 and ARMv5 processors with a protection unit in place of an MMU.
@ Region 7, which outranks the others, is made to cover everything.

#include "boot/cache_legacy.inc"

#define WHOLE_ADDRESS_SPACE     0x3f        /* base 0, 4 GiB, enabled */
#define REGION_7                (1 << 7)
#define REGION_7_FULL_ACCESS    (3 << 14)

@ The operand of CLEAN_INVALIDATE_DCACHE_INDEX.
#define SEGMENT_SHIFT           5
#define SEGMENT_COUNT           8
#define ENTRY_SHIFT             26
#define ENTRY_COUNT             64

    code_section .head.cache_on

function mpu_split_on
    mov         r0, #WHOLE_ADDRESS_SPACE
    write_cp15  r0, MPU_DATA_REGION_7
    write_cp15  r0, MPU_INSTRUCTION_REGION_7
    mov         r0, #REGION_7
    write_cp15  r0, MPU_DATA_CACHEABLE
    write_cp15  r0, MPU_INSTRUCTION_CACHEABLE
    write_cp15  r0, MPU_BUFFERABLE
    mov         r0, #REGION_7_FULL_ACCESS
    write_cp15  r0, MPU_INSTRUCTION_ACCESS
    write_cp15  r0, MPU_DATA_ACCESS

    mov         r1, #0
    write_cp15  r1, DRAIN_WRITE_BUFFER
    write_cp15  r1, ICIALLU
    write_cp15  r1, INVALIDATE_DCACHE
    read_cp15   r0, SCTLR
    orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D)
    orr         r0, r0, #SCTLR_I
    write_cp15  r0, SCTLR
    write_cp15  r1, ICIALLU
    write_cp15  r1, INVALIDATE_DCACHE
    return
end_function

function mpu_unified_on
    mov         r0, #WHOLE_ADDRESS_SPACE
    write_cp15  r0, MPU_DATA_REGION_7
    mov         r0, #REGION_7
    write_cp15  r0, MPU_DATA_CACHEABLE
    write_cp15  r0, MPU_BUFFERABLE
    mov         r0, #REGION_7_FULL_ACCESS
    write_cp15  r0, MPU_DATA_ACCESS

    mov         r1, #0
    write_cp15  r1, INVALIDATE_MPU_CACHE
    read_cp15   r0, SCTLR
    orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
    write_cp15  r0, SCTLR
    write_cp15  r1, INVALIDATE_MPU_CACHE
    return
end_function

    code_section .head.cache_off

function mpu_split_off
    stop_data_caching
    write_cp15  r0, DRAIN_WRITE_BUFFER
    write_cp15  r0, INVALIDATE_DCACHE
    write_cp15  r0, ICIALLU
    return
end_function

function mpu_unified_off
    stop_data_caching
    write_cp15  r0, INVALIDATE_MPU_CACHE
    return
end_function

    code_section .head.cache_flush

function mpu_split_flush
    return_if_caches_deferred
    mov         r1, #((SEGMENT_COUNT - 1) << SEGMENT_SHIFT)
1:  orr         r0, r1, #((ENTRY_COUNT - 1) << ENTRY_SHIFT)
2:  write_cp15  r0, CLEAN_INVALIDATE_DCACHE_INDEX
    subs        r0, r0, #(1 << ENTRY_SHIFT)
    bhs         2b
    subs        r1, r1, #(1 << SEGMENT_SHIFT)
    bhs         1b
    invalidate_instructions_and_return
end_function

@ This cache writes through, so there is nothing to clean.
function mpu_unified_flush
    return_if_caches_deferred
    mov         r0, #0
    write_cp15  r0, INVALIDATE_MPU_CACHE
    return
end_function
