#pragma once

#include "efi/memory.h"

namespace efi {

// Runs while the map's key must stay valid, so it calls no boot service. It may run twice.
using exit_callback = EFI_STATUS (*)(const memory_map_request& final_map, void* context);

// Reads the map into `final_map`, shows it to the callback and ends the boot services.
[[nodiscard]] EFI_STATUS leave_boot_services(EFI_HANDLE image, memory_map_request& final_map,
                                             void* context, exit_callback callback);

} // namespace efi
