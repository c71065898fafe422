/*
 * Callbacks that stand in for UEFI device protocols. A callback gets back to its fake by casting
 * the protocol pointer that it is called with, and asks begin_call to record the call and perhaps
 * return an injected error. The constructors register the object's own address with the current
 * fake_firmware, so that firmware has to exist first and the device must stay where it is until
 * the boot is over. For files there is one more step: the volume keeps a record of each opened
 * file, and the firmware's set of open objects tells which are still open.
 */
#include "tests/host/devices.h"

namespace {

using open_file = fake_volume::open_file;

open_file& checked(EFI_FILE_PROTOCOL* file)
{
    EXPECT_TRUE(firmware().open_objects.contains(file)) << "a file that is not open";
    return *static_cast<open_file*>(file);
}

// Takes the file out of the open set but leaves its record in the volume, so a later use still
// reaches valid memory and is reported by checked().
EFI_STATUS close_file(EFI_FILE_PROTOCOL* file)
{
    firmware().open_objects.erase(&checked(file));
    return EFI_SUCCESS;
}

// Gives the smallest of what is asked for, what is left and the volume's longest_read. With 200
// bytes in the file and a longest_read of 150, large requests get 150, then 50, then 0, which
// marks the end and is still EFI_SUCCESS.
EFI_STATUS read_from_file(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer)
{
    if (const EFI_STATUS status = firmware().begin_call("Read"))
        return status;
    open_file& file = checked(self);
    EXPECT_FALSE(file.volume->directories.contains(file.name)) << "a read of a directory";
    const bytes& contents = file.volume->files.at(file.name);
    *size = std::min({*size, contents.size() - file.position, file.volume->longest_read});
    memcpy(buffer, contents.data() + file.position, *size);
    file.position += *size;
    return EFI_SUCCESS;
}

EFI_STATUS get_file_info(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer)
{
    EXPECT_EQ(*type, EFI_FILE_INFO_ID);
    if (const EFI_STATUS status = firmware().begin_call("GetInfo"))
        return status;
    const open_file& file = checked(self);
    // The name counts towards the size, at two bytes a character plus a null: 255 characters add
    // 512 bytes. It is not written, though; that space is only zeroed.
    if (*size < sizeof(EFI_FILE_INFO) + 2 * (file.name.size() + 1))
        return EFI_BUFFER_TOO_SMALL;
    memset(buffer, 0, *size);
    auto& info = *static_cast<EFI_FILE_INFO*>(buffer);
    info.FileSize = file.volume->claimed_sizes.contains(file.name)
                        ? file.volume->claimed_sizes[file.name]
                        : file.volume->files.at(file.name).size();
    // With the other attributes set as well, a caller has to test the directory bit alone: 0x37 is
    // a directory and 0x27 is a file.
    constexpr uint64_t directory = 0x10, every_other_attribute = 0x27;
    info.Attribute =
        every_other_attribute | (file.volume->directories.contains(file.name) ? directory : 0);
    return EFI_SUCCESS;
}

EFI_FILE_PROTOCOL* add_open_file(fake_volume& volume, const std::u16string& name)
{
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid.
    open_file& file = volume.opened.emplace_back(open_file{{}, &volume, name, 0});
    file.Close = close_file;
    file.Read = read_from_file;
    file.GetInfo = get_file_info;
    file.Open = [](EFI_FILE_PROTOCOL* root, EFI_FILE_PROTOCOL** result, const char16_t* wanted,
                   uint64_t mode, uint64_t) {
        EXPECT_EQ(mode, 1U) << "for reading only";
        if (const EFI_STATUS status = firmware().begin_call("Open"))
            return status;
        if (!checked(root).volume->files.contains(wanted))
            return EFI_NOT_FOUND;
        *result = add_open_file(*checked(root).volume, wanted);
        return EFI_SUCCESS;
    };
    firmware().open_objects.insert(&file);
    return &file;
}

template <bool is_write>
EFI_STATUS access_configuration(EFI_PCI_IO_PROTOCOL* self, EFI_PCI_IO_PROTOCOL_WIDTH width,
                                uint32_t offset, UINTN count, void* buffer)
{
    // The fake has just two 16-bit registers, the command at 0x04 and the class at 0x0a, and the
    // class can only be read.
    EXPECT_TRUE(width == 1 && count == 1 && (offset == 0x04 || (offset == 0x0a && !is_write)));
    if (const EFI_STATUS status = firmware().begin_call(is_write ? "Pci.Write" : "Pci.Read"))
        return status;
    auto& device = *static_cast<fake_pci_device*>(self);
    auto& value = *static_cast<uint16_t*>(buffer);
    if (is_write)
        device.command = value;
    else
        value = offset == 0x04 ? device.command : device.device_class;
    return EFI_SUCCESS;
}

} // namespace

fake_volume::fake_volume(std::map<std::u16string, bytes> contents) : files(std::move(contents))
{
    OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
        const EFI_STATUS status = firmware().begin_call("OpenVolume");
        if (status == EFI_SUCCESS)
            *root = add_open_file(*static_cast<fake_volume*>(self), u"");
        return status;
    };
    firmware().image.DeviceHandle =
        firmware().add_protocol(nullptr, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, this);
}

