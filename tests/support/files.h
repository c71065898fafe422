// Files, bytes and other programs.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;
using path = std::filesystem::path;

bytes read_file(const path& file);
void write_file(const path& file, const bytes& contents);

// A new name in a folder that goes away with the process. The folder's name has a space in it.
path scratch_path(const std::string& name);
path scratch_file(const std::string& name, const bytes& contents);

struct command_result {
    int status;
    std::string output; // standard output and standard error
};

command_result run_command(const std::vector<std::string>& arguments);

// Throws unless the command succeeds.
std::string output_of(const std::vector<std::string>& arguments);

inline bytes bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

template <typename T>
std::vector<T> operator+(std::vector<T> first, const std::vector<T>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

template <typename T>
bytes little_endian(T value)
{
    bytes result(sizeof value);
    std::memcpy(result.data(), &value, sizeof value);
    return result;
}

template <typename T = uint32_t>
T value_at(const bytes& data, size_t offset)
{
    T value;
    std::memcpy(&value, &data.at(offset + sizeof value - 1) - (sizeof value - 1), sizeof value);
    return value;
}

// The same in every run, and incompressible.
bytes random_bytes(size_t size);

// The written form of a GUID's 16 bytes.
std::string guid_text(const bytes& guid);
