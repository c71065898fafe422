#pragma once

#include "efi/uefi/types.h"

struct EFI_INPUT_KEY {
    uint16_t ScanCode;
    char16_t UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
    void* Reset;
    auto(*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY* key) -> EFI_STATUS;
    EFI_EVENT WaitForKey;
};
ASSERT_OFFSET_32(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey, 8);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
    void* Reset;
    auto(*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text) -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, OutputString, 4);
