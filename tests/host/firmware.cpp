/*
 * A UEFI firmware made of plain functions that run in the test's own process. The constructor of
 * fake_firmware lays out memory below 4 GiB, restores the stub's globals and makes itself
 * `current`, the one object that the service functions work on. boot() then enters the stub, which
 * calls back through the service tables; many services start with begin_call, which records the
 * call and can make it fail. A boot ends in one of two ways: the entry point returns an error, or
 * resume_from_efi throws what would go to the kernel and boot() catches it.
 */
#include "tests/host/firmware.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <sstream>

#include "boot/boot_arguments.h"
#include "efi/entry.h"
#include "efi/system_registers.h"

namespace {

// Pools come from below the RAM of the memory map, and are never used twice.
constexpr uint32_t pool_area_size = 16 * MiB, pool_area = ram_start - pool_area_size;
// Fills new pool blocks, so that code which counts on finding zeros there goes wrong visibly.
constexpr uint8_t rubbish = 0xaf;

fake_firmware* current = nullptr;
uint32_t next_pool = 0;
int image_handle, key_event, timer_event;

void* take_memory(const bytes& contents, size_t misalignment = 0)
{
    constexpr uint32_t red_zone = 32;
    auto* const block = pointer_to<uint8_t>(next_pool) + misalignment;
    // At least 32 bytes after a block stay poisoned, so that a run past its end is caught. After a
    // block of 100 bytes the next one starts at 100 + 32 = 132, rounded up to 136, from the start
    // of the first.
    next_pool = align_up(address_of(block + contents.size()) + red_zone, 8);
    ASAN_UNPOISON_MEMORY_REGION(block, contents.size());
    std::copy(contents.begin(), contents.end(), block);
    return block;
}

EFI_SYSTEM_TABLE& reset_memory()
{
    // MAP_FIXED replaces the mapping that an earlier fake left, so its contents are gone. The
    // place has to be below 4 GiB because addresses are kept in 32 bits.
    if (mmap(pointer_to(pool_area), pool_area_size + ram_size, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
        throw std::runtime_error("no memory below 4 GiB");
    // From here on, memory can be touched only once take_memory or allocate_pages has given it
    // out.
    ASAN_POISON_MEMORY_REGION(pointer_to(pool_area), pool_area_size + ram_size);
    next_pool = pool_area;
    return *static_cast<EFI_SYSTEM_TABLE*>(take_memory(bytes(sizeof(EFI_SYSTEM_TABLE))));
}

// The first time round this finds the values that the image is built with.
void reset_stub_state()
{
    using namespace efi;
    // std::tie holds references, so the assignment below writes to the stub's own variables, while
    // the static tuple keeps copies of their values.
    auto state = std::tie(log_threshold, initrd_disabled, pci_dma_disable, vamap_disabled,
                          flat_runtime_mapping, video_request);
    static const std::tuple<int32_t, bool, bool, bool, bool, video_request_record> initial = state;
    state = initial;
}

void require_boot_services(const std::string& name)
{
    EXPECT_FALSE(current->exited) << name << " after the exit";
}

// Memory

bool is_backed(uint64_t page)
{
    // Unsigned arithmetic covers both ends: a page below ram_start wraps round to a huge number.
    return page - ram_start < ram_size;
}

bool are_free(uint64_t start, UINTN count)
{
    const uint64_t end = start + count * EFI_PAGE_SIZE;
    // The first taken page at or above `start` settles it: for a range of two pages, one at start
    // + 0x1000 is in the way and one at start + 0x2000 is not. The whole range must also lie in a
    // single conventional region.
    const auto taken = current->pages.lower_bound(start);
    return (taken == current->pages.end() || *taken >= end) &&
           std::ranges::any_of(current->regions, [&](const EFI_MEMORY_DESCRIPTOR& region) {
               return region.Type == EfiConventionalMemory && start >= region.PhysicalStart &&
                      end <= region.PhysicalStart + region.NumberOfPages * EFI_PAGE_SIZE;
           });
}

EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE how, EFI_MEMORY_TYPE type, UINTN count,
                          EFI_PHYSICAL_ADDRESS* address)
{
    EXPECT_EQ(type, EfiLoaderData);
    EXPECT_GT(count, 0U);
    // Noted before the call can fail, so that tests can count the attempts.
    if (how == AllocateMaxAddress)
        current->page_limits.push_back(*address);
    if (const EFI_STATUS status = current->begin_call("AllocatePages"))
        return status;

    const uint64_t size = count * EFI_PAGE_SIZE;
    uint64_t start = *address;
    if (how == AllocateMaxAddress) {
        // The limit is the last usable address, so 0xffffffff gives a top of 2^32, which is then
        // cut down to the end of RAM.
        const uint64_t top = std::min<uint64_t>(*address + 1, ram_start + ram_size);
        if (top < ram_start + size)
            return current->no_room;
        start = top - size;
        // Slides down a page at a time to the highest free range. The loop also ends when it runs
        // out of RAM, so the range has to be checked again below.
        while (is_backed(start) && !are_free(start, count))
            start -= EFI_PAGE_SIZE;
    }
    if (start % EFI_PAGE_SIZE != 0 || !are_free(start, count))
        return current->no_room;

    for (uint64_t page = start; page < start + size; page += EFI_PAGE_SIZE) {
        current->pages.insert(page);
        // A region in the map may lie outside the mapped RAM, and then there is no memory to
        // unpoison.
        if (is_backed(page))
            ASAN_UNPOISON_MEMORY_REGION(pointer_to(uint32_t(page)), EFI_PAGE_SIZE);
    }
    // In UEFI the key changes with the memory map, so one that was read before this allocation no
    // longer works for the exit.
    ++current->map_key;
    *address = start;
    return EFI_SUCCESS;
}

EFI_STATUS free_pages(EFI_PHYSICAL_ADDRESS page, UINTN count)
{
    require_boot_services("FreePages");
    EXPECT_GT(count, 0U);
    // Pages are freed one by one, so part of an allocation can be given back. A page that is not
    // allocated ends the loop, with those before it already freed.
    for (; count > 0; --count, page += EFI_PAGE_SIZE) {
        if (current->pages.erase(page) == 0) {
            ADD_FAILURE() << "a free of a page that is not allocated: " << std::hex << page;
            return EFI_NOT_FOUND;
        }
        if (is_backed(page))
            ASAN_POISON_MEMORY_REGION(pointer_to(uint32_t(page)), EFI_PAGE_SIZE);
    }
    ++current->map_key;
    return EFI_SUCCESS;
}

EFI_STATUS get_memory_map(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* stride,
                          uint32_t* version)
{
    if (const EFI_STATUS status = current->begin_call("GetMemoryMap"))
        return status;
    const UINTN room = std::exchange(*size, current->regions.size() * descriptor_size);
    *stride = descriptor_size;
    if (room < *size)
        return EFI_BUFFER_TOO_SMALL;

    // A new filler value for each map stays in the gap behind each descriptor.
    // set_virtual_address_map looks for it, and so notices strides that were not copied whole or
    // that come from an earlier map. Filling all of `room` also shows up a buffer that is smaller
    // than the caller claims.
    memset(map, ++current->descriptor_tail, room);
    // Allocations do not split the regions; they show in the key alone.
    for (size_t i = 0; i < current->regions.size(); ++i)
        memcpy(reinterpret_cast<uint8_t*>(map) + i * descriptor_size, &current->regions[i],
               sizeof *map);
    *key = current->map_key;
    *version = 1;
    return EFI_SUCCESS;
}

EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, UINTN size, void** block)
{
    if (const EFI_STATUS status = current->begin_call("AllocatePool"))
        return status;
    if (size > MiB)
        return EFI_OUT_OF_RESOURCES;
    *block = current->new_pool(type, bytes(size, rubbish));
    return EFI_SUCCESS;
}

EFI_STATUS free_pool(void* block)
{
    require_boot_services("FreePool");
    const auto entry = current->pools.extract(block);
    if (entry.empty()) {
        ADD_FAILURE() << "a free of a pool block that is not allocated";
        return EFI_INVALID_PARAMETER;
    }
    for (const EFI_CONFIGURATION_TABLE& table : current->tables)
        EXPECT_NE(table.VendorTable, block) << "a free of a table that is still installed";
    // Saved before the block is poisoned and can no longer be read, so that tests can see what it
    // held when it was freed.
    current->freed_pools[block] = bytes_at(block, entry.mapped().size);
    ASAN_POISON_MEMORY_REGION(block, entry.mapped().size);
    ++current->map_key;
    return EFI_SUCCESS;
}

EFI_STATUS exit_boot_services(EFI_HANDLE image, UINTN key)
{
    EXPECT_EQ(image, &image_handle);
    EXPECT_EQ(key, current->map_key) << "the stub itself has made its key stale";
    if (const EFI_STATUS status = current->begin_call("ExitBootServices"))
        return status;
    current->before_exit_attempt();
    // Each stale key fails one attempt. The key moves on as well, so a retry with the old one is
    // reported by the check above.
    if (current->stale_keys-- > 0) {
        ++current->map_key;
        return EFI_INVALID_PARAMETER;
    }
    current->exited = true;
    return EFI_SUCCESS;
}

// Protocols and tables

// A null `handle` matches any.
const fake_firmware::protocol* find_protocol(EFI_HANDLE handle, const EFI_GUID& guid)
{
    for (const auto& protocol : current->protocols) {
        if (protocol.guid == guid && (handle == nullptr || protocol.handle == handle))
            return &protocol;
    }
    return nullptr;
}

EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID* guid, void** interface)
{
    if (const EFI_STATUS status = current->begin_call("HandleProtocol"))
        return status;
    // Null is turned away here because find_protocol would take it to mean any handle.
    const auto* const found = handle != nullptr ? find_protocol(handle, *guid) : nullptr;
    if (found == nullptr)
        return EFI_UNSUPPORTED;
    *interface = found->interface;
    return EFI_SUCCESS;
}

