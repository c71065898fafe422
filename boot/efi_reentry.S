@ The UEFI road, from the EFI stub to where the two roads meet.

#include "boot/boot_arguments.h"
#include "boot/head.inc"

    code_section .head.efi_reentry

@ Entered by the efi_handoff_convention: r0 = kernel address, r1 = device tree, r2 = its size.
@ A firmware that runs with its MMU on keeps it, and its caches, until the hand-off.
function resume_from_efi
    mov         kernel, r0
    mov         boot_data, r1
    mov         r6, r2

    @ The firmware need not have cleaned our code as far as memory, where the last steps are fetched.
    load_address r0, run_processor_cache_op
    adr         r1, .Ldistance_to_stack_top
    bl          flush_caches_for_range

    mrs         r0, cpsr
    msr         spsr_cxsf, r0
    test_hyp_mode cpsr, r0
    beq         .Lin_hyp_mode

    read_cp15   r0, SCTLR
    tst         r0, #SCTLR_M
    orreq       kernel, kernel, #CACHES_DEFERRED
    b           .Lmode_settled

.Lin_hyp_mode:
    read_cp15   r0, HSCTLR
    tst         r0, #SCTLR_M
    beq         .Lhyp_mmu_is_off

    bic         r0, r0, #SCTLR_TE           @ our vectors are ARM code
    write_cp15  r0, HSCTLR
    load_address r0, handoff_hyp_vectors
    write_cp15  r0, HVBAR
    armv7       isb
    b           .Lmode_settled

.Lhyp_mmu_is_off:                           @ our page directory only serves SVC mode
    mov         r9, kernel
    bl          setup_hyp_stub
    enter_svc_mode
    mov         r0, #PSR_MODE_HYP
    msr         spsr_cxsf, r0
    orr         kernel, r9, #CACHES_DEFERRED

.Lmode_settled:
    mov         r0, boot_data
    add         r1, boot_data, r6
    bl          flush_caches_for_range

    locate      sp, .Ldistance_to_stack_top, r0
    mov         machine_number, #NO_MACHINE_NUMBER
    b           fixup_and_decompress

.Ldistance_to_stack_top:
    .word       boot_stack_top - .
end_function
