#include "efi/boot_tree.h"

#include <libfdt.h>
#include <string.h>

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/exit_boot_services.h"
#include "efi/runtime_map.h"
#include "efi/uefi/configuration_tables.h"
#include "lib/memory_access.h"
#include "lib/tree_structure.h"

namespace efi {
namespace {

constexpr uint32_t tree_buffer_size = 2 * MiB;
constexpr int root_node = 0;
constexpr uint32_t empty_tree_cell_count = 2;

struct exit_callback_context {
    runtime_map runtime;
    void* tree;
};

struct tree_node {
    void* tree;
    int offset;
    bool in_place; // overwrite properties that exist: nothing in the tree may move
};

bool set_bytes(const tree_node& node, const char* name, const void* value, size_t size)
{
    const auto length = static_cast<int>(size);
    return (node.in_place ? fdt_setprop_inplace(node.tree, node.offset, name, value, length)
                          : fdt_setprop(node.tree, node.offset, name, value, length)) == 0;
}

bool set_u32(const tree_node& node, const char* name, uint32_t value)
{
    const fdt32_t cell = cpu_to_fdt32(value);
    return set_bytes(node, name, &cell, sizeof cell);
}

bool set_u64(const tree_node& node, const char* name, uint64_t value)
{
    const fdt64_t cells = cpu_to_fdt64(value);
    return set_bytes(node, name, &cells, sizeof cells);
}

bool set_memory_map(const tree_node& chosen, uint64_t start, uint32_t size, uint32_t desc_size,
                    uint32_t desc_version)
{
    return set_u64(chosen, "zarvo,uefi-mmap-start", start) &&
           set_u32(chosen, "zarvo,uefi-mmap-size", size) &&
           set_u32(chosen, "zarvo,uefi-mmap-desc-size", desc_size) &&
           set_u32(chosen, "zarvo,uefi-mmap-desc-ver", desc_version);
}

bool set_command_line(const tree_node& chosen, const char* line)
{
    return line == nullptr || *line == '\0' ||
           set_bytes(chosen, "bootargs", line, strlen(line) + 1);
}

bool set_initrd(const tree_node& chosen, memory_range initrd)
{
    return initrd.size == 0 ||
           (set_u64(chosen, "zarvo,initrd-start", initrd.address) &&
            set_u64(chosen, "zarvo,initrd-end", uint64_t{initrd.address} + initrd.size));
}

// libfdt reads the list with LDM, which faults at an unaligned address even with the MMU on. Given
// a list with no end, fdt_open_into would copy a negative size.
bool has_sound_reservations(const void* tree)
{
    return fdt_off_mem_rsvmap(tree) % sizeof(fdt32_t) == 0 && fdt_num_mem_rsv(tree) >= 0;
}

bool open_source_tree(void* tree, const void* source, uint32_t source_size)
{
    if (fdt_check_header(source) != 0) {
        stub_log(LOG_ERROR "Device Tree header not valid!\n");
        return false;
    }
    if (source_size != 0 && source_size < fdt_totalsize(source)) {
        stub_log(LOG_ERROR "Truncated device tree! foo!\n");
        return false;
    }
    return has_sound_reservations(source) && has_sound_structure(source) &&
           fdt_open_into(source, tree, tree_buffer_size) == 0;
}

bool open_empty_tree(void* tree)
{
    if (fdt_create_empty_tree(tree, tree_buffer_size) != 0)
        return false;
    const tree_node root{tree, root_node, false};
    set_u32(root, "#address-cells", empty_tree_cell_count);
    set_u32(root, "#size-cells", empty_tree_cell_count);
    return true;
}

bool construct_tree(void* tree, const boot_tree_contents& contents)
{
    if (contents.source_tree != nullptr
            ? !open_source_tree(tree, contents.source_tree, contents.source_tree_size)
            : !open_empty_tree(tree))
        return false;

    // Under UEFI the memory map says what is reserved.
    for (int count = fdt_num_mem_rsv(tree); count > 0; --count)
        fdt_del_mem_rsv(tree, count - 1);

    tree_node chosen{tree, fdt_subnode_offset(tree, root_node, "chosen"), false};
    if (chosen.offset < 0)
        chosen.offset = fdt_add_subnode(tree, root_node, "chosen");

    // The final map is known only when the tree can no longer grow, so it gets placeholders.
    if (chosen.offset < 0 || !set_command_line(chosen, contents.command_line) ||
        !set_initrd(chosen, contents.initrd) ||
        !set_u64(chosen, "zarvo,uefi-system-table", address_of(system_table_pointer)) ||
        !set_memory_map(chosen, UINT64_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX))
        return false;

    fdt_pack(tree);
    return true;
}

EFI_STATUS final_memmap_callback(const memory_map_request& final_map, void* untyped_context)
{
    auto& context = *static_cast<exit_callback_context*>(untyped_context);
    if (!build_runtime_virtual_map(final_map, context.runtime))
        return EFI_LOAD_ERROR;

    const tree_node chosen{context.tree, fdt_path_offset(context.tree, "/chosen"), true};
    const bool written =
        chosen.offset >= 0 &&
        set_memory_map(chosen, address_of(final_map.map), static_cast<uint32_t>(final_map.map_size),
                       static_cast<uint32_t>(final_map.desc_size), final_map.desc_version);
    return written ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

bool fill_tree_and_exit(EFI_HANDLE image, exit_callback_context& context,
                        const boot_tree_contents& contents)
{
    if (!construct_tree(context.tree, contents)) {
        stub_log(LOG_ERROR "Unable to construct new device tree.\n");
        return false;
    }

    memory_map_request final_map;
    if (leave_boot_services(image, final_map, &context, final_memmap_callback) != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Exit boot services failed.\n");
        return false;
    }
    if (!vamap_disabled)
        switch_to_virtual_addresses(final_map, context.runtime);
    return true;
}

} // namespace

const void* tree_from_config_table(uint32_t& size)
{
    const void* const tree = find_config_table(EFI_DTB_TABLE_GUID);
    if (tree == nullptr)
        return nullptr;
    if (fdt_check_header(tree) != 0) {
        stub_log(LOG_ERROR "Invalid header detected on UEFI supplied FDT, ignoring ...\n");
        return nullptr;
    }
    size = fdt_totalsize(tree);
    return tree;
}

EFI_STATUS build_boot_tree_and_exit(EFI_HANDLE image, void*& new_tree,
                                    const boot_tree_contents& contents)
{
    // Read only for its buffer: one that holds the whole map will do for the runtime regions.
    memory_map_request early_map;
    if (const EFI_STATUS status = fetch_memory_map(early_map); status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Unable to retrieve UEFI memory map.\n");
        return status;
    }
    stub_log(LOG_INFO "Exiting boot services...\n");

    uint32_t tree_address = 0;
    if (allocate_pages_below(tree_buffer_size, tree_address, no_address_limit) == EFI_SUCCESS) {
        new_tree = pointer_to(tree_address);
        exit_callback_context context{{early_map.map, early_map.buffer_size, 0}, new_tree};
        if (fill_tree_and_exit(image, context, contents))
            return EFI_SUCCESS;
        free_pages_range(tree_buffer_size, tree_address);
    } else {
        stub_log(LOG_ERROR "Unable to allocate memory for new device tree.\n");
    }
    free_pool(early_map.map);
    return EFI_LOAD_ERROR;
}

} // namespace efi
