// The handles that carry a protocol.
#pragma once

#include "efi/uefi/types.h"

namespace efi {

struct handle_list {
    EFI_HANDLE* handles; // a pool block, or null if none could be had
    UINTN count;
};

inline const EFI_HANDLE* begin(const handle_list& list)
{
    return list.handles;
}

inline const EFI_HANDLE* end(const handle_list& list)
{
    return list.handles + list.count;
}

// EFI_BUFFER_TOO_SMALL, and the list's size in bytes, if there are any.
[[nodiscard]] EFI_STATUS measure_handle_list(const EFI_GUID& protocol, UINTN& size);

// Whatever the result, the caller frees `list.handles`.
[[nodiscard]] EFI_STATUS fetch_handle_list(const EFI_GUID& protocol, UINTN size, handle_list& list);

} // namespace efi
