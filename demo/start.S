@ The demo kernel's first instructions, and its way to the emulator.  It runs on any processor.

#include "lib/assembly.inc"

    code_section .text.start

@ The stack takes the place of the page directory, so the kernel's own bytes stay as they arrived.
function demo_start
    adr         sp, demo_start
    test_hyp_mode cpsr, r4
    beq         1f
    read_cp15   r5, SCTLR
    b           2f
1:  read_cp15   r5, HSCTLR
2:  mrs         r4, cpsr
    mov         r3, sp
    bic         sp, sp, #7
    push        {r0-r5}
    mov         r0, sp
    b           demo_main
end_function

function semihosting_call
    mov         r2, lr                      @ a host that takes the exception loses SVC mode's lr
    svc         #SEMIHOSTING_SVC
    mov         pc, r2
end_function