fake_initrd::fake_initrd(bytes file) : contents(std::move(file))
{
    LoadFile = [](EFI_LOAD_FILE2_PROTOCOL* self, const EFI_DEVICE_PATH_PROTOCOL* rest_of_path,
                  BOOLEAN boot_policy, UINTN* size, void* buffer) {
        EXPECT_TRUE(rest_of_path->Type == END_DEVICE_PATH_TYPE && boot_policy == 0);
        if (const EFI_STATUS status = firmware().begin_call("LoadFile"))
            return status;
        const bytes& source = static_cast<fake_initrd*>(self)->contents;
        // *size gets the true length in either case. A first call without a buffer thus learns
        // 5000 for a file of 5000 bytes, and a second one with that much room gets the contents.
        if (const UINTN room = std::exchange(*size, source.size());
            buffer == nullptr || room < *size)
            return EFI_BUFFER_TOO_SMALL;
        memcpy(buffer, source.data(), *size);
        return EFI_SUCCESS;
    };
    firmware().add_protocol(nullptr, EFI_LOAD_FILE2_PROTOCOL_GUID, this);
}

fake_rng::fake_rng()
{
    GetRNG = [](EFI_RNG_PROTOCOL* self, const EFI_GUID* algorithm, UINTN size, uint8_t* result) {
        if (const EFI_STATUS status = firmware().begin_call("GetRNG"))
            return status;
        // A null algorithm asks for the default one and is never unsupported. The two fill bytes
        // differ, so the result shows which algorithm was used.
        if (algorithm != nullptr && (*algorithm != EFI_RNG_ALGORITHM_RAW ||
                                     !static_cast<fake_rng*>(self)->has_raw_algorithm))
            return EFI_UNSUPPORTED;
        memset(result, algorithm != nullptr ? raw_byte : default_byte, size);
        return EFI_SUCCESS;
    };
    firmware().add_protocol(nullptr, EFI_RNG_PROTOCOL_GUID, this);
}

fake_tpm::fake_tpm()
{
    GetEventLog = [](EFI_TCG2_PROTOCOL* self, EFI_TCG2_EVENT_LOG_FORMAT format,
                     EFI_PHYSICAL_ADDRESS* location, EFI_PHYSICAL_ADDRESS* last_entry, BOOLEAN*) {
        // A format without a log gets zero for both addresses, and the call still succeeds unless
        // an error is injected.
        const log_bounds log = static_cast<fake_tpm*>(self)->logs[format];
        *location = log.location;
        *last_entry = log.last_entry;
        return firmware().begin_call("GetEventLog");
    };
    firmware().add_protocol(nullptr, EFI_TCG2_PROTOCOL_GUID, this);
}

void fake_tpm::set_log(EFI_TCG2_EVENT_LOG_FORMAT format, const std::vector<bytes>& entries)
{
    bytes log;
    for (const bytes& entry : entries)
        log = log + entry;
    // Entries of 10 and 6 bytes make a log of 16, whose last entry begins 16 - 6 = 10 bytes in.
    // With no entries the log still has an address, but its last entry is 0.
    const auto* const start = static_cast<uint8_t*>(firmware().place(log, 1));
    logs[format] = {address_of(start),
                    entries.empty() ? 0 : address_of(start + log.size() - entries.back().size())};
}

fake_adapter::fake_adapter(std::vector<graphics_mode> all_modes)
    : modes(std::move(all_modes)),
      handle(firmware().add_protocol(nullptr, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, this))
{
    // The state points into `modes`, so that vector must not be resized once the adapter exists.
    state = {static_cast<uint32_t>(modes.size()), 0, modes.data(), sizeof(graphics_mode),
             0x90000000};
    Mode = &state;
    // Each answer is a new pool block, which the caller has to free.
    QueryMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t number, UINTN* size,
                   graphics_mode** answer) {
        if (const EFI_STATUS status = firmware().begin_call("QueryMode"))
            return status;
        *size = sizeof(graphics_mode);
        *answer = static_cast<graphics_mode*>(firmware().new_pool(
            EfiLoaderData, little_endian(static_cast<fake_adapter*>(self)->modes.at(number))));
        return EFI_SUCCESS;
    };
    SetMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t number) {
        EXPECT_NE(number, self->Mode->Mode) << "that would only clear the screen";
        if (const EFI_STATUS status = firmware().begin_call("SetMode"))
            return status;
        self->Mode->Mode = number;
        self->Mode->Info = &static_cast<fake_adapter*>(self)->modes.at(number);
        return EFI_SUCCESS;
    };
}

fake_pci_device::fake_pci_device(UINTN on_bus, uint16_t of_class, uint16_t initial_command)
    : bus(on_bus), device_class(of_class), command(initial_command),
      handle(firmware().add_protocol(nullptr, EFI_PCI_IO_PROTOCOL_GUID, this))
{
    Pci = {access_configuration<false>, access_configuration<true>};
    GetLocation = [](EFI_PCI_IO_PROTOCOL* self, UINTN* segment, UINTN* bus_number, UINTN* device,
                     UINTN* function) {
        *segment = *device = *function = 1;
        *bus_number = static_cast<fake_pci_device*>(self)->bus;
        return firmware().begin_call("GetLocation");
    };
}
