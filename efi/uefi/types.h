// The basic types of UEFI. In this folder, records and their members go by their published names,
// and a member that the stub does not use is a plain pointer.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The records have natural-width members, and must come out in the firmware's layout on 32-bit ARM.
#define ASSERT_OFFSET_32(record, member, offset) \
    static_assert(sizeof(void*) != 4 || offsetof(record, member) == (offset))
#define ASSERT_SIZE_32(record, size) static_assert(sizeof(void*) != 4 || sizeof(record) == (size))

using UINTN = size_t;
using BOOLEAN = uint8_t;
using EFI_HANDLE = void*;
using EFI_EVENT = void*;
using EFI_PHYSICAL_ADDRESS = uint64_t;

constexpr UINTN EFI_ERROR_BIT = ~(SIZE_MAX >> 1);

enum EFI_STATUS : UINTN {
    EFI_SUCCESS = 0,
    EFI_LOAD_ERROR = EFI_ERROR_BIT | 1,
    EFI_INVALID_PARAMETER = EFI_ERROR_BIT | 2,
    EFI_UNSUPPORTED = EFI_ERROR_BIT | 3,
    EFI_BUFFER_TOO_SMALL = EFI_ERROR_BIT | 5,
    EFI_DEVICE_ERROR = EFI_ERROR_BIT | 7,
    EFI_OUT_OF_RESOURCES = EFI_ERROR_BIT | 9,
    EFI_NOT_FOUND = EFI_ERROR_BIT | 14,
    EFI_TIMEOUT = EFI_ERROR_BIT | 18,
};

struct EFI_GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);

// A GUID from the five groups of its written form.
consteval EFI_GUID make_guid(uint32_t first, uint16_t second, uint16_t third, uint16_t fourth,
                             uint64_t fifth)
{
    EFI_GUID guid{first, second, third, {}};
    const uint64_t tail = uint64_t{fourth} << 48 | fifth;
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(tail >> (56 - 8 * i));
    return guid;
}

struct EFI_TABLE_HEADER {
    uint64_t Signature;
    uint32_t Revision;
    uint32_t HeaderSize;
    uint32_t CRC32;
    uint32_t Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);
