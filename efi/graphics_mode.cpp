#include "efi/graphics_mode.h"

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/key_wait.h"
#include "efi/pixel_format.h"

namespace efi {
namespace {

constexpr uint32_t list_wait_microseconds = 10'000'000;

bool query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter, uint32_t number, mode_information& mode)
{
    UINTN size = 0;
    mode_information* answer = nullptr;
    if (adapter.QueryMode(&adapter, number, &size, &answer) != EFI_SUCCESS)
        return false;
    mode = *answer;
    free_pool(answer);
    return true;
}

// Whether the adapter could switch to this mode.
bool query_other_usable_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter, uint32_t number,
                             mode_information& mode)
{
    return number != adapter.Mode->Mode && query_mode(adapter, number, mode) && is_usable(mode);
}

uint32_t choose_by_number(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter, uint32_t number)
{
    if (number == adapter.Mode->Mode)
        return number;

    mode_information mode;
    if (number >= adapter.Mode->MaxMode)
        stub_log(LOG_ERROR "Requested mode is invalid\n");
    else if (!query_mode(adapter, number, mode))
        stub_log(LOG_ERROR "Couldn't get mode information\n");
    else if (!is_usable(mode))
        stub_log(LOG_ERROR "Invalid PixelFormat\n");
    else
        return number;
    return adapter.Mode->Mode;
}

bool has_requested_resolution(const mode_information& mode)
{
    const video_request_record& request = video_request;
    return mode.HorizontalResolution == request.width &&
           mode.VerticalResolution == request.height &&
           (request.pixel_format == any_pixel_format || request.pixel_format == mode.PixelFormat) &&
           (request.depth == any_depth || request.depth == mode_pixel_depth(mode));
}

uint32_t choose_by_resolution(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter)
{
    if (has_requested_resolution(*adapter.Mode->Info))
        return adapter.Mode->Mode;

    for (uint32_t number = 0; number < adapter.Mode->MaxMode; ++number) {
        mode_information mode;
        if (query_other_usable_mode(adapter, number, mode) && has_requested_resolution(mode))
            return number;
    }
    stub_log(LOG_ERROR "Couldn't find requested mode\n");
    return adapter.Mode->Mode;
}

// By area, and then by depth.
uint64_t rank(const mode_information& mode)
{
    const uint32_t area = mode.HorizontalResolution * mode.VerticalResolution;
    return uint64_t{area} << 8 | mode_pixel_depth(mode);
}

uint32_t choose_largest(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter)
{
    uint32_t best = adapter.Mode->Mode;
    uint64_t best_rank = rank(*adapter.Mode->Info);
    for (uint32_t number = 0; number < adapter.Mode->MaxMode; ++number) {
        mode_information mode;
        if (query_other_usable_mode(adapter, number, mode) && rank(mode) > best_rank) {
            best = number;
            best_rank = rank(mode);
        }
    }
    return best;
}

const char* format_name(const mode_information& mode)
{
    switch (mode.PixelFormat) {
    case PixelRedGreenBlueReserved8BitPerColor:
        return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor:
        return "bgr";
    case PixelBitMask:
        return ""; // the depth takes its place
    case PixelBltOnly:
        return "blt";
    default:
        return "xxx";
    }
}

void list_modes(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter)
{
    stub_log("Available graphics modes are 0-%u\n",
             static_cast<unsigned>(adapter.Mode->MaxMode - 1));
    console_write_utf8("  * = current mode\n  - = unusable mode\n");

    for (unsigned number = 0; number < adapter.Mode->MaxMode; ++number) {
        mode_information mode;
        if (!query_mode(adapter, number, mode))
            continue;
        stub_log("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", number,
                 number == adapter.Mode->Mode ? '*' : ' ', is_usable(mode) ? ' ' : '-',
                 static_cast<unsigned>(mode.HorizontalResolution),
                 static_cast<unsigned>(mode.VerticalResolution), format_name(mode),
                 mode.PixelFormat == PixelBitMask ? mode_pixel_depth(mode) : uint8_t{0});
    }
}

void give_time_to_read()
{
    console_write_utf8("\nPress any key to continue (or wait 10 seconds)\n");
    EFI_INPUT_KEY key;
    const EFI_STATUS status = await_key_or_timeout(list_wait_microseconds, key);
    if (status != EFI_SUCCESS && status != EFI_TIMEOUT) {
        stub_log(LOG_ERROR "Unable to read key, continuing in 10 seconds\n");
        boot_services().Stall(list_wait_microseconds);
    }
}

} // namespace

uint32_t choose_requested_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& adapter)
{
    switch (video_request.kind) {
    case video_request_kind::mode_number:
        return choose_by_number(adapter, video_request.mode_number);
    case video_request_kind::resolution:
        return choose_by_resolution(adapter);
    case video_request_kind::largest:
        return choose_largest(adapter);
    case video_request_kind::list:
        list_modes(adapter);
        give_time_to_read();
        break;
    case video_request_kind::none:
        break;
    }
    return adapter.Mode->Mode;
}

} // namespace efi
