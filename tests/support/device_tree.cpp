#include "tests/support/device_tree.h"

#include <libfdt.h>

#include <stdexcept>

bytes compile_tree(const std::string& root, const std::string& reservations)
{
    const std::string source = "/dts-v1/; " + reservations + " / { " + root + " };";
    const path tree = scratch_path("tree.dtb");
    output_of({"dtc", "-qq", "-o", tree, scratch_file("tree.dts", bytes_of(source))});
    return read_file(tree);
}

tree_edit with_length_word(const char* node, const char* name, uint32_t length)
{
    return [=](bytes tree) {
        auto* const found =
            fdt_get_property_w(tree.data(), fdt_path_offset(tree.data(), node), name, nullptr);
        if (found == nullptr)
            throw std::runtime_error(std::string("no property ") + name);
        found->len = cpu_to_fdt32(length);
        return tree;
    };
}

bytes with_unaligned_structure(bytes tree)
{
    constexpr uint32_t shift = 2;
    tree.insert(tree.begin() + fdt_off_dt_struct(tree.data()), shift, 0);
    void* const header = tree.data();
    fdt_set_off_dt_struct(header, fdt_off_dt_struct(header) + shift);
    fdt_set_off_dt_strings(header, fdt_off_dt_strings(header) + shift);
    fdt_set_totalsize(header, fdt_totalsize(header) + shift);
    return tree;
}

bytes as_version_16(bytes tree)
{
    fdt_set_version(tree.data(), 16);
    fdt_set_size_dt_struct(tree.data(), 0); // that header ends before this field
    return tree;
}

std::optional<bytes> property(const void* tree, const char* node, const char* name)
{
    int size = 0;
    const auto* value =
        static_cast<const uint8_t*>(fdt_getprop(tree, fdt_path_offset(tree, node), name, &size));
    if (value == nullptr)
        return std::nullopt;
    return bytes(value, value + size);
}

std::string text_property(const void* tree, const char* node, const char* name)
{
    const bytes value = property(tree, node, name).value_or(bytes{});
    if (value.empty() || value.back() != 0)
        throw std::runtime_error(std::string("no text in ") + name);
    return {value.begin(), value.end() - 1};
}

uint64_t number_property(const void* tree, const char* node, const char* name, size_t size)
{
    const bytes value = property(tree, node, name).value_or(bytes{});
    if (value.size() != size)
        throw std::runtime_error(std::string("no number of that size in ") + name);
    uint64_t number = 0;
    for (const uint8_t byte : value)
        number = number << 8 | byte;
    return number;
}

chosen_map read_chosen_map(const void* tree)
{
    const auto read = [&](const char* name, size_t size) {
        const uint64_t number = number_property(tree, "/chosen", name, size);
        if (number >= UINT32_MAX)
            throw std::runtime_error(std::string("a placeholder is left in ") + name);
        return static_cast<uint32_t>(number);
    };
    return {read("zarvo,uefi-mmap-start", 8), read("zarvo,uefi-mmap-size", 4),
            read("zarvo,uefi-mmap-desc-size", 4), read("zarvo,uefi-mmap-desc-ver", 4)};
}
