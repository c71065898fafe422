#include "efi/options.h"

#include <string.h>

#include "efi/char_class.h"
#include "efi/command_line.h"
#include "efi/efi_stub.h"
#include "efi/option_text.h"
#include "efi/video_option.h"

namespace efi {
namespace {

char* skip_whitespace(char* text)
{
    while (is_in_class(*text, whitespace))
        ++text;
    return text;
}

// "nochunk" asks for what the stub does anyway.
void apply_efi_items(const char* list)
{
    vamap_disabled = has_list_item(list, "novamap");
    if (has_list_item(list, "disable_early_pci_dma"))
        pci_dma_disable = true;
    if (has_list_item(list, "no_disable_early_pci_dma"))
        pci_dma_disable = false;
    if (has_list_item(list, "debug"))
        log_threshold = debug_log_threshold;
}

// "nokaslr" needs no action, and any other name is the kernel's.
void apply_option(const char* name, const char* value)
{
    if (strcmp(name, "quiet") == 0)
        log_threshold = quiet_log_threshold;
    else if (strcmp(name, "noinitrd") == 0)
        initrd_disabled = true;
    else if (strcmp(name, "efi") == 0 && value != nullptr)
        apply_efi_items(value);
    else if (strcmp(name, "video") == 0 && value != nullptr && take_prefix(value, "efifb:"))
        parse_video_option(value);
}

void apply_options(char* text)
{
    for (text = skip_whitespace(text); *text != '\0';) {
        char* name = nullptr;
        char* value = nullptr;
        text = take_next_param(text, name, value);
        if (value == nullptr && strcmp(name, "--") == 0)
            return;
        apply_option(name, value);
    }
}

} // namespace

char* take_next_param(char* text, char*& name, char*& value)
{
    bool quoted = *text == '"';
    name = quoted ? text + 1 : text;
    value = nullptr;

    char* end = name;
    for (bool in_quotes = quoted; *end != '\0' && (in_quotes || !is_in_class(*end, whitespace));
         ++end) {
        if (*end == '=' && value == nullptr && end != name)
            value = end + 1;
        else if (*end == '"')
            in_quotes = !in_quotes;
    }
    char* const next = skip_whitespace(end);

    if (value != nullptr) {
        value[-1] = '\0';
        if (*value == '"') {
            ++value;
            quoted = true;
        }
    }
    if (quoted && end[-1] == '"')
        end[-1] = '\0';
    *end = '\0';
    return next;
}

EFI_STATUS parse_boot_options(const char* line)
{
    if (line == nullptr)
        return EFI_SUCCESS;

    const size_t length = strnlen(line, longest_command_line);
    char* copy = nullptr;
    if (const EFI_STATUS status = allocate_pool(length + 1, copy); status != EFI_SUCCESS)
        return status;
    memcpy(copy, line, length);
    copy[length] = '\0';
    apply_options(copy);
    free_pool(copy);
    return EFI_SUCCESS;
}

} // namespace efi
