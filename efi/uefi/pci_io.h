#pragma once

#include "efi/uefi/types.h"

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID =
    make_guid(0x4cf5b200, 0x68b8, 0x4ca5, 0x9eec, 0xb23e3f50029a);

enum EFI_PCI_IO_PROTOCOL_WIDTH : uint32_t { EfiPciIoWidthUint16 = 1 };

struct EFI_PCI_IO_PROTOCOL;

using EFI_PCI_IO_PROTOCOL_CONFIG = EFI_STATUS (*)(EFI_PCI_IO_PROTOCOL*, EFI_PCI_IO_PROTOCOL_WIDTH,
                                                  uint32_t offset, UINTN count, void* buffer);

struct EFI_PCI_IO_PROTOCOL {
    void *PollMem, *PollIo, *Mem[2], *Io[2];
    struct {
        EFI_PCI_IO_PROTOCOL_CONFIG Read, Write;
    } Pci;
    void *CopyMem, *Map, *Unmap, *AllocateBuffer, *FreeBuffer, *Flush;
    auto(*GetLocation)(EFI_PCI_IO_PROTOCOL*, UINTN* segment, UINTN* bus, UINTN* device,
                       UINTN* function) -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_PCI_IO_PROTOCOL, Pci, 0x18);
ASSERT_OFFSET_32(EFI_PCI_IO_PROTOCOL, GetLocation, 0x38);
