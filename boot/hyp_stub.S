@ The way back to HYP mode for an image that was entered there and does its work in SVC mode.
@
@ hyp_stub_call_convention: hvc #0 from SVC mode with a request in r0 and its argument in r1.
@ The result comes back in r0; every other register is kept.

#include "boot/head.inc"

#define HYP_SET_VECTORS 0                   /* r1: the new HVBAR.  Returns 0 */
#define HYP_BRANCH      1                   /* r1: where to go on in HYP mode.  Does not return */
#define HYP_BAD_REQUEST 0x0badca11

    code_section .head.hyp_stub

    hyp_vectors installed_hyp_vectors, from_svc=hyp_stub_service

function hyp_stub_service
    cmp         r0, #HYP_BRANCH
    beq         1f
    cmp         r0, #HYP_SET_VECTORS
    ldrne       r0, =HYP_BAD_REQUEST
    bne         2f
    write_cp15  r1, HVBAR
2:  armv7       eret
1:  armv7       bx r1
    .ltorg
end_function

@ Points HVBAR at r0.  Changes r0 and r1.
function request_hyp_vectors
    mov         r1, r0
    mov         r0, #HYP_SET_VECTORS
    armv7       hvc 0
    return
end_function

@ In HYP mode, installs the stub and leaves nothing trapped or translated; in any other mode does
@ nothing.  Returns in the same mode.  Changes r7.
function setup_hyp_stub
    test_hyp_mode cpsr, r7
    return      ne

    adr         r7, installed_hyp_vectors
    write_cp15  r7, HVBAR

    mov         r7, #0
    write_cp15  r7, HCR
    write_cp15  r7, HCPTR
    write_cp15  r7, HSTR
    write_cp15  r7, HSCTLR

    read_cp15   r7, HDCR
    and         r7, r7, #HDCR_HPMN
    write_cp15  r7, HDCR

    @ A processor that resets into HYP mode leaves these bits of SVC mode's register unknown.
    read_cp15   r7, SCTLR
    orr         r7, r7, #SCTLR_CP15BEN
    bic         r7, r7, #(SCTLR_ITD | SCTLR_SED)
    bic         r7, r7, #(SCTLR_WXN | SCTLR_UWXN)
    write_cp15  r7, SCTLR

    @ What SVC mode reads as MIDR and MPIDR.
    read_cp15   r7, MIDR
    write_cp15  r7, VPIDR
    read_cp15   r7, MPIDR
    write_cp15  r7, VMPIDR

    read_cp15   r7, ID_PFR1
    tst         r7, #ID_PFR1_GIC
    return      eq

    read_cp15   r7, ICC_HSRE
    orr         r7, r7, #(ICC_HSRE_SRE | ICC_HSRE_ENABLE)
    write_cp15  r7, ICC_HSRE
    armv7       isb
    read_cp15   r7, ICC_HSRE
    tst         r7, #ICC_HSRE_SRE           @ a higher level may keep the system registers off
    return      eq

    mov         r7, #0
    write_cp15  r7, ICH_HCR
    return
end_function
