#pragma once

#include <stdint.h>

// Decodes one .xz stream in a single call, with the output as its dictionary and no bound on it.
// Returns 0, or -1 after one call of `report_error`.
extern "C" int xz_decompress_buffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                                    void (*report_error)(const char* message));
