@ Has the demo kernel report, as r1, the command register of a PCI device of QEMU's virt board.

#include "lib/assembly.inc"

#define CONFIGURATION_SPACE 0x3f000000      /* with highmem=off */
#define SLOT                8
#define COMMAND_REGISTER    4

    code_section .text.start

    mov         r1, #CONFIGURATION_SPACE
    add         r1, r1, #(SLOT << 15)
    ldrh        r1, [r1, #COMMAND_REGISTER]
