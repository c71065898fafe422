#pragma once

#include <functional>
#include <optional>

#include "tests/support/files.h"

// From the source of the root node's contents, and of what stands before that node.
bytes compile_tree(const std::string& root, const std::string& reservations = "");

// Trees that the compiler would not make, from one that it has made.
using tree_edit = std::function<bytes(bytes)>;
tree_edit with_length_word(const char* node, const char* name, uint32_t length);
bytes with_unaligned_structure(bytes tree);
bytes as_version_16(bytes tree);

std::optional<bytes> property(const void* tree, const char* node, const char* name);

// These throw if the property is missing, or not of that form.
std::string text_property(const void* tree, const char* node, const char* name);
uint64_t number_property(const void* tree, const char* node, const char* name, size_t size);

// The memory map that a tree's "/chosen" names.
struct chosen_map {
    uint32_t start, size, descriptor_size, version;
};
chosen_map read_chosen_map(const void* tree);
