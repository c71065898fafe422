#include "efi/kernel_placement.h"

#include "efi/console.h"
#include "image/image_layout.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

constexpr uint32_t kernel_base_alignment = 2 * MiB;
constexpr uint32_t allocation_size = KERNEL_WINDOW_SIZE + kernel_base_alignment;

static_assert(KERNEL_WINDOW_OFFSET + PAGE_DIRECTORY_SIZE <= KERNEL_OFFSET);

// Nothing is placed below the window, so the base itself may lie in someone else's pages.
uint32_t choose_kernel_base(uint32_t free_start)
{
    if (free_start % kernel_base_alignment <= KERNEL_WINDOW_OFFSET)
        return align_down(free_start, kernel_base_alignment);

    const uint32_t kernel_base = align_up(free_start, kernel_base_alignment);
    stub_log(LOG_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n",
             static_cast<unsigned long>(free_start), static_cast<unsigned long>(kernel_base));
    return kernel_base;
}

} // namespace

EFI_STATUS place_kernel_image(uint32_t& kernel_execution_address, memory_range& window)
{
    uint32_t start = 0;
    const EFI_STATUS status = allocate_lowest_aligned(allocation_size, EFI_PAGE_SIZE, start, 0);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Unable to allocate memory for uncompressed kernel.\n");
        return status;
    }

    const uint32_t kernel_base = choose_kernel_base(start);
    const uint32_t reserve_addr = kernel_base + KERNEL_WINDOW_OFFSET;
    const uint32_t reserve_end = reserve_addr + KERNEL_WINDOW_SIZE;
    free_pages_range(reserve_addr - start, start);
    free_pages_range(start + allocation_size - reserve_end, reserve_end);

    window = {reserve_addr, KERNEL_WINDOW_SIZE};
    kernel_execution_address = kernel_base + KERNEL_OFFSET;
    stub_log(LOG_DEBUG "image addr == 0x%lx, reserve_addr == 0x%lx\n",
             static_cast<unsigned long>(kernel_execution_address),
             static_cast<unsigned long>(reserve_addr));
    return EFI_SUCCESS;
}

} // namespace efi
