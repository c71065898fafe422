// Boots in QEMU, with RAM in a file: afterwards it holds what the kernel found.
#pragma once

#include "tests/support/image.h"

using arguments = std::vector<std::string>;

struct board {
    std::string machine = "virt,highmem=off";
    std::string cpu = "cortex-a15";
    uint32_t ram_start = 0x40000000;
    uint32_t ram_mib = 256;
};

inline const board virt_with_hyp{"virt,highmem=off,virtualization=on"};

arguments u_boot();
arguments edk2();
arguments boot_volume(const std::map<std::string, bytes>& files);

struct finished_boot {
    std::string log; // the console and the demo kernel's report, without carriage returns
    path ram_file;
    uint32_t ram_start;

    // From the report.
    uint32_t kernel_address, r0, r1, r2;
    std::string mode;

    bytes read(uint64_t address, size_t size) const;

    template <typename T = uint32_t>
    T value(uint64_t address) const
    {
        return value_at<T>(read(address, sizeof(T)), 0);
    }

    bytes device_tree() const;
};

// RAM starts out as rubbish, but for `preloaded`. Throws unless the demo kernel reports.
finished_boot boot(const board& on, const arguments& extra,
                   const std::map<uint32_t, bytes>& preloaded = {});

// What holds on every road: the kernel's bytes, r0, and MMU and data cache off.
void expect_kernel_entered(const finished_boot& result, const boot_image& image,
                           const std::string& mode);
