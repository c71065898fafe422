#include "lib/assembly.inc"

.macro cp15_reader name, register:vararg
function \name
    read_cp15   r0, \register
    return
end_function
.endm

    code_section .text.system_registers

function read_cpsr
    mrs         r0, cpsr
    return
end_function

    cp15_reader read_sctlr, SCTLR
    cp15_reader read_hsctlr, HSCTLR
    cp15_reader read_id_mmfr0, ID_MMFR0
