// A strict UEFI firmware. It keeps a ledger of all that it hands out, fails the test on any misuse,
// and can be told to fail any call. Making one also puts the stub into its initial state.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <map>
#include <set>

#include "efi/efi_stub.h"
#include "efi/uefi/loaded_image.h"
#include "lib/memory_access.h"
#include "tests/support/files.h"

constexpr uint32_t ram_start = 0x40000000, ram_size = 128 * MiB;
constexpr UINTN descriptor_size = 48;
constexpr EFI_STATUS injected_error = static_cast<EFI_STATUS>(EFI_ERROR_BIT | 15);

inline bool operator==(const EFI_GUID& left, const EFI_GUID& right)
{
    return memcmp(&left, &right, sizeof left) == 0;
}

inline EFI_MEMORY_DESCRIPTOR free_region(uint64_t start, uint64_t size)
{
    return {EfiConventionalMemory, start, 0, size / EFI_PAGE_SIZE, 0};
}

inline EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t size)
{
    return {EfiRuntimeServicesData, start, 0, size / EFI_PAGE_SIZE, EFI_MEMORY_RUNTIME};
}

inline bytes bytes_at(const void* block, size_t size)
{
    return {static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size};
}

// How the log shows a message of that level.
inline std::string info(const std::string& text)
{
    return "EFI stub: " + text + "\n";
}
inline std::string error(const std::string& text)
{
    return info("ERROR: " + text);
}
inline std::string warning(const std::string& text)
{
    return info("WARNING: " + text);
}

struct hand_off {
    uint32_t kernel_address;
    const void* tree;
    uint32_t tree_size;
};

struct fake_firmware {
    fake_firmware();
    fake_firmware(const fake_firmware&) = delete;

    // The whole sequence, from the entry point. EFI_SUCCESS means that it came to the hand-off.
    EFI_STATUS boot();
    hand_off handed_off{};

    // What the stub meets

    EFI_SYSTEM_TABLE& system_table;
    EFI_LOADED_IMAGE_PROTOCOL image{};
    std::vector<EFI_MEMORY_DESCRIPTOR> regions{free_region(ram_start, ram_size)};
    uint32_t cpsr = 0x60000113, sctlr = 0x00c5187d, hsctlr = 0x30c50818, id_mmfr0 = 0x10201105;

    struct variable {
        EFI_GUID vendor;
        bytes value;
        uint32_t attributes;
    };
    std::map<std::u16string, variable> variables;

    void set_options(const std::u16string& text); // not terminated
    EFI_HANDLE add_protocol(EFI_HANDLE handle, const EFI_GUID& guid,
                            void* interface); // null: a new one
    void set_table(const EFI_GUID& guid, void* contents);

    // A copy that is the firmware's own, below 4 GiB, and of which not a byte more may be read.
    void* place(const bytes& contents, size_t misalignment = 0);

    // Failures

    std::map<std::string, EFI_STATUS> failing; // every call of that name
    size_t failing_call = SIZE_MAX;            // an index into `calls`
    int stale_keys = 0;                        // how often the map changes just before the exit
    std::function<void()> before_exit_attempt = [] {};
    EFI_STATUS no_room = EFI_OUT_OF_RESOURCES; // what AllocatePages says then
    bool key_is_pressed = true;

    // Every call that can fail begins with this, and returns the result unless it is EFI_SUCCESS.
    EFI_STATUS begin_call(const std::string& name);

    // What the stub has done

    std::vector<std::string> calls;
    std::vector<std::u16string> console;
    std::string log() const;      // the console's text, if ASCII, without carriage returns
    std::string problems() const; // its errors and warnings only

    struct pool_block {
        EFI_MEMORY_TYPE type;
        size_t size;
    };
    std::map<void*, pool_block> pools;
    std::map<void*, bytes> freed_pools; // with what they last held
    std::set<uint64_t> pages;           // the address of each
    std::set<const void*> open_objects; // events and files
    std::vector<EFI_HANDLE> disconnected;
    std::vector<uint64_t> page_limits; // of each AllocateMaxAddress
    uint64_t timer_period = 0, stalled = 0;
    bool exited = false;
    std::vector<EFI_MEMORY_DESCRIPTOR> virtual_map;

    template <typename T = void>
    T* table(const EFI_GUID& guid) const
    {
        return static_cast<T*>(find_table(guid));
    }
    void* new_pool(EFI_MEMORY_TYPE type, const bytes& contents);

    // The services' own state

    struct protocol {
        EFI_HANDLE handle;
        EFI_GUID guid;
        void* interface;
    };
    std::vector<protocol> protocols;
    std::vector<EFI_CONFIGURATION_TABLE> tables;
    UINTN map_key = 1;
    uint8_t descriptor_tail = 0; // what lies behind the known fields; new with each map

private:
    void* find_table(const EFI_GUID& guid) const;
};

// The one that was made last.
fake_firmware& firmware();
