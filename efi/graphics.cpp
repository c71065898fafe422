#include "efi/graphics.h"

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/graphics_mode.h"
#include "efi/handles.h"
#include "efi/pixel_format.h"

namespace efi {
namespace {

constexpr uint8_t video_type_efi = 0x70;
constexpr uint32_t flag_always_set = 1 << 0;
constexpr uint32_t flag_base_above_4_gib = 1 << 1;

// The console's adapter if it is usable, else the first that is.
EFI_GRAPHICS_OUTPUT_PROTOCOL* choose_adapter(const handle_list& handles)
{
    EFI_GRAPHICS_OUTPUT_PROTOCOL* first_usable = nullptr;
    for (EFI_HANDLE handle : handles) {
        EFI_GRAPHICS_OUTPUT_PROTOCOL* adapter = nullptr;
        if (handle_protocol(handle, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, adapter) != EFI_SUCCESS ||
            !is_usable(*adapter->Mode->Info))
            continue;
        if (void* marker = nullptr;
            handle_protocol(handle, console_output_marker_guid, marker) == EFI_SUCCESS)
            return adapter;
        if (first_usable == nullptr)
            first_usable = adapter;
    }
    return first_usable;
}

EFI_PIXEL_BITMASK colour_masks(const mode_information& mode)
{
    switch (mode.PixelFormat) {
    case PixelBitMask:
        return mode.PixelInformation;
    case PixelRedGreenBlueReserved8BitPerColor:
        return {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000};
    default:
        return {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
    }
}

void describe(const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& current, framebuffer_record& record)
{
    const mode_information& mode = *current.Info;
    record.video_type = video_type_efi;
    record.fixed_one = 1;
    record.width = static_cast<uint16_t>(mode.HorizontalResolution);
    record.height = static_cast<uint16_t>(mode.VerticalResolution);

    const EFI_PIXEL_BITMASK masks = colour_masks(mode);
    mask_position_and_size(masks.RedMask, record.red_position, record.red_size);
    mask_position_and_size(masks.GreenMask, record.green_position, record.green_size);
    mask_position_and_size(masks.BlueMask, record.blue_position, record.blue_size);
    mask_position_and_size(masks.ReservedMask, record.reserved_position, record.reserved_size);
    record.depth = static_cast<uint16_t>(record.red_size + record.green_size + record.blue_size +
                                         record.reserved_size);
    record.line_length = static_cast<uint16_t>(mode.PixelsPerScanLine * record.depth / 8);
    record.size = uint32_t{record.line_length} * record.height;

    record.base_low = static_cast<uint32_t>(current.FrameBufferBase);
    record.base_high = static_cast<uint32_t>(current.FrameBufferBase >> 32);
    record.flags = flag_always_set | (record.base_high != 0 ? flag_base_above_4_gib : 0);
}

EFI_STATUS setup_adapter(const handle_list& handles, framebuffer_record& record)
{
    EFI_GRAPHICS_OUTPUT_PROTOCOL* const adapter = choose_adapter(handles);
    if (adapter == nullptr)
        return EFI_NOT_FOUND;

    const uint32_t wanted = choose_requested_mode(*adapter);
    if (wanted != adapter->Mode->Mode && adapter->SetMode(adapter, wanted) != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to set requested mode\n");
    describe(*adapter->Mode, record);
    return EFI_SUCCESS;
}

} // namespace

framebuffer_record* alloc_framebuffer_record()
{
    framebuffer_record* record = nullptr;
    if (allocate_pool(sizeof *record, record, EfiRuntimeServicesData) != EFI_SUCCESS)
        return nullptr;
    *record = {};
    if (install_config_table(framebuffer_record_table_guid, record) == EFI_SUCCESS)
        return record;
    free_pool(record);
    return nullptr;
}

void free_framebuffer_record(framebuffer_record* record)
{
    if (record == nullptr)
        return;
    install_config_table(framebuffer_record_table_guid, nullptr);
    free_pool(record);
}

EFI_STATUS setup_graphics_output(framebuffer_record& record, UINTN handles_size)
{
    handle_list handles;
    EFI_STATUS status = fetch_handle_list(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, handles_size, handles);
    if (status == EFI_SUCCESS)
        status = setup_adapter(handles, record);
    free_pool(handles.handles);
    return status;
}

} // namespace efi