EFI_STATUS locate_protocol(const EFI_GUID* guid, void*, void** interface)
{
    if (const EFI_STATUS status = current->begin_call("LocateProtocol"))
        return status;
    const auto* const found = find_protocol(nullptr, *guid);
    if (found == nullptr)
        return EFI_NOT_FOUND;
    *interface = found->interface;
    return EFI_SUCCESS;
}

EFI_STATUS locate_handle(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID* guid, void*, UINTN* size,
                         EFI_HANDLE* handles)
{
    if (const EFI_STATUS status = current->begin_call("LocateHandle"))
        return status;
    std::vector<EFI_HANDLE> found;
    for (const auto& protocol : current->protocols) {
        if (protocol.guid == *guid)
            found.push_back(protocol.handle);
    }
    if (found.empty())
        return EFI_NOT_FOUND;
    if (const UINTN room = std::exchange(*size, found.size() * sizeof(EFI_HANDLE)); room < *size)
        return EFI_BUFFER_TOO_SMALL;
    std::ranges::copy(found, handles);
    return EFI_SUCCESS;
}

// The only device path here is the RAM disk's.
EFI_STATUS locate_device_path(const EFI_GUID* guid, const EFI_DEVICE_PATH_PROTOCOL** path,
                              EFI_HANDLE* handle)
{
    EXPECT_EQ(bytes_at(*path, 24),
              bytes({0x04, 0x03, 0x14, 0x00, 0x27, 0xe4, 0x68, 0x55, 0xfc, 0x68, 0x3d, 0x4f,
                     0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68, 0x7f, 0xff, 0x04, 0x00}));
    if (const EFI_STATUS status = current->begin_call("LocateDevicePath"))
        return status;
    // On success `path` moves past the vendor node to the end node, which is what the LoadFile of
    // fake_initrd expects to be given.
    const auto* const found = find_protocol(nullptr, *guid);
    if (found == nullptr)
        return EFI_NOT_FOUND;
    *handle = found->handle;
    *path += sizeof(VENDOR_DEVICE_PATH) / sizeof **path;
    return EFI_SUCCESS;
}

