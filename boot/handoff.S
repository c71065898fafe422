@ The last steps into the kernel.  They run as the MMU goes off, so they lie in the range that
@ resume_from_efi cleans to memory.

#include "boot/head.inc"

    code_section .head.handoff

    hyp_vectors handoff_hyp_vectors, from_hyp=hyp_mmu_off_then_enter, from_svc=jump_to_kernel

@ Enters the kernel, which must have been flushed, in the mode that the SPSR asks for.
function hand_off_to_kernel
    bl          turn_caches_off
    test_hyp_mode spsr, r0
    bne         jump_to_kernel

    adr         r0, handoff_hyp_vectors
    bl          request_hyp_vectors         @ in HYP mode, this call already enters the kernel
    armv7       hvc 0
end_function

@ For a decompression that ran in HYP mode, on the firmware's translation tables.
function hyp_mmu_off_then_enter
    read_cp15   r0, HSCTLR
    bic         r0, r0, #(SCTLR_M | SCTLR_C)
    write_cp15  r0, HSCTLR
    armv7       isb
end_function

@ Completes the kernel_entry_convention.
function jump_to_kernel
    mov         r0, #0
    mov         r1, machine_number
    mov         r2, boot_data
    mov         pc, kernel
end_function
