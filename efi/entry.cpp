#include <stdint.h>

// The PE/COFF entry point. There is no EFI stub yet.
extern "C" uint32_t uefi_boot_entry()
{
    constexpr uint32_t EFI_UNSUPPORTED = 0x80000003;
    return EFI_UNSUPPORTED;
}
