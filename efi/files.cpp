#include "efi/files.h"

#include <string.h>

#include "efi/command_line.h"
#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/format.h"
#include "efi/uefi/file_system.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

constexpr size_t longest_file_name = 255;
constexpr uint32_t largest_total = align_down<uint32_t>(UINT32_MAX, EFI_PAGE_SIZE);

// The name to open is built where GetInfo then puts the firmware's own.
struct file_info_record {
    EFI_FILE_INFO info;
    char16_t name[longest_file_name + 1];
};
static_assert(sizeof(file_info_record) == 592);

struct unread_options {
    const char16_t* next;
    const char16_t* end;
};

struct load_buffer {
    memory_range pages;
    uint32_t soft_limit;
    uint32_t hard_limit;
};

// Steps behind the next occurrence of the option that has anything behind it.
bool find_option(unread_options& text, const char16_t* option, size_t option_size)
{
    const size_t length = option_size / sizeof(char16_t);
    for (; static_cast<size_t>(text.end - text.next) > length; ++text.next) {
        if (memcmp(text.next, option, option_size) == 0) {
            text.next += length;
            return true;
        }
    }
    return false;
}

void take_file_name(unread_options& text, char16_t* name)
{
    while (text.next != text.end && (*text.next == '\\' || *text.next == '/'))
        ++text.next;

    size_t length = 0;
    while (length < longest_file_name && text.next != text.end) {
        const char16_t unit = *text.next++;
        if (unit == 0 || unit == ' ' || unit == '\n')
            break;
        name[length++] = unit == '/' ? u'\\' : unit;
    }
    name[length] = 0;
}

EFI_STATUS open_volume(EFI_HANDLE device, EFI_FILE_PROTOCOL*& volume)
{
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* file_system = nullptr;
    EFI_STATUS status = handle_protocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, file_system);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to handle fs_proto\n");
        return status;
    }
    status = file_system->OpenVolume(file_system, &volume);
    if (status != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to open volume\n");
    return status;
}

EFI_STATUS allocate_within_limits(const load_buffer& buffer, uint32_t size, uint32_t& address)
{
    if (buffer.soft_limit < buffer.hard_limit) {
        const EFI_STATUS status = allocate_pages_below(size, address, buffer.soft_limit);
        if (status != EFI_OUT_OF_RESOURCES)
            return status;
    }
    return allocate_pages_below(size, address, buffer.hard_limit);
}

// Moves the contents only if the rest of the last page is not enough.
EFI_STATUS grow(load_buffer& buffer, uint64_t extra)
{
    const memory_range old = buffer.pages;
    if (extra > largest_total - old.size)
        return EFI_OUT_OF_RESOURCES;

    const auto total = static_cast<uint32_t>(old.size + extra);
    if (pages_for(total) > pages_for(old.size)) {
        const EFI_STATUS status = allocate_within_limits(buffer, total, buffer.pages.address);
        if (status != EFI_SUCCESS)
            return status;
        if (old.size != 0)
            memcpy(pointer_to(buffer.pages.address), pointer_to(old.address), old.size);
        free_pages_range(old.size, old.address);
    }
    buffer.pages.size = total;
    return EFI_SUCCESS;
}

EFI_STATUS read_exactly(EFI_FILE_PROTOCOL& file, uint8_t* destination, UINTN size)
{
    while (size > 0) {
        UINTN delivered = size;
        if (const EFI_STATUS status = file.Read(&file, &delivered, destination);
            status != EFI_SUCCESS)
            return status;
        if (delivered == 0)
            return EFI_DEVICE_ERROR;
        destination += delivered;
        size -= delivered;
    }
    return EFI_SUCCESS;
}

EFI_STATUS append_contents(EFI_FILE_PROTOCOL& file, file_info_record& record, load_buffer& buffer)
{
    UINTN record_size = sizeof record;
    EFI_STATUS status = file.GetInfo(&file, &EFI_FILE_INFO_ID, &record_size, &record);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to get file info\n");
        return status;
    }

    // A directory opens like a file, but Read yields its entries, whatever its FileSize says.
    if ((record.info.Attribute & EFI_FILE_DIRECTORY) != 0) {
        stub_log(LOG_ERROR "Failed to read file\n");
        return EFI_DEVICE_ERROR;
    }

    const uint32_t offset = buffer.pages.size;
    status = grow(buffer, record.info.FileSize);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to allocate memory for files\n");
        return status;
    }

    status = read_exactly(file, pointer_to<uint8_t>(buffer.pages.address + offset),
                          buffer.pages.size - offset);
    if (status != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to read file\n");
    return status;
}

EFI_STATUS append_named_file(EFI_FILE_PROTOCOL& volume, unread_options& text, load_buffer& buffer)
{
    file_info_record record;
    take_file_name(text, record.name);

    EFI_FILE_PROTOCOL* file = nullptr;
    EFI_STATUS status = volume.Open(&volume, &file, record.name, EFI_FILE_MODE_READ, 0);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to open file: %ls\n", utf16_argument(record.name));
        return status;
    }
    status = append_contents(*file, record, buffer);
    file->Close(file);
    return status;
}

} // namespace

EFI_STATUS load_files_from_option(const EFI_LOADED_IMAGE_PROTOCOL& image, const char16_t* option,
                                  size_t option_size, uint32_t soft_limit, uint32_t hard_limit,
                                  memory_range& files)
{
    const char16_t* options = image.LoadOptions;
    uint32_t options_size = image.LoadOptionsSize;
    load_options_hook(options, options_size);

    unread_options text{options, end_of_options(options, options_size)};
    if (!find_option(text, option, option_size)) {
        files = {};
        return EFI_SUCCESS;
    }

    EFI_FILE_PROTOCOL* volume = nullptr;
    EFI_STATUS status = open_volume(image.DeviceHandle, volume);
    if (status != EFI_SUCCESS)
        return status;

    load_buffer buffer{{}, soft_limit, hard_limit};
    do
        status = append_named_file(*volume, text, buffer);
    while (status == EFI_SUCCESS && find_option(text, option, option_size));
    volume->Close(volume);

    if (status == EFI_SUCCESS)
        files = buffer.pages;
    else
        free_pages_range(buffer.pages.size, buffer.pages.address);
    return status;
}

} // namespace efi
