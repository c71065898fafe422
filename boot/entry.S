@ The boot-loader road, up to where the image no longer moves.

#include "boot/head.inc"

#define RAM_START_MASK  0xf8000000          /* the image lies in the first 128 MiB of RAM */
#define COPY_UNIT       32                  /* eight registers */

    code_section .head.entry

@ Entered by the boot_loader_entry_convention.
function boot_entry
    mrs         r5, cpsr                    @ r5 and r6 for now: FIQ mode banks r8 to r12
    bl          setup_hyp_stub
    mov         machine_number, r1
    mov         r6, r2

    tst         r5, #PSR_MODE_PRIVILEGED
    bne         1f
    mov         r0, #SEMIHOSTING_ENTER_SVC
    svc         #SEMIHOSTING_SVC
1:  enter_svc_mode
    msr         spsr_cxsf, r5
    mov         boot_data, r6

    locate      sp, distance_to_stack_top, r0
    and         r0, pc, #RAM_START_MASK
    mov         r1, boot_data
    bl          validate_memory_start
    add         kernel, r0, #KERNEL_OFFSET

    @ With the kernel just above us, the page directory below it would land on the image.
    locate      r1, distance_to_early_cache_limit, r0
    mov         r0, pc
    cmp         r0, kernel
    cmplo       kernel, r1
    orrlo       kernel, kernel, #CACHES_DEFERRED
    blhs        turn_caches_on
end_function

@ Goes on to the decompression unless the kernel or its page directory would overwrite something
@ that is still needed.  Runs a second time in the copy, where nothing is in the way.
function resume_after_copy
    locate      sp, distance_to_stack_top, r0
    add         r10, sp, #(DECOMPRESSOR_HEAP_SIZE + PAGE_DIRECTORY_SIZE)
    cmp         kernel, r10
    bhs         fixup_and_decompress

    bl          read_kernel_size
    add         r10, kernel, r0
    load_address r0, fixup_and_decompress
    cmp         r10, r0
    bls         fixup_and_decompress
end_function

@ Copies the image, from resume_after_copy to the end of its data, to above the kernel's end in r10
@ and continues there.  The distance is a multiple of 32, which keeps the vector tables aligned.
function relocate_image
    add         r10, r10, #RELOCATION_GAP
    bic         r10, r10, #(RELOCATION_ALIGNMENT - 1)
    adr         r5, resume_after_copy
    bic         r5, r5, #(COPY_UNIT - 1)    @ r5 is the source, r10 the destination

    @ The copy may overwrite the HYP stub, so it is asked while it can still answer.
    test_hyp_mode spsr, r0
    load_address r0, installed_hyp_vectors
    sub         r0, r0, r5
    add         r0, r0, r10
    bleq        request_hyp_vectors

    locate      r6, distance_to_data_end, r0
    add         r6, r6, #(COPY_UNIT - 1)
    bic         r6, r6, #(COPY_UNIT - 1)
    sub         r9, r6, r5
    add         r9, r9, r10
1:  ldmdb       r6!, {r0-r3, r10-r12, lr}   @ downwards, since the two may overlap
    stmdb       r9!, {r0-r3, r10-r12, lr}
    cmp         r6, r5
    bhi         1b

    sub         r6, r9, r5                  @ r6: how far the image has moved
    mov         r0, r9
    add         r1, sp, r6
    bl          flush_caches_for_range
    adr         r0, resume_after_copy
    add         pc, r0, r6
end_function
