#pragma once

#include "efi/uefi/graphics_output.h"

namespace efi {

// The number of the mode that video_request asks for. That is the current one if the request
// cannot be met, or is for the list of modes, which this shows.
uint32_t choose_requested_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter);

} // namespace efi
