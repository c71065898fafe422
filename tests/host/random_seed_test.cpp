#include "efi/random_seed.h"

#include "tests/host/devices.h"

namespace {

using namespace efi;

bytes seed_record(const bytes& seed)
{
    return little_endian(static_cast<uint32_t>(seed.size())) + seed;
}

void* install_earlier_seed(const bytes& seed)
{
    void* const record = firmware().new_pool(EfiACPIReclaimMemory, seed_record(seed));
    firmware().set_table(rng_seed_table_guid, record);
    return record;
}

bytes installed_record()
{
    void* const record = firmware().table(rng_seed_table_guid);
    EXPECT_EQ(firmware().pools.at(record).type, EfiACPIReclaimMemory);
    return bytes_at(record, firmware().pools.at(record).size);
}

TEST(RandomSeed, TakesInAnEarlierSeedAndWipesIt)
{
    const std::pair<uint32_t, bool> size_and_whether_merged[] = {
        {0, false}, {1, true}, {512, true}, {513, false}};
    for (const auto& [size, is_merged] : size_and_whether_merged) {
        const fake_firmware uefi;
        const fake_rng rng;
        const bytes earlier = random_bytes(size);
        void* const old = install_earlier_seed(earlier);

        ASSERT_EQ(install_rng_seed_table(), EFI_SUCCESS);
        EXPECT_EQ(installed_record(),
                  seed_record(bytes(32, fake_rng::raw_byte) + (is_merged ? earlier : bytes{})));
        if (is_merged)
            EXPECT_EQ(uefi.freed_pools.at(old), seed_record(bytes(size, 0)));
        else
            EXPECT_EQ(bytes_at(old, 4 + size), seed_record(earlier));
    }
}

TEST(RandomSeed, FallsBackToTheDefaultAlgorithm)
{
    const fake_firmware uefi;
    fake_rng rng;
    rng.has_raw_algorithm = false;
    ASSERT_EQ(install_rng_seed_table(), EFI_SUCCESS);
    EXPECT_EQ(installed_record(), seed_record(bytes(32, fake_rng::default_byte)));
}

TEST(RandomSeed, AFailureLeavesTheEarlierSeedAndNoCopy)
{
    const std::string no_seed = warning("Failed to obtain seed from EFI_RNG_PROTOCOL");
    const std::pair<const char*, std::string> cases[] = {
        {"AllocatePool", warning("Failed to allocate memory for RNG seed.")},
        {"GetRNG", no_seed},
        {"InstallTable", no_seed},
    };
    for (const auto& [call, message] : cases) {
        fake_firmware uefi;
        const fake_rng rng;
        install_earlier_seed(random_bytes(16));
        uefi.failing[call] = injected_error;

        EXPECT_EQ(install_rng_seed_table(), injected_error);
        EXPECT_EQ(uefi.log(), message + warning("Retaining bootloader-supplied seed only"));
        EXPECT_EQ(installed_record(), seed_record(random_bytes(16)));
        EXPECT_EQ(uefi.pools.size(), 1U);
        for (const auto& [block, contents] : uefi.freed_pools)
            EXPECT_EQ(contents, bytes(4 + 32 + 16, 0));
    }
}

} // namespace
