// A processor for the real image to run on: Unicorn, with CP15 and HYP mode played here, so that it
// can be any processor, and with a write-back data cache that knows which lines are dirty.
#pragma once

#include <unicorn/unicorn.h>

#include <functional>
#include <set>

#include "tests/support/image.h"

constexpr uint32_t ram_start = 0x70000000;
constexpr uint32_t ram_size = 0x81000000;
constexpr uint32_t kernel_address = ram_start + 0x8000;
constexpr uint32_t clear_of_kernel = ram_start + 0x400000; // an image here does not move

constexpr uint32_t fiq_mode = 0x11, svc_mode = 0x13, hyp_mode = 0x1a;
constexpr uint32_t irq_and_fiq_masked = 0xc0;
constexpr uint32_t mmu_and_data_cache = 0x5;
constexpr uint32_t line_length = 64;

// CP15 registers go by "CRn,CRm,opc2", with "hyp " in front where opc1 is 4.
inline const std::string midr = "c0,c0,0", ctr = "c0,c0,1", id_pfr1 = "c0,c1,1";
inline const std::string id_mmfr0 = "c0,c1,4", id_mmfr1 = "c0,c1,5", sctlr = "c1,c0,0";
inline const std::string hsctlr = "hyp c1,c0,0", hvbar = "hyp c12,c0,0";

struct machine {
    // A Cortex-A15 in SVC mode, with rubbish in its registers and around the image and the kernel.
    machine(const boot_image& loaded, uint32_t address);
    machine(const machine&) = delete;
    ~machine();

    uint32_t reg(int number) const;
    void set_reg(int number, uint32_t value);
    uint32_t cpsr() const;
    void set_cpsr(uint32_t value);

    bytes read(uint32_t address, size_t size) const;
    void write(uint32_t address, const bytes& data);
    std::string read_text(uint32_t address) const;

    // Where a symbol lies in the image as it was loaded.
    uint32_t at(const std::string& symbol) const { return load_address + image[symbol]; }

    // Runs until `stop`, or until an instruction branches to itself; true for the former. Throws on
    // what a real processor would not survive.
    bool run(uint32_t start, uint32_t stop);
    // Like run, but passes `address` for as long as it is the image's own code that lies there.
    bool run_to_kernel(uint32_t start, uint32_t address = kernel_address);
    uint32_t call(const std::string& symbol, const std::vector<uint32_t>& arguments = {});

    void make_dirty(uint32_t start, uint32_t end);
    bool is_dirty(uint32_t start, uint32_t end) const;

    const boot_image& image;
    const uint32_t load_address;

    std::map<std::string, uint32_t> cp15;
    std::set<std::string> ignores_writes;
    // "name" for an operation, "name=value" for a write whose value matters, "name?" for a read of
    // anything but an ID register, and "isb".
    std::vector<std::string> operations;
    int tests_until_clean = 3;

    std::function<void(uint32_t address, uint32_t instructions)> on_block;
    std::function<void(uint32_t address, bool is_write)> on_access;

private:
    bool run_until_stop(uint32_t start);
    void enter_block(uint32_t address, uint32_t size);
    void access(uint32_t address, uint32_t size, bool is_write);
    bool emulate(uint32_t address, uint32_t instruction);
    void emulate_cp15(uint32_t instruction);
    bool emulate_hyp_mode(uint32_t instruction);
    void take_hypervisor_call(uint32_t address);
    bool data_cache_is_on() const;
    void stop_with(const std::string& why);
    uint32_t word(uint32_t address) const;

    uc_engine* engine = nullptr;
    uint8_t* ram;
    std::set<uint32_t> dirty_lines;
    std::string fault;
    std::function<bool(uint32_t address)> is_stop;

    // Unicorn stays in SVC mode throughout.
    bool in_hyp_mode = false;
    uint32_t spsr_hyp = 0, elr_hyp = 0;
};
