// Kernels, and images made of them by the scripts that a user runs.
#pragma once

#include <map>

#include "tests/support/files.h"

struct boot_image {
    bytes kernel;
    path file;
    bytes contents;
    std::map<std::string, uint32_t> symbols;

    uint32_t operator[](const std::string& symbol) const { return symbols.at(symbol); }
};

std::string script(const std::string& name);

// One of tests/programs.
bytes test_program(const std::string& name);

// Real ARM code: the whole of U-Boot's binary.
extern const path arm_code_sample;

// The demo kernel, filled up to `size` with real ARM code.
bytes demo_kernel(size_t size = 40001);

boot_image make_image(const bytes& kernel);

// Around any stream, sound or not.
boot_image link_image(const bytes& stream, const bytes& kernel);

// Of demo_kernel(), made once.
const boot_image& demo_image();
