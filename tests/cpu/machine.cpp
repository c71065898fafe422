/*
 * Runs ARM code in Unicorn and steps in through three hooks: enter_block for each block, emulate
 * for each instruction and access for each load or store. run and run_to_kernel choose what
 * is_stop accepts, and run_until_stop starts the engine and reports how it ended. Hooks do not
 * throw through Unicorn's C code; stop_with notes the fault and run_until_stop throws it
 * afterwards. CP15 contents, dirty lines and HYP state are kept here and last from one run to the
 * next.
 */
#include "tests/cpu/machine.h"

#include <sys/mman.h>

#include <sstream>
#include <stdexcept>

namespace {

constexpr int pc = 15, lr = 14, sp = 13;
constexpr uint32_t mode_mask = 0x1f, zero_flag = 1 << 30;
// The last word of RAM, 0xf0fffffc, which serves as a landing place for call.
constexpr uint32_t return_address = ram_start + ram_size - 4;

constexpr uint32_t branch_to_itself = 0xeafffffe, isb = 0xf57ff06f;
constexpr uint32_t hvc_0 = 0xe1400070, eret = 0xe160006e;

// Unicorn numbers r0 to r12 in sequence, but not pc, lr and sp after them.
int unicorn_register(int number)
{
    return number == pc   ? UC_ARM_REG_PC
           : number == lr ? UC_ARM_REG_LR
           : number == sp ? UC_ARM_REG_SP
                          : UC_ARM_REG_R0 + number;
}

int field(uint32_t instruction, int lowest_bit, int width = 4)
{
    return static_cast<int>(instruction >> lowest_bit) & ((1 << width) - 1);
}

std::string hex(uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

} // namespace

// The mapping is some 2 GB, but with MAP_NORESERVE its pages take up memory only once they are
// touched.
machine::machine(const boot_image& loaded, uint32_t address)
    : image(loaded), load_address(address), cp15{{midr, 0x412fc0f1},
                                                 {ctr, 0x8444c004},
                                                 {id_mmfr0, 0x10201105},
                                                 {id_mmfr1, 0x20000000},
                                                 {sctlr, 0x00c50078}},
      ram(static_cast<uint8_t*>(mmap(nullptr, ram_size, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)))
{
    // Unicorn works directly on this mapping, so read and word see what the code has stored
    // without asking the engine.
    if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine) != UC_ERR_OK ||
        uc_mem_map_ptr(engine, ram_start, ram_size, UC_PROT_ALL, ram) != UC_ERR_OK)
        throw std::runtime_error("cannot start Unicorn");

    const bytes rubbish(0x200000, 0xa5);
    write(ram_start, rubbish);
    write(address, rubbish);
    // Comes after both fills, which overlap it when the image is loaded near the start of RAM.
    write(address, image.contents);
    // Before the registers, because sp and lr are banked by mode and the values are meant for SVC
    // mode.
    set_cpsr(svc_mode);
    for (int number = 0; number < pc; ++number)
        set_reg(number, 0x0bad0000 + number * 0x101);

    const auto add_hook = [this](int type, auto* callback) {
        uc_hook hook = 0;
        // A range that begins at 1 and ends at 0 makes Unicorn call the hook for every address.
        uc_hook_add(engine, &hook, type, reinterpret_cast<void*>(callback), this, 1, 0);
    };
    add_hook(
        UC_HOOK_BLOCK, +[](uc_engine*, uint64_t start, uint32_t size, machine* self) {
            self->enter_block(static_cast<uint32_t>(start), size);
        });
    add_hook(
        UC_HOOK_CODE, +[](uc_engine*, uint64_t where, uint32_t, machine* self) {
            const auto here = static_cast<uint32_t>(where);
            // Moving pc on makes Unicorn skip an instruction that has been carried out here.
            if (self->emulate(here, self->word(here)))
                self->set_reg(pc, here + 4);
        });
    add_hook(
        UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
        +[](uc_engine*, uc_mem_type type, uint64_t where, int size, int64_t, machine* self) {
            self->access(static_cast<uint32_t>(where), size, type == UC_MEM_WRITE);
        });
}

machine::~machine()
{
    // The engine goes first, as it still refers to the RAM.
    uc_close(engine);
    munmap(ram, ram_size);
}

uint32_t machine::reg(int number) const
{
    uint32_t value = 0;
    uc_reg_read(engine, unicorn_register(number), &value);
    return value;
}

void machine::set_reg(int number, uint32_t value)
{
    uc_reg_write(engine, unicorn_register(number), &value);
}

