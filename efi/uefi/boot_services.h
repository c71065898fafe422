#pragma once

#include "efi/uefi/device_path.h"
#include "efi/uefi/memory_descriptor.h"

enum EFI_ALLOCATE_TYPE : uint32_t { AllocateMaxAddress = 1, AllocateAddress = 2 };
enum EFI_LOCATE_SEARCH_TYPE : uint32_t { ByProtocol = 2 };
enum EFI_TIMER_DELAY : uint32_t { TimerRelative = 2 };

constexpr uint32_t EVT_TIMER = 0x80000000;

struct EFI_BOOT_SERVICES {
    EFI_TABLE_HEADER Hdr;
    void *RaiseTPL, *RestoreTPL;

    auto(*AllocatePages)(EFI_ALLOCATE_TYPE, EFI_MEMORY_TYPE, UINTN pages,
                         EFI_PHYSICAL_ADDRESS* address) -> EFI_STATUS;
    auto(*FreePages)(EFI_PHYSICAL_ADDRESS address, UINTN pages) -> EFI_STATUS;
    auto(*GetMemoryMap)(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* descriptor_size,
                        uint32_t* descriptor_version) -> EFI_STATUS;
    auto(*AllocatePool)(EFI_MEMORY_TYPE, UINTN size, void** block) -> EFI_STATUS;
    auto(*FreePool)(void* block) -> EFI_STATUS;

    auto(*CreateEvent)(uint32_t type, UINTN notify_level, void* notify_function,
                       void* notify_context, EFI_EVENT* event) -> EFI_STATUS;
    auto(*SetTimer)(EFI_EVENT, EFI_TIMER_DELAY, uint64_t hundreds_of_nanoseconds) -> EFI_STATUS;
    auto(*WaitForEvent)(UINTN count, const EFI_EVENT* events, UINTN* index) -> EFI_STATUS;
    void* SignalEvent;
    auto(*CloseEvent)(EFI_EVENT) -> EFI_STATUS;
    void* CheckEvent;

    void *InstallProtocolInterface, *ReinstallProtocolInterface, *UninstallProtocolInterface;
    auto(*HandleProtocol)(EFI_HANDLE, const EFI_GUID* protocol, void** interface) -> EFI_STATUS;
    void *Reserved, *RegisterProtocolNotify;
    auto(*LocateHandle)(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* protocol, void* search_key,
                        UINTN* size, EFI_HANDLE* handles) -> EFI_STATUS;
    auto(*LocateDevicePath)(const EFI_GUID* protocol, const EFI_DEVICE_PATH_PROTOCOL** path,
                            EFI_HANDLE* device) -> EFI_STATUS;
    auto(*InstallConfigurationTable)(const EFI_GUID*, void* table) -> EFI_STATUS;

    void *LoadImage, *StartImage, *Exit, *UnloadImage;
    auto(*ExitBootServices)(EFI_HANDLE image, UINTN map_key) -> EFI_STATUS;

    void* GetNextMonotonicCount;
    auto(*Stall)(UINTN microseconds) -> EFI_STATUS;
    void *SetWatchdogTimer, *ConnectController;
    auto(*DisconnectController)(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child)
        -> EFI_STATUS;

    void *OpenProtocol, *CloseProtocol, *OpenProtocolInformation;
    void *ProtocolsPerHandle, *LocateHandleBuffer;
    auto(*LocateProtocol)(const EFI_GUID* protocol, void* registration, void** interface)
        -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, AllocatePages, 0x20);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, CloseEvent, 0x44);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, HandleProtocol, 0x58);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, LocateHandle, 0x64);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, ExitBootServices, 0x80);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, Stall, 0x88);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, DisconnectController, 0x94);
ASSERT_OFFSET_32(EFI_BOOT_SERVICES, LocateProtocol, 0xac);
