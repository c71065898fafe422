@ What boot loaders and firmware read; the image itself reads none of it.  The image is linked at 0
@ with every section at its file offset, so an address here is an offset and an RVA as well.

#include "image/image_layout.h"
#include "lib/assembly.inc"

#define IMAGE_MAGIC                     0x016f2818
#define LITTLE_ENDIAN_FLAG              0x04030201
#define TABLE_MARKER                    0x45454545
#define KERNEL_SIZE_TAG                 0x5a534c4b  /* "KLSZ" */

#define IMAGE_FILE_MACHINE_THUMB        0x01c2      /* UEFI's type for ARM and Thumb code alike */
#define IMAGE_FILE_EXECUTABLE_IMAGE     0x0002
#define IMAGE_FILE_LINE_NUMS_STRIPPED   0x0004
#define IMAGE_FILE_32BIT_MACHINE        0x0100
#define IMAGE_FILE_DEBUG_STRIPPED       0x0200
#define PE32_MAGIC                      0x010b
#define IMAGE_SUBSYSTEM_EFI_APPLICATION 10
#define DATA_DIRECTORY_COUNT            6
#define IMAGE_SCN_CNT_CODE              0x00000020
#define IMAGE_SCN_CNT_INITIALIZED_DATA  0x00000040
#define IMAGE_SCN_MEM_EXECUTE           0x20000000
#define IMAGE_SCN_MEM_READ              0x40000000
#define IMAGE_SCN_MEM_WRITE             0x80000000

.macro section_header name, start, memory_size, file_size, characteristics:vararg
1:  .ascii      "\name"
    .org        1b + 8
    .word       \memory_size                @ VirtualSize
    .word       \start                      @ VirtualAddress
    .word       \file_size                  @ SizeOfRawData
    .word       \start                      @ PointerToRawData
    .word       0, 0                        @ PointerToRelocations, PointerToLinenumbers
    .short      0, 0                        @ NumberOfRelocations, NumberOfLinenumbers
    .word       \characteristics
.endm

    code_section .header

@ A boot loader executes this; firmware reads it as the DOS header.
function image_header
    .rept       2
    eor         r5, r5, #0x4d000            @ begins with the bytes "MZ"; the second undoes the first
    .endr
    .rept       6
    mov         r0, r0
    .endr
    b           boot_entry

    .word       IMAGE_MAGIC
    .word       0                           @ start address: the image runs anywhere
    .word       data_end
    .word       LITTLE_ENDIAN_FLAG
    .word       TABLE_MARKER
    .word       build_constant_table
    .word       pe_header                   @ e_lfanew
end_function

object pe_header
    .ascii      "PE\0\0"
    .short      IMAGE_FILE_MACHINE_THUMB    @ Machine
    .short      2                           @ NumberOfSections
    .word       0                           @ TimeDateStamp
    .word       0, 0                        @ PointerToSymbolTable, NumberOfSymbols
    .short      .Lsection_table - .Loptional_header
    .short      IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_LINE_NUMS_STRIPPED | \
                IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DEBUG_STRIPPED

.Loptional_header:
    .short      PE32_MAGIC
    .byte       2, 20                       @ MajorLinkerVersion, MinorLinkerVersion
    .word       pe_code_size                @ SizeOfCode
    .word       pe_data_memory_size         @ SizeOfInitializedData
    .word       0                           @ SizeOfUninitializedData
    .word       uefi_boot_entry             @ AddressOfEntryPoint
    .word       code_start                  @ BaseOfCode
    .word       data_start                  @ BaseOfData
    .word       0                           @ ImageBase
    .word       PE_SECTION_ALIGNMENT
    .word       PE_FILE_ALIGNMENT
    .short      0, 0                        @ operating system version
    .short      1, 0                        @ image version
    .short      0, 0                        @ subsystem version
    .word       0                           @ Win32VersionValue
    .word       pe_image_size               @ SizeOfImage
    .word       code_start                  @ SizeOfHeaders
    .word       0                           @ CheckSum
    .short      IMAGE_SUBSYSTEM_EFI_APPLICATION
    .short      0                           @ DllCharacteristics
    .word       0, 0, 0, 0                  @ stack and heap: reserve, commit
    .word       0                           @ LoaderFlags
    .word       DATA_DIRECTORY_COUNT        @ NumberOfRvaAndSizes
    .space      DATA_DIRECTORY_COUNT * 8    @ all empty; a signing tool fills in the fifth

.Lsection_table:
    section_header .text, code_start, pe_code_size, pe_code_size, \
                IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ
    section_header .data, data_start, pe_data_memory_size, pe_data_file_size, \
                IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE
end_object

    .rept       2
    armv7       nop
    .endr

    .section    .build_constants, "a"
    .balign     4

@ Records that each begin with their length in words and a tag.  A length of 0 ends the list.
object build_constant_table
    .word       (1f - .) / 4
    .word       KERNEL_SIZE_TAG
    .word       payload_size_word
    .word       BUILD_VALUE
    .word       KERNEL_OFFSET
    .word       DECOMPRESSOR_HEAP_SIZE
1:  .word       0
end_object