EFI_STATUS install_configuration_table(const EFI_GUID* guid, void* table)
{
    // There are two names so that a test can make the removal fail without the installation, or
    // the other way round.
    const EFI_STATUS status =
        current->begin_call(table != nullptr ? "InstallTable" : "RemoveTable");
    if (status == EFI_SUCCESS)
        current->set_table(*guid, table);
    return status;
}

EFI_STATUS disconnect_controller(EFI_HANDLE controller, EFI_HANDLE, EFI_HANDLE)
{
    current->disconnected.push_back(controller);
    return current->begin_call("DisconnectController");
}

// Events and the console

EFI_STATUS create_event(uint32_t type, UINTN, void*, void*, EFI_EVENT* event)
{
    EXPECT_EQ(type, 0x80000000);
    if (const EFI_STATUS status = current->begin_call("CreateEvent"))
        return status;
    current->open_objects.insert(*event = &timer_event);
    return EFI_SUCCESS;
}

EFI_STATUS set_timer(EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t period)
{
    EXPECT_EQ(type, 2U) << "once, from now";
    EXPECT_TRUE(current->open_objects.contains(event));
    current->timer_period = period;
    return current->begin_call("SetTimer");
}

EFI_STATUS wait_for_event(UINTN count, const EFI_EVENT* events, UINTN* index)
{
    // The index returned below follows the order of the events, so the key has to come first.
    EXPECT_THAT(std::vector(events, events + count),
                testing::ElementsAre(&key_event, &timer_event));
    *index = current->key_is_pressed ? 0 : 1;
    return current->begin_call("WaitForEvent");
}

