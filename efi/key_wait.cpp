#include "efi/key_wait.h"

#include "efi/efi_stub.h"

namespace efi {
namespace {

constexpr uint64_t timer_units_per_microsecond = 10;

EFI_STATUS await_key_or_timer(EFI_SIMPLE_TEXT_INPUT_PROTOCOL& input, EFI_EVENT timer,
                              EFI_INPUT_KEY& key)
{
    const EFI_EVENT events[] = {input.WaitForKey, timer};
    UINTN first = 0;
    const EFI_STATUS status = boot_services().WaitForEvent(2, events, &first);
    if (status != EFI_SUCCESS)
        return status;
    return first == 0 ? input.ReadKeyStroke(&input, &key) : EFI_TIMEOUT;
}

} // namespace

EFI_STATUS await_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key)
{
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* const input = system_table_pointer->ConIn;
    if (input == nullptr)
        return EFI_UNSUPPORTED;

    EFI_EVENT timer = nullptr;
    EFI_STATUS status = boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer);
    if (status != EFI_SUCCESS)
        return status;
    status =
        boot_services().SetTimer(timer, TimerRelative, microseconds * timer_units_per_microsecond);
    if (status == EFI_SUCCESS)
        status = await_key_or_timer(*input, timer, key);
    boot_services().CloseEvent(timer);
    return status;
}

} // namespace efi