// Puts the HYP mode bits back over the SVC ones that Unicorn holds: 0xd3 reads as 0xda in HYP
// mode.
uint32_t machine::cpsr() const
{
    uint32_t value = 0;
    uc_reg_read(engine, UC_ARM_REG_CPSR, &value);
    return in_hyp_mode ? (value & ~mode_mask) | hyp_mode : value;
}

// Since HYP is SVC to Unicorn, both share one sp and one lr, and changing between them leaves
// these alone.
void machine::set_cpsr(uint32_t value)
{
    in_hyp_mode = (value & mode_mask) == hyp_mode;
    if (in_hyp_mode)
        value = (value & ~mode_mask) | svc_mode;
    uc_reg_write(engine, UC_ARM_REG_CPSR, &value);
}

// The range must lie in RAM. Neither this nor write runs the access hook, so a test's own accesses
// mark no line dirty.
bytes machine::read(uint32_t address, size_t size) const
{
    const uint8_t* const start = ram + (address - ram_start);
    return {start, start + size};
}

void machine::write(uint32_t address, const bytes& data)
{
    uc_mem_write(engine, address, data.data(), data.size());
}

std::string machine::read_text(uint32_t address) const
{
    return reinterpret_cast<const char*>(ram + (address - ram_start));
}

uint32_t machine::word(uint32_t address) const
{
    return *reinterpret_cast<const uint32_t*>(ram + (address - ram_start));
}

bool machine::run(uint32_t start, uint32_t stop)
{
    is_stop = [stop](uint32_t address) { return address == stop; };
    return run_until_stop(start);
}

bool machine::run_to_kernel(uint32_t start, uint32_t address)
{
    is_stop = [=, this](uint32_t here) {
        // Until the kernel has been unpacked its first word is not there yet, and the run goes on.
        return here == address && word(here) == value_at(image.kernel, 0);
    };
    return run_until_stop(start);
}

bool machine::run_until_stop(uint32_t start)
{
    // The zeros set no limit on time or instructions, so it is the hooks that end a run.
    const uc_err error = uc_emu_start(engine, start, 0, 0, 0);
    if (error != UC_ERR_OK)
        fault = uc_strerror(error);
    // A fault is not cleared, so a machine that has thrown once throws again on each later run.
    // The offset counts from the load address, even if the image has moved.
    if (!fault.empty())
        throw std::runtime_error(fault + " near offset 0x" + hex(reg(pc) - load_address));
    // Tells the stop from a branch to itself, which works because emulate leaves pc on the
    // instruction that ended the run.
    return is_stop(reg(pc));
}

// Arguments go into registers from r0 up and none onto the stack, so the calling convention allows
// four. The stack starts afresh at each call.
uint32_t machine::call(const std::string& symbol, const std::vector<uint32_t>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i)
        set_reg(static_cast<int>(i), arguments[i]);
    set_reg(sp, at("boot_stack_top"));
    set_reg(lr, return_address);
    if (!run(at(symbol), return_address))
        throw std::runtime_error(symbol + " did not return");
    return reg(0);
}

void machine::stop_with(const std::string& why)
{
    // The first reason is kept, since later ones may merely follow from it.
    if (fault.empty())
        fault = why;
    uc_emu_stop(engine);
}

// The data cache

bool machine::data_cache_is_on() const
{
    // Each mode has its own control register, with the cache enable in bit 2. The initial sctlr,
    // 0x00c50078, has it clear, and hsctlr counts as off until something writes it.
    const auto control = cp15.find(in_hyp_mode ? hsctlr : sctlr);
    return control != cp15.end() && (control->second & 0x4) != 0;
}

void machine::make_dirty(uint32_t start, uint32_t end)
{
    // The end is exclusive: 0x40 bytes from the start of a line mark one line and 0x41 mark two.
    for (uint32_t line = start / line_length; line <= (end - 1) / line_length; ++line)
        dirty_lines.insert(line);
}

bool machine::is_dirty(uint32_t start, uint32_t end) const
{
    // The first dirty line at or after the start decides, as the set is ordered.
    const auto line = dirty_lines.lower_bound(start / line_length);
    return line != dirty_lines.end() && *line <= (end - 1) / line_length;
}

void machine::access(uint32_t address, uint32_t size, bool is_write)
{
    if (address % size != 0)
        stop_with("unaligned access");
    if (is_write && data_cache_is_on())
        dirty_lines.insert(address / line_length);
    if (on_access)
        on_access(address, is_write);
}