EFI_STATUS close_event(EFI_EVENT event)
{
    require_boot_services("CloseEvent");
    EXPECT_EQ(current->open_objects.erase(event), 1U);
    return EFI_SUCCESS;
}

EFI_STATUS stall(UINTN microseconds)
{
    require_boot_services("Stall");
    current->stalled += microseconds;
    return EFI_SUCCESS;
}

// Not entered in `calls`, so messages do not shift the position that failing_call refers to.
EFI_STATUS output_string(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text)
{
    require_boot_services("OutputString");
    current->console.emplace_back(text);
    ++current->map_key; // a console driver may allocate
    return EFI_SUCCESS;
}

EFI_STATUS read_key_stroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY*)
{
    return current->begin_call("ReadKeyStroke");
}

// Runtime services

EFI_STATUS get_variable(const char16_t* name, const EFI_GUID* vendor, uint32_t* attributes,
                        UINTN* size, void* value)
{
    // begin_call reports a use after the exit, although UEFI keeps variables available then.
    if (const EFI_STATUS status = current->begin_call("GetVariable"))
        return status;
    const auto found = current->variables.find(name);
    if (found == current->variables.end() || found->second.vendor != *vendor)
        return EFI_NOT_FOUND;
    if (const UINTN room = std::exchange(*size, found->second.value.size()); room < *size)
        return EFI_BUFFER_TOO_SMALL;
    memcpy(value, found->second.value.data(), *size);
    if (attributes != nullptr)
        *attributes = found->second.attributes;
    return EFI_SUCCESS;
}

EFI_STATUS set_virtual_address_map(UINTN size, UINTN stride, uint32_t version,
                                   EFI_MEMORY_DESCRIPTOR* map)
{
    EXPECT_TRUE(current->exited);
    EXPECT_EQ(stride, descriptor_size);
    EXPECT_EQ(version, 1U);
    for (UINTN offset = 0; offset < size; offset += stride) {
        const uint8_t* const descriptor = reinterpret_cast<uint8_t*>(map) + offset;
        EXPECT_EQ(descriptor[stride - 1], current->descriptor_tail);
        current->virtual_map.push_back(read_unaligned<EFI_MEMORY_DESCRIPTOR>(descriptor));
    }
    // This comes last so that `virtual_map` shows what the stub passed even when the call is made
    // to fail.
    return current->begin_call("SetVirtualAddressMap");
}

// Services that are not set here stay null, so a stub that calls one crashes the test.
EFI_BOOT_SERVICES boot_services = [] {
    EFI_BOOT_SERVICES services{};
    services.AllocatePages = allocate_pages;
    services.FreePages = free_pages;
    services.GetMemoryMap = get_memory_map;
    services.AllocatePool = allocate_pool;
    services.FreePool = free_pool;
    services.CreateEvent = create_event;
    services.SetTimer = set_timer;
    services.WaitForEvent = wait_for_event;
    services.CloseEvent = close_event;
    services.HandleProtocol = handle_protocol;
    services.LocateHandle = locate_handle;
    services.LocateDevicePath = locate_device_path;
    services.InstallConfigurationTable = install_configuration_table;
    services.ExitBootServices = exit_boot_services;
    services.Stall = stall;
    services.DisconnectController = disconnect_controller;
    services.LocateProtocol = locate_protocol;
    return services;
}();

EFI_RUNTIME_SERVICES runtime_services = [] {
    EFI_RUNTIME_SERVICES services{};
    services.SetVirtualAddressMap = set_virtual_address_map;
    services.GetVariable = get_variable;
    return services;
}();

EFI_SIMPLE_TEXT_INPUT_PROTOCOL console_input{nullptr, read_key_stroke, &key_event};
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL console_output{nullptr, output_string};

} // namespace

// Callbacks without captures reach the fake through this, which needs a fake_firmware to have been
// made.
fake_firmware& firmware()
{
    return *current;
}

// Memory is reset in the initialiser list because the system table itself lives there, within
// reach of a 32-bit address. That wipes the memory of an earlier fake, so only one can be in use
// at a time.
fake_firmware::fake_firmware() : system_table(reset_memory())
{
    current = this;
    system_table.Hdr.Signature = read_unaligned<uint64_t>("IBI SYST");
    system_table.ConIn = &console_input;
    system_table.ConOut = &console_output;
    system_table.BootServices = &boot_services;
    system_table.RuntimeServices = &runtime_services;
    add_protocol(&image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);

    reset_stub_state();
    // This serves tests that call parts of the stub directly. boot() clears it again, so there the
    // entry point has to set it.
    efi::system_table_pointer = &system_table;
}

