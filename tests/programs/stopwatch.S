@ Has the demo kernel report the generic timer's count: its low word as r1, its high word as r2.

#include "lib/assembly.inc"

    code_section .text.start

    armv7       mrrc p15, 0, r1, r2, c14    @ CNTPCT