void machine::enter_block(uint32_t address, uint32_t size)
{
    // The stop address is exempt, since the code there is not going to run.
    if (!data_cache_is_on() && !is_stop(address) && is_dirty(address, address + size))
        stop_with("code that is still in the data cache runs with that cache off");
    if (on_block)
        on_block(address, size / 4);
}

// Instructions. These return true for one that they have carried out in Unicorn's place.

bool machine::emulate(uint32_t address, uint32_t instruction)
{
    // Checked first, so the instruction at the stop is not carried out.
    if (is_stop(address) || instruction == branch_to_itself) {
        uc_emu_stop(engine);
    } else if ((instruction & 0x0f000f10) == 0x0e000f10) {
        emulate_cp15(instruction);
        return true;
    } else if (instruction == isb) {
        operations.emplace_back("isb");
    } else if (instruction == hvc_0) {
        // pc now points at the vector. The false below keeps the hook from replacing it with the
        // next instruction's address.
        take_hypervisor_call(address);
    } else if (in_hyp_mode) {
        return emulate_hyp_mode(instruction);
    }
    return false;
}

void machine::emulate_cp15(uint32_t instruction)
{
    const int target = field(instruction, 12), crn = field(instruction, 16);
    const bool is_hyp_register = field(instruction, 21, 3) == 4;
    // For example, 0xee110f10 reads "c1,c0,0", which is sctlr.
    const std::string name = (is_hyp_register ? "hyp c" : "c") + std::to_string(crn) + ",c" +
                             std::to_string(field(instruction, 0)) + "," +
                             std::to_string(field(instruction, 5, 3));
    if (field(instruction, 28) != 0xe)
        return stop_with("this machine has no conditional CP15 instructions");
    if (is_hyp_register && !in_hyp_mode)
        return stop_with(name + " outside HYP mode");

    if (field(instruction, 20, 1) == 1) {
        if (crn != 0)
            operations.push_back(name + "?");
        // With pc as its target the read sets flags instead of a register. Starting from 3, the
        // first two tests leave the zero flag clear, and the third and later ones set it to say
        // that the cache is clean.
        if (target == pc)
            set_cpsr((cpsr() & ~zero_flag) | (--tests_until_clean <= 0 ? zero_flag : 0));
        else
            set_reg(target, cp15[name]);
        return;
    }

    const uint32_t value = reg(target);
    const bool is_line_operation = name == "c7,c14,1" || name == "c7,c14,2";
    // Line operations are logged with their value, which says what they act on; other c7 and c8
    // operations are logged by name alone.
    operations.push_back((crn == 7 || crn == 8) && !is_line_operation ? name
                                                                      : name + "=" + hex(value));
    // Of the cache operations, this one alone makes a line clean here. Any address within the line
    // will do.
    if (name == "c7,c14,1")
        dirty_lines.erase(value / line_length);
    else if (!ignores_writes.contains(name))
        cp15[name] = value;
}

void machine::take_hypervisor_call(uint32_t address)
{
    // A call from HYP mode itself enters at 0x08 and one from a lower mode at 0x14. Like the saved
    // status, this must be worked out before the mode changes.
    const uint32_t vector = (cp15[hvbar] & ~31U) + (in_hyp_mode ? 0x08 : 0x14);
    spsr_hyp = cpsr();
    elr_hyp = address + 4;
    set_cpsr((cpsr() & ~mode_mask) | hyp_mode | irq_and_fiq_masked);
    set_reg(pc, vector);
}

bool machine::emulate_hyp_mode(uint32_t instruction)
{
    // The mask leaves out bit 22, which picks the saved status over the current one. Unicorn
    // cannot answer this, as it would report SVC mode.
    if ((instruction & 0xffbf0fff) == 0xe10f0000) { // mrs
        set_reg(field(instruction, 12), field(instruction, 22, 1) == 1 ? spsr_hyp : cpsr());
    } else if ((instruction & 0xfffffff0) == 0xe16ff000) { // msr spsr_cxsf
        spsr_hyp = reg(field(instruction, 0));
    } else if ((instruction & 0xfffffff0) == 0xe12ef300) { // msr elr_hyp
        elr_hyp = reg(field(instruction, 0));
    } else {
        // Returns false although it is handled here, so that pc stays at elr_hyp and does not move
        // on by four.
        if (instruction == eret) {
            set_cpsr(spsr_hyp);
            set_reg(pc, elr_hyp);
        }
        return false;
    }
    return true;
}
