// The device tree that the kernel gets. Its "/chosen" node leads to all else that the stub
// gathered.
#pragma once

#include "efi/memory.h"

namespace efi {

struct boot_tree_contents {
    const void* source_tree;   // null: begin with an empty tree
    uint32_t source_tree_size; // how many bytes there are of it; 0: unknown
    const char* command_line;  // may be null
    memory_range initrd;       // of size 0: none
};

// The firmware's own tree and its size, if it has one with a valid header; else null.
const void* tree_from_config_table(uint32_t& size);

// On success the boot services have ended. On failure they have not, and no tree is left.
[[nodiscard]] EFI_STATUS build_boot_tree_and_exit(EFI_HANDLE image, void*& new_tree,
                                                  const boot_tree_contents& contents);

} // namespace efi
