#include "lib/tree_structure.h"

#include <libfdt.h>

#include "lib/memory_access.h"

bool has_sound_structure(const void* tree)
{
    // libfdt loads whole words from it, which must be aligned while the MMU is off.
    const uint8_t* const block = static_cast<const uint8_t*>(tree) + fdt_off_dt_struct(tree);
    if (!is_word_aligned(block))
        return false;

    for (int offset = 0, next = 0;; offset = next) {
        // An unknown tag, or one that leaves the block, makes `next` a negative error number.
        const uint32_t tag = fdt_next_tag(tree, offset, &next);
        if (next <= offset)
            return false;
        if (tag == FDT_END)
            return true;

        // libfdt 1.6.1 lets a length of -1 to -11 pass: with its header, the property still fits.
        const auto* const property = reinterpret_cast<const struct fdt_property*>(block + offset);
        if (tag == FDT_PROP && fdt32_to_cpu(property->len) > INT32_MAX)
            return false;
    }
}
