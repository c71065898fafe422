/* A raw, position-independent program that starts at its first byte and has no writable data. */
SECTIONS
{
    .text 0 : {
        KEEP(*(.text.start))
        *(.text .text.* .rodata .rodata.*)
        . = ALIGN(4);
    }
    .data : { *(.got* .data* .bss*) }
    /DISCARD/ : { *(.ARM.exidx*) }
}

ASSERT(SIZEOF(.data) == 0, "a raw program has no writable data: nothing would set it up")
