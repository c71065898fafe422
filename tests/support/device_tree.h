#pragma once

#include <optional>

#include "tests/support/files.h"

// From the source of the root node's contents, and of what stands before that node.
bytes compile_tree(const std::string& root, const std::string& reservations = "");

std::optional<bytes> property(const void* tree, const char* node, const char* name);

// These throw if the property is missing, or not of that form.
std::string text_property(const void* tree, const char* node, const char* name);
uint64_t number_property(const void* tree, const char* node, const char* name, size_t size);

// The memory map that a tree's "/chosen" names.
struct chosen_map {
    uint32_t start, size, descriptor_size, version;
};
chosen_map read_chosen_map(const void* tree);
