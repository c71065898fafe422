#pragma once

#include "efi/uefi/system_table.h"

// The PE/COFF entry point. Returns only if the boot fails.
extern "C" EFI_STATUS uefi_boot_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table);
