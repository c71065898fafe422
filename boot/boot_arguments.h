// The ways into the boot decompressor, and the way out.
//
// boot_loader_entry_convention, at the image's first byte:
//   r1  machine number
//   r2  boot tag list or device tree, clear of all that docs/booting.md shows being written
//   MMU off; any privileged mode, or user mode under a semihosting host
//
// efi_handoff_convention: the arguments of resume_from_efi, after ExitBootServices.
//
// kernel_entry_convention, at the kernel's first byte:
//   r0  0
//   r1  the boot loader's r1, or NO_MACHINE_NUMBER under UEFI
//   r2  the boot loader's r2, or the EFI stub's device tree
//   MMU and data cache off, the kernel cleaned to memory
//   HYP mode if the image was entered in it; else SVC mode, from a boot loader with IRQ and FIQ
//   masked, under UEFI with the firmware's masks
#pragma once

#define NO_MACHINE_NUMBER 0xffffffff

#ifndef __ASSEMBLER__
#include <stdint.h>

extern "C" [[noreturn]] void resume_from_efi(uint32_t kernel_execution_address,
                                             const void* device_tree_blob, uint32_t tree_size);
#endif
