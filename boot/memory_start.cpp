#include "boot/memory_start.h"

#include <libfdt.h>
#include <string.h>

#include "lib/memory_access.h"
#include "lib/tree_structure.h"

namespace {

constexpr uint32_t memory_start_alignment = 2 * MiB;

struct cell_list {
    const fdt32_t* next;
    uint32_t count;
};

// A missing property has no list at all; an empty one has a list of no cells.
cell_list property_cells(const void* tree, int node, const char* name)
{
    int length = 0;
    const void* value = fdt_getprop(tree, node, name, &length);
    if (value == nullptr)
        return {};
    return {static_cast<const fdt32_t*>(value), static_cast<uint32_t>(length / sizeof(fdt32_t))};
}

uint64_t take_number(cell_list& cells, uint32_t width)
{
    uint64_t number = 0;
    for (; width > 0; --width, --cells.count)
        number = number << 32 | fdt32_ld(cells.next++);
    return number;
}

uint32_t root_cell_count(const void* tree, const char* name)
{
    const int root = fdt_path_offset(tree, "/");
    if (root < 0)
        return 1;
    const cell_list cells = property_cells(tree, root, name);
    return cells.count > 0 ? fdt32_ld(cells.next) : 1;
}

bool is_supported_width(uint32_t cells)
{
    return cells == 1 || cells == 2;
}

cell_list memory_ranges(const void* tree, int node)
{
    const auto* type = static_cast<const char*>(fdt_getprop(tree, node, "device_type", nullptr));
    if (type == nullptr || strcmp(type, "memory") != 0)
        return {};
    const cell_list usable = property_cells(tree, node, "zarvo,usable-memory");
    return usable.next != nullptr ? usable : property_cells(tree, node, "reg");
}

} // namespace

uint32_t validate_memory_start(uint32_t guess, const void* tree)
{
    if (tree == nullptr || fdt_magic(tree) != FDT_MAGIC || !has_sound_structure(tree))
        return guess;

    const uint32_t address_cells = root_cell_count(tree, "#address-cells");
    const uint32_t size_cells = root_cell_count(tree, "#size-cells");
    if (!is_supported_width(address_cells) || !is_supported_width(size_cells))
        return guess;

    uint64_t lowest = UINT32_MAX;
    for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
         node = fdt_next_node(tree, node, nullptr)) {
        cell_list ranges = memory_ranges(tree, node);
        while (ranges.count >= address_cells + size_cells) {
            const uint64_t base = take_number(ranges, address_cells);
            const uint64_t size = take_number(ranges, size_cells);
            if (base <= guess && guess - base < size)
                return guess;
            if (size != 0 && base < lowest)
                lowest = base;
        }
    }

    // No memory below 4 GiB, or none that is left after the rounding.
    const uint64_t start = align_up(lowest, memory_start_alignment);
    return start > UINT32_MAX ? guess : static_cast<uint32_t>(start);
}
