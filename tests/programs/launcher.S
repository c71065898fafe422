@ Starts an image in ways that no firmware at hand does.  The test appends five words: the mode
@ to switch to, or 0; r0, r1 and r2; and where to branch.

#include "lib/assembly.inc"

#define VBAR 0, c12, c0, 0

    code_section .text.start

function vectors
    b           launch
    b           .
    b           semihosting_host
    .rept       5
    b           .
    .endr
end_function

@ Answers the request for supervisor mode by returning without leaving it.
function semihosting_host
    ldr         r3, [lr, #-4]
    ldr         r10, =(0xef000000 | SEMIHOSTING_SVC)
    cmp         r3, r10
    cmpeq       r0, #SEMIHOSTING_ENTER_SVC
    bne         .
    mvn         r1, #0
    return
    .ltorg
end_function

function launch
    adr         r0, vectors
    write_cp15  r0, VBAR
    adr         r4, .Larguments
    ldr         r0, [r4], #4
    cmp         r0, #0
    msrne       cpsr_c, r0
    ldmia       r4, {r0-r2, pc}
end_function

.Larguments:
