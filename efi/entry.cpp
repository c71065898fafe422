#include "efi/entry.h"

#include <libfdt.h>
#include <string.h>

#include "boot/boot_arguments.h"
#include "efi/boot_tree.h"
#include "efi/command_line.h"
#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/files.h"
#include "efi/graphics.h"
#include "efi/handles.h"
#include "efi/initrd.h"
#include "efi/kernel_placement.h"
#include "efi/memreserve.h"
#include "efi/options.h"
#include "efi/processor_state.h"
#include "efi/random_seed.h"
#include "efi/secure_boot.h"
#include "efi/tpm_log.h"
#include "efi/uefi/configuration_tables.h"
#include "efi/uefi/graphics_output.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

// What the boot owns, and gives back if it fails. The other configuration tables stay installed.
struct boot_resources {
    char* command_line;
    framebuffer_record* display;
    memory_range kernel_window;
    memory_range tree_files;
    memory_range initrd;
};

void release(const boot_resources& owned)
{
    free_pages_range(owned.initrd.size, owned.initrd.address);
    free_pages_range(owned.tree_files.size, owned.tree_files.address);
    free_pages_range(owned.kernel_window.size, owned.kernel_window.address);
    free_framebuffer_record(owned.display);
    free_pool(owned.command_line);
}

EFI_STATUS read_options(const EFI_LOADED_IMAGE_PROTOCOL& image, char*& command_line)
{
    int32_t size = 0;
    command_line = load_options_to_utf8(image, size);
    if (command_line == nullptr) {
        stub_log(LOG_ERROR "getting command line via LOADED_IMAGE_PROTOCOL\n");
        return EFI_OUT_OF_RESOURCES;
    }
    const EFI_STATUS status = parse_boot_options(command_line);
    if (status != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to parse options\n");
    return status;
}

framebuffer_record* describe_display()
{
    UINTN handles_size = 0;
    if (measure_handle_list(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handles_size) !=
        EFI_BUFFER_TOO_SMALL)
        return nullptr;

    framebuffer_record* const record = alloc_framebuffer_record();
    if (record != nullptr && setup_graphics_output(*record, handles_size) == EFI_SUCCESS)
        return record;
    free_framebuffer_record(record);
    return nullptr;
}

// Nobody has signed a tree from a file, and a tree can subvert a kernel.
EFI_STATUS load_tree_files(const EFI_LOADED_IMAGE_PROTOCOL& image, boot_resources& owned)
{
    if (query_secure_boot_state() != secure_boot_state::disabled) {
        if (strstr(owned.command_line, "dtb=") != nullptr)
            stub_log(LOG_ERROR "Ignoring DTB from command line.\n");
        return EFI_SUCCESS;
    }
    const EFI_STATUS status =
        load_files_from_option(image, u"dtb=", sizeof u"dtb=" - sizeof(char16_t), no_address_limit,
                               no_address_limit, owned.tree_files);
    if (status != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to load device tree!\n");
    return status;
}

const void* choose_source_tree(memory_range tree_files, uint32_t& size)
{
    if (tree_files.size != 0) {
        stub_log(LOG_INFO "Using DTB from command line\n");
        size = tree_files.size;
        return pointer_to(tree_files.address);
    }
    const void* const tree = tree_from_config_table(size);
    if (tree != nullptr)
        stub_log(LOG_INFO "Using DTB from configuration table\n");
    else
        stub_log(LOG_INFO "Generating empty DTB\n");
    return tree;
}

// The RAM disk has to lie in the memory that the kernel maps first.
void load_initrd(uint32_t kernel_execution_address, memory_range& initrd)
{
    constexpr uint32_t reach = 512 * MiB;
    const uint32_t base = align_down(kernel_execution_address, 4 * MiB);
    const uint32_t limit = base <= no_address_limit - reach ? base + reach : no_address_limit;
    if (load_initrd_from_media_path(initrd, limit) != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to load initrd!\n");
}

void read_properties_tables()
{
    // Such a firmware splits an image's code from its data, and the two must keep their distance.
    const auto* const properties =
        static_cast<EFI_PROPERTIES_TABLE*>(find_config_table(EFI_PROPERTIES_TABLE_GUID));
    flat_runtime_mapping = properties != nullptr &&
                           (properties->MemoryProtectionAttribute &
                            EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA) != 0;

    const auto* const runtime =
        static_cast<EFI_RT_PROPERTIES_TABLE*>(find_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
    if (runtime != nullptr &&
        (runtime->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP) == 0)
        vamap_disabled = true;
}

// Returns only on failure.
EFI_STATUS boot(EFI_HANDLE image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                boot_resources& owned)
{
    if (const EFI_STATUS status = read_options(image, owned.command_line); status != EFI_SUCCESS)
        return status;
    stub_log(LOG_INFO "Booting Zarvo Kernel...\n");
    owned.display = describe_display();

    uint32_t kernel_execution_address = 0;
    if (const EFI_STATUS status = place_kernel_image(kernel_execution_address, owned.kernel_window);
        status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to relocate kernel\n");
        return status;
    }
    install_tpm_event_log();

    if (const EFI_STATUS status = load_tree_files(image, owned); status != EFI_SUCCESS)
        return status;
    uint32_t source_size = 0;
    const void* const source = choose_source_tree(owned.tree_files, source_size);

    if (!initrd_disabled)
        load_initrd(kernel_execution_address, owned.initrd);
    install_rng_seed_table();
    read_properties_tables();
    install_memreserve_table();

    void* tree = nullptr;
    if (const EFI_STATUS status = build_boot_tree_and_exit(
            image_handle, tree, {source, source_size, owned.command_line, owned.initrd});
        status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to update FDT and exit boot services\n");
        return status;
    }
    capture_exit_cpu_state();
    resume_from_efi(kernel_execution_address, tree, fdt_totalsize(tree));
}

} // namespace
} // namespace efi

EFI_STATUS uefi_boot_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE* system_table)
{
    using namespace efi;

    system_table_pointer = system_table;
    if (system_table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE)
        return EFI_INVALID_PARAMETER;

    EFI_STATUS status = probe_cpu_entry_state();
    if (status != EFI_SUCCESS)
        return status;

    const EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
    status = handle_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, image);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to get loaded image protocol\n");
        return status;
    }

    boot_resources owned{};
    status = boot(image_handle, *image, owned);
    release(owned);
    return status;
}
