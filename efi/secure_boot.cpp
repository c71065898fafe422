#include "efi/secure_boot.h"

#include "efi/console.h"
#include "efi/efi_stub.h"

namespace efi {
namespace {

EFI_STATUS read_byte_variable(const char16_t* name, const EFI_GUID& vendor, uint8_t& value,
                              uint32_t* attributes = nullptr)
{
    UINTN size = sizeof value;
    return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

bool is_in_setup_mode()
{
    uint8_t setup_mode = 0;
    read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, setup_mode);
    return setup_mode == 1;
}

// Only a volatile variable is sure to come from the boot loader: a running system can leave a
// non-volatile one behind.
bool is_disabled_by_owner()
{
    uint8_t disabled = 0;
    uint32_t attributes = 0;
    return read_byte_variable(u"MokSBStateRT", mok_vendor_guid, disabled, &attributes) ==
               EFI_SUCCESS &&
           (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && disabled == 1;
}

} // namespace

secure_boot_state query_secure_boot_state()
{
    uint8_t secure_boot = 0;
    const EFI_STATUS status = read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
    if (status == EFI_NOT_FOUND)
        return secure_boot_state::disabled;
    if (status != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Could not determine UEFI Secure Boot status.\n");
        return secure_boot_state::undetermined;
    }
    if (is_in_setup_mode() || secure_boot == 0 || is_disabled_by_owner())
        return secure_boot_state::disabled;

    stub_log(LOG_INFO "UEFI Secure Boot is enabled.\n");
    return secure_boot_state::enabled;
}

} // namespace efi
