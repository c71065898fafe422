/*
 * Checks the HYP stub by the CP15 traffic it causes and by the state it leaves. The first two
 * tests call setup_hyp_stub and compare the machine's log of operations, in order, with a list;
 * the last one skips the setup, points the vector base at the stub by hand and makes hypervisor
 * calls from SVC mode.
 */
#include <gmock/gmock.h>

#include "tests/cpu/machine.h"

namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;

const std::string icc_hsre = "hyp c12,c9,5";

TEST(HypStub, DoesNothingOutsideHypMode)
{
    machine cpu(demo_image(), clear_of_kernel);
    cpu.call("setup_hyp_stub");
    // Reads of c0 registers are not logged, so the routine may still look at the ID registers.
    EXPECT_THAT(cpu.operations, IsEmpty());
}

TEST(HypStub, LeavesNothingTrappedOrTranslated)
{
    const std::vector<std::string> gic_on{icc_hsre + "?", icc_hsre + "=f", "isb", icc_hsre + "?"};
    const struct {
        bool has_gic, gic_stays_off;
    } cases[] = {{false, false}, {true, false}, {true, true}};

    for (const auto& c : cases) {
        machine cpu(demo_image(), clear_of_kernel);
        cpu.set_cpsr(hyp_mode);
        // Has bits that must go and lacks one that must be set: 0x00ff0fd8 is to become
        // 0x00e70e78.
        cpu.cp15[sctlr] = 0x00ff0fd8;
        cpu.cp15["hyp c1,c1,1"] = 0xfe6;
        cpu.cp15["c0,c0,5"] = 0x80000102;
        cpu.cp15[id_pfr1] = c.has_gic ? 0x10011011 : 0x00011011;
        // Bit 0 is clear in 6. The stub writes f and reads the register again; where the write is
        // ignored it still sees 6, and the write to c12,c11,0 must not follow.
        cpu.cp15[icc_hsre] = 0x6;
        if (c.gic_stays_off)
            cpu.ignores_writes.insert(icc_hsre);
        cpu.call("setup_hyp_stub");

        std::vector<std::string> expected{
            "hyp c1,c1,0=0",        "hyp c1,c1,2=0",       "hyp c1,c1,3=0", "hyp c1,c0,0=0",
            "hyp c1,c1,1?",         "hyp c1,c1,1=6",       "c1,c0,0?",      "c1,c0,0=e70e78",
            "hyp c0,c0,0=412fc0f1", "hyp c0,c0,5=80000102"};
        if (c.has_gic)
            expected.insert(expected.end(), gic_on.begin(), gic_on.end());
        if (c.has_gic && !c.gic_stays_off)
            expected.emplace_back("hyp c12,c11,0=0");
        EXPECT_EQ(cpu.cp15[hvbar], cpu.at("installed_hyp_vectors"));
        // The first operation is the write of hvbar, whose value depends on the load address and
        // is checked above.
        EXPECT_THAT(std::vector(cpu.operations.begin() + 1, cpu.operations.end()),
                    ElementsAreArray(expected));
    }
}

TEST(HypStub, AnswersItsRequests)
{
    constexpr uint32_t caller = ram_start, argument = ram_start + 0x20, hvc_0 = 0xe1400070;
    // The same address that at() would give, needed here before there is a machine.
    const uint32_t stub_vectors = clear_of_kernel + demo_image()["installed_hyp_vectors"];
    const struct {
        uint32_t request, result, vectors, continues_at, mode;
    } cases[] = {
        {0, 0, argument, caller + 4, svc_mode},
        {1, 1, stub_vectors, argument, hyp_mode},
        {2, 0x0badca11, stub_vectors, caller + 4, svc_mode},
    };
    for (const auto& c : cases) {
        machine cpu(demo_image(), clear_of_kernel);
        cpu.cp15[hvbar] = stub_vectors;
        cpu.write(caller, little_endian(hvc_0));
        cpu.set_reg(0, c.request);
        cpu.set_reg(1, argument);
        // Request 1 goes on at the argument and stays in HYP mode, while the others return to the
        // instruction after the hvc.
        ASSERT_TRUE(cpu.run(caller, c.continues_at));
        EXPECT_EQ(cpu.reg(0), c.result);
        EXPECT_EQ(cpu.reg(1), argument);
        EXPECT_EQ(cpu.cp15[hvbar], c.vectors);
        EXPECT_EQ(cpu.cpsr() & 0x1f, c.mode);
    }
}

} // namespace
