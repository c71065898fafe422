// The build constants. Shared by assembly, C++ and the linker script.
#pragma once

// The kernel runs this far above the start of RAM, or above the base that the EFI stub chose.
#define KERNEL_OFFSET 0x8000
// Directly below the kernel.
#define PAGE_DIRECTORY_SIZE 0x4000

// Behind the file's end and the BSS, in this order.
#define BOOT_STACK_SIZE 0x1000
#define DECOMPRESSOR_HEAP_SIZE 0x10000

// What the EFI stub reserves for the page directory and the kernel, and where above its base.
#define KERNEL_WINDOW_OFFSET 0x3000
#define KERNEL_WINDOW_SIZE 0x2000000

// An image that has to move goes to the kernel's end plus the gap, rounded down to the alignment.
#define RELOCATION_GAP 0x900
#define RELOCATION_ALIGNMENT 0x100

#define PE_SECTION_ALIGNMENT 0x1000
#define PE_FILE_ALIGNMENT 0x200

#ifndef __ASSEMBLER__
#include <stdint.h>

// The .xz stream, and the end of the size word behind it.
extern "C" const uint8_t payload_stream[];
extern "C" const uint8_t payload_end[];
#endif
