/* Linked at 0 with every section at its file offset; the image runs at any multiple of 4. */

#include "image/image_layout.h"
#include "lib/arm_architecture.h"

ENTRY(image_header)

SECTIONS
{
    .header 0 : { KEEP(*(.header)) }

    .text ALIGN(PE_SECTION_ALIGNMENT) : {
        code_start = .;
        *(.head.entry)
        entry_end = .;

        /* The kernel may end anywhere up to here. */
        *(.head.startup)
        *(.head.link_time_words)
        *(.head.cache_on_entry)
        *(.head.cache_on)
        *(.head.switch_mmu_on)

        /* From here to the end of resume_from_efi runs while the firmware's MMU goes off. */
        *(.head.cache_dispatcher)
        *(.head.cache_off_entry)
        *(.head.cache_off)
        *(.head.cache_flush_entry)
        *(.head.cache_flush)
        cache_routines_end = .;
        *(.head.handoff)
        *(.head.efi_reentry)

        *(.head.hyp_stub)
        *(.text .text.*)
    }
    .build_constants : { *(.build_constants) }
    .rodata : { *(.rodata .rodata.*) }
    .payload : { *(.payload) }

    .data ALIGN(PE_SECTION_ALIGNMENT) : {
        data_start = .;
        got_start = .;
        *(.got)
        got_end = .;
        *(.got.plt) /* three unused words that the linker insists on */
        *(.data .data.*)
        . = ALIGN(PE_FILE_ALIGNMENT);
        data_end = .;
    }

    .bss : {
        bss_start = .;
        *(.bss .bss.*)
        . = ALIGN(8);
        bss_end = .;
    }
    boot_stack = bss_end;
    boot_stack_top = boot_stack + BOOT_STACK_SIZE;
    decompressor_heap = boot_stack_top;
    decompressor_heap_end = decompressor_heap + DECOMPRESSOR_HEAP_SIZE;

    .init_array : { KEEP(*(.init_array*)) }
    /DISCARD/ : { *(.ARM.exidx* .ARM.extab*) }
}

/* The declared image takes in the heap, or firmware could hand that memory to someone else. */
pe_image_size = ALIGN(decompressor_heap_end, PE_FILE_ALIGNMENT);
pe_code_size = data_start - code_start;
pe_data_file_size = data_end - data_start;
pe_data_memory_size = pe_image_size - data_start;

uefi_kernel_room = KERNEL_WINDOW_OFFSET + KERNEL_WINDOW_SIZE - KERNEL_OFFSET;

#define IN_ORDER(first, second, third) ((first) < (second) && (second) < (third))

ASSERT(SIZEOF(.init_array) == 0, "a static constructor: nothing would run it")

ASSERT(boot_entry == ADDR(.text),
       "boot_entry must open the code: the branch to it is one of the fixed words of the header")

ASSERT(cache_routines_end - fixup_and_decompress <= RELOCATION_GAP - RELOCATION_ALIGNMENT,
       "the code up to the end of the cache routines outgrows RELOCATION_GAP: the copy of the image would overwrite the flush routine before it is called")

ASSERT(fixup_and_decompress == entry_end,
       "something that is needed later lies before fixup_and_decompress, where the kernel may overwrite it")

ASSERT(IN_ORDER(turn_caches_on, mmu_on_v7, switch_mmu_on) &&
       IN_ORDER(turn_caches_on, build_section_page_table, switch_mmu_on) &&
       IN_ORDER(switch_mmu_on, run_processor_cache_op, processor_cache_ops_table) &&
       IN_ORDER(processor_cache_ops_table, turn_caches_off, mmu_off_v7) &&
       IN_ORDER(mmu_off_v7, flush_caches_for_range, flush_range_v7) &&
       IN_ORDER(flush_range_v7, handoff_hyp_vectors, resume_from_efi) &&
       IN_ORDER(handoff_hyp_vectors, jump_to_kernel, resume_from_efi),
       "the cache routines and the hand-off are out of order: resume_from_efi cleans them as one range")

ASSERT(installed_hyp_vectors % VECTOR_TABLE_ALIGNMENT == 0 &&
       handoff_hyp_vectors % VECTOR_TABLE_ALIGNMENT == 0,
       "a HYP vector table is not 32-byte aligned, as HVBAR requires")
