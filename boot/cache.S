@ One interface to the caches of every processor.
@
@ The three entries keep r4, r5, r7, r8 and sp; all but turn_caches_on keep r6 too.  Any other
@ register may change.  The routine of the processor's row is entered with r9 = MIDR and returns
@ straight to the entry's caller.

#include "boot/head.inc"

#define ROW_CACHE_ON    8
#define ROW_CACHE_OFF   12
#define ROW_FLUSH       16
#define ROW_SIZE        20

    code_section .head.cache_on_entry

@ Needs the MMU off and CACHES_DEFERRED clear.  May write the page directory below the kernel.
function turn_caches_on
    mov         r3, #ROW_CACHE_ON
    b           run_processor_cache_op
end_function

    code_section .head.cache_off_entry

@ Turns the MMU and the data cache off.  Writes nothing back: flush first.
function turn_caches_off
    mov         r3, #ROW_CACHE_OFF
    b           run_processor_cache_op
end_function

    code_section .head.cache_flush_entry

@ Cleans at least r0 up to r1 to memory and invalidates the instruction cache.  The row's routine
@ finds the range in r0 and r11.
function flush_caches_for_range
    mov         r11, r1
    mov         r3, #ROW_FLUSH
    b           run_processor_cache_op
end_function

    code_section .head.cache_dispatcher

@ Executes the slot at offset r3 of the first row that matches the processor.
function run_processor_cache_op
    adr         r12, processor_cache_ops_table
    read_cp15   r9, MIDR
1:  ldmia       r12, {r1, r2}
    eor         r1, r1, r9
    tst         r1, r2
    addeq       pc, r12, r3
    add         r12, r12, #ROW_SIZE
    b           1b
end_function

.macro processor id, mask, cache_on, cache_off, flush
    .word       \id, \mask
    .irp        routine, \cache_on, \cache_off, \flush
    .ifc        \routine, none
    return
    .else
    b           \routine
    .endif
    .endr
.endm

object processor_cache_ops_table
    @         MIDR        mask        cache on                 cache off        flush
    processor 0x41000000, 0xff00f000, none,                    none,            none                  @ ARM6
    processor 0x41007000, 0xfff8fe00, none,                    none,            none                  @ ARM7, ARM710
    processor 0x41807200, 0xffffff00, mmu_on_classic,          mmu_off_classic, none                  @ ARM720T
    processor 0x41007400, 0xff00ff00, mpu_unified_on,          mpu_unified_off, mpu_unified_flush     @ ARM740T
    processor 0x41009400, 0xff00ff00, mpu_split_on,            mpu_split_off,   mpu_split_flush       @ ARM940T, ARM946
    processor 0x41069260, 0xff0ffff0, mmu_on_classic,          mmu_off_classic, flush_test_clean_loop @ ARM926
    processor 0x00007000, 0x0000f000, none,                    none,            none                  @ any other ARM7
    processor 0x4401a100, 0xffffffe0, mmu_on_classic,          mmu_off_classic, flush_by_reading      @ SA-110, SA-1100
    processor 0x6901b110, 0xfffffff0, mmu_on_classic,          mmu_off_classic, flush_by_reading      @ SA-1110
    processor 0x56056900, 0xffffff00, mmu_on_classic,          mmu_off_classic, flush_by_reading      @ PXA9xx
    processor 0x56158000, 0xfffff000, mmu_on_classic,          mmu_off_classic, flush_test_clean_loop @ PXA168
    processor 0x56050000, 0xff0f0000, mmu_on_classic,          mmu_off_classic, flush_test_clean_loop @ Feroceon
    processor 0x66015261, 0xff01fff1, mmu_on_invalidate_first, mmu_off_classic, flush_whole_dcache    @ FA526
    processor 0x00020000, 0x000f0000, mmu_on_classic,          mmu_off_classic, flush_by_reading      @ ARMv4T
    processor 0x00050000, 0x000f0000, mmu_on_classic,          mmu_off_classic, flush_by_reading      @ ARMv5TE
    processor 0x00060000, 0x000f0000, mmu_on_classic,          mmu_off_classic, flush_test_clean_loop @ ARMv5TEJ
    processor 0x0007b000, 0x000ff000, mmu_on_unaligned_model,  mmu_off_classic, flush_whole_v6        @ ARMv6
    processor 0x000f0000, 0x000f0000, mmu_on_v7,               mmu_off_v7,      flush_range_v7        @ CPUID scheme
    processor 0x00000000, 0x00000000, none,                    none,            none                  @ ends every search
end_object
