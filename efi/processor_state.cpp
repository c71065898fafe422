#include "efi/processor_state.h"

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/system_registers.h"
#include "lib/arm_architecture.h"

namespace efi {
namespace {

processor_state_record* processor_state_record_pointer = nullptr;

bool is_hyp_mode(uint32_t cpsr)
{
    return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP;
}

processor_state read_processor_state()
{
    const uint32_t cpsr = read_cpsr();
    return {cpsr, is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr()};
}

bool has_lpae()
{
    constexpr uint32_t first_negative_value = 8; // the field is signed
    const uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA;
    return vmsa >= ID_MMFR0_VMSA_LPAE && vmsa < first_negative_value;
}

EFI_STATUS install_record_and_check_processor()
{
    const EFI_STATUS status =
        install_config_table(processor_state_table_guid, processor_state_record_pointer);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "install_configuration_table() failed\n");
        return status;
    }
    if (!has_lpae()) {
        stub_log(LOG_ERROR "This LPAE kernel is not supported by your CPU\n");
        install_config_table(processor_state_table_guid, nullptr);
        return EFI_UNSUPPORTED;
    }
    return EFI_SUCCESS;
}

} // namespace

EFI_STATUS probe_cpu_entry_state()
{
    const processor_state state = read_processor_state();
    stub_log(LOG_INFO "Entering in %s mode with MMU %sabled\n",
             is_hyp_mode(state.cpsr) ? "HYP" : "SVC",
             (state.control & SCTLR_M) != 0 ? "en" : "dis");

    EFI_STATUS status =
        allocate_pool(sizeof(processor_state_record), processor_state_record_pointer);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "allocate_pool() failed\n");
        return status;
    }
    processor_state_record_pointer->at_entry = state;
    status = install_record_and_check_processor();
    if (status != EFI_SUCCESS)
        free_pool(processor_state_record_pointer);
    return status;
}

void capture_exit_cpu_state()
{
    processor_state_record_pointer->after_exit = read_processor_state();
}

} // namespace efi
