@ The identity map under which the decompression runs: a data cache works only with the MMU on.

#include "boot/head.inc"

#define WINDOW_ALIGNMENT    0x40000
#define WINDOW_SIZE         0x10000000
#define SECTION_COMMON      (SECTION_AP_FULL_ACCESS | SECTION_TYPE)

    code_section .head.cache_on

@ Writes the page_directory below the kernel and returns its address in r3.  The 256 MiB from there,
@ which we take for RAM, and our own code get the attributes in r6; all else may be a device.
@ Changes r0 to r2, r9 and r10.
function build_section_page_table
    sub         r3, kernel, #PAGE_DIRECTORY_SIZE
    ldr         r0, =(PAGE_DIRECTORY_SIZE - 1)
    bic         r3, r3, r0
    ldr         r0, =(WINDOW_ALIGNMENT - 1)
    bic         r9, r3, r0
    add         r10, r9, #WINDOW_SIZE       @ if this wraps, no section lies between r9 and r10

    mov         r0, r3
    ldr         r1, =SECTION_COMMON
1:  cmp         r1, r9
    cmphs       r10, r1
    orrhs       r2, r1, r6
    orrlo       r2, r1, #SECTION_XN
    str         r2, [r0], #4
    adds        r1, r1, #SECTION_SIZE
    bcc         1b                          @ until r1 is round at SECTION_COMMON again

    mov         r0, pc
    mov         r0, r0, lsr #SECTION_SHIFT
    orr         r2, r1, r6
    orr         r2, r2, r0, lsl #SECTION_SHIFT
    add         r0, r3, r0, lsl #2
    str         r2, [r0]
    add         r2, r2, #SECTION_SIZE
    str         r2, [r0, #4]
    return
    .ltorg
end_function

    code_section .head.switch_mmu_on

@ Turns a classic MMU on with the page directory at r3 and the other control bits in r0.
@ Changes r0 and r1.
function switch_mmu_on
    orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
    mov         r1, #DACR_ALL_MANAGER
    write_cp15  r3, TTBR0
    write_cp15  r1, DACR
    b           1f

    .balign     32                          @ one cache line: nothing is fetched in mid-switch
1:  write_cp15  r0, SCTLR
    read_cp15   r0, SCTLR
    sub         pc, lr, r0, lsr #32         @ a return that has to wait for the read
end_function
