#pragma once

// Whether libfdt can safely walk this device tree's structure block: the block is aligned, and its
// tags lead forward to the end tag without leaving it.
//
// Both roads call it before the GOT and the BSS are set up, so it uses no global variable.
[[nodiscard]] bool has_sound_structure(const void* tree);