EFI_STATUS fake_firmware::boot()
{
    efi::system_table_pointer = nullptr;
    try {
        // Returning at all means failure, as success leaves through the exception below.
        const EFI_STATUS status = uefi_boot_entry(&image_handle, &system_table);
        EXPECT_NE(status, EFI_SUCCESS);
        EXPECT_FALSE(exited);
        return status;
    } catch (const hand_off& arguments) {
        EXPECT_TRUE(exited);
        handed_off = arguments;
        return EFI_SUCCESS;
    }
}

EFI_STATUS fake_firmware::begin_call(const std::string& name)
{
    // This is the one service that is expected after the exit.
    if (name != "SetVirtualAddressMap")
        require_boot_services(name);
    calls.push_back(name);
    // The call is already in the list, so its index is the size less one: a failing_call of 0 hits
    // the first. This goes before the errors set by name, which hit each call of that name.
    if (calls.size() - 1 == failing_call)
        return injected_error;
    return failing.contains(name) ? failing[name] : EFI_SUCCESS;
}

void fake_firmware::set_options(const std::u16string& text)
{
    // The size is in bytes and no null follows the text: 5 characters are 10 bytes, and the red
    // zone behind them catches a read beyond.
    image.LoadOptionsSize = static_cast<uint32_t>(2 * text.size());
    image.LoadOptions = static_cast<char16_t*>(place(bytes_at(text.data(), image.LoadOptionsSize)));
}

EFI_HANDLE fake_firmware::add_protocol(EFI_HANDLE handle, const EFI_GUID& guid, void* interface)
{
    // An empty block still has an address of its own, which makes a new and unique handle.
    protocols.push_back({handle != nullptr ? handle : place({}), guid, interface});
    return protocols.back().handle;
}

void fake_firmware::set_table(const EFI_GUID& guid, void* contents)
{
    // A table with the same GUID is replaced, and null contents only remove it.
    std::erase_if(tables, [&](const auto& entry) { return entry.VendorGuid == guid; });
    if (contents != nullptr)
        tables.push_back({guid, contents});
    // Set again after each change, since the vector may have moved its elements.
    system_table.NumberOfTableEntries = tables.size();
    system_table.ConfigurationTable = tables.data();
}

void* fake_firmware::find_table(const EFI_GUID& guid) const
{
    const auto entry = std::ranges::find(tables, guid, &EFI_CONFIGURATION_TABLE::VendorGuid);
    return entry != tables.end() ? entry->VendorTable : nullptr;
}

// The block is not entered in `pools`, so a stub that frees it is reported by free_pool.
void* fake_firmware::place(const bytes& contents, size_t misalignment)
{
    return take_memory(contents, misalignment);
}

void* fake_firmware::new_pool(EFI_MEMORY_TYPE type, const bytes& contents)
{
    void* const block = take_memory(contents);
    pools[block] = {type, contents.size()};
    ++map_key;
    return block;
}

std::string fake_firmware::log() const
{
    std::string text;
    for (const std::u16string& chunk : console)
        text.append(chunk.begin(), chunk.end());
    std::erase(text, '\r');
    return text;
}

std::string fake_firmware::problems() const
{
    std::string found;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        // Information lines are passed over. getline drops the line break, so it is put back to
        // match the expected messages.
        if (line.starts_with("EFI stub: ERROR: ") || line.starts_with("EFI stub: WARNING: "))
            found += line + "\n";
    }
    return found;
}

// What the stub finds in assembly on the real processor

uint32_t read_cpsr()
{
    return current->cpsr;
}

uint32_t read_sctlr()
{
    return current->sctlr;
}

uint32_t read_hsctlr()
{
    EXPECT_EQ(current->cpsr & 0x1f, 0x1aU) << "HSCTLR outside HYP mode";
    return current->hsctlr;
}

uint32_t read_id_mmfr0()
{
    return current->id_mmfr0;
}

void resume_from_efi(uint32_t kernel_execution_address, const void* device_tree_blob,
                     uint32_t tree_size)
{
    // The real jump does not come back, and the exception likewise skips the rest of the stub, up
    // to the handler in boot().
    throw hand_off{kernel_execution_address, device_tree_blob, tree_size};
}
