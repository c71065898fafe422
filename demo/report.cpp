// The demo kernel: says how it was entered, through semihosting, and ends the emulator.
#include "lib/arm_architecture.h"
#include "lib/memory_access.h"

// As demo_start pushes it.
struct entry_state {
    uint32_t r0, r1, r2;
    uint32_t address;
    uint32_t cpsr;
    uint32_t control; // HSCTLR in HYP mode, else SCTLR
};

extern "C" void semihosting_call(uint32_t operation, uint32_t argument);

namespace {

void print(const char* text)
{
    semihosting_call(SEMIHOSTING_WRITE0, address_of(text));
}

void print_word(const char* label, uint32_t value)
{
    char digits[9];
    for (int i = 7; i >= 0; --i, value >>= 4)
        digits[i] = "0123456789abcdef"[value & 0xf];
    digits[8] = '\0';
    print(label);
    print("0x");
    print(digits);
}

void print_switch(const char* label, uint32_t is_on)
{
    print(label);
    print(is_on != 0 ? "on" : "off");
}

const char* mode_name(uint32_t cpsr)
{
    switch (cpsr & PSR_MODE_MASK) {
    case PSR_MODE_SVC:
        return "SVC";
    case PSR_MODE_HYP:
        return "HYP";
    default:
        return "other";
    }
}

} // namespace

extern "C" void demo_main(const entry_state& state)
{
    print_word("Demo kernel entered at ", state.address);
    print("\n  mode ");
    print(mode_name(state.cpsr));
    print_switch(", IRQ ", ~state.cpsr & PSR_I);
    print_switch(", FIQ ", ~state.cpsr & PSR_F);
    print_word("\n  r0 ", state.r0);
    print_word(", r1 ", state.r1);
    print_word(", r2 ", state.r2);
    print_switch("\n  MMU ", state.control & SCTLR_M);
    print_switch(", data cache ", state.control & SCTLR_C);
    print_switch(", instruction cache ", state.control & SCTLR_I);
    print("\n");
    semihosting_call(SEMIHOSTING_EXIT, SEMIHOSTING_APPLICATION_EXIT);
}
