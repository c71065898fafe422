#include "tests/support/files.h"

#include <sys/wait.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace {

struct scratch_folder {
    std::string name = std::filesystem::temp_directory_path() / "zarvo test XXXXXX";

    scratch_folder()
    {
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make " + name);
    }
    ~scratch_folder() { std::filesystem::remove_all(name); }
};

std::string shell_quoted(const std::string& word)
{
    std::string quoted = "'";
    for (const char byte : word)
        quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
    return quoted + "'";
}

} // namespace

bytes read_file(const path& file)
{
    bytes contents(std::filesystem::file_size(file));
    std::ifstream(file, std::ios::binary)
        .read(reinterpret_cast<char*>(contents.data()), std::ssize(contents));
    return contents;
}

void write_file(const path& file, const bytes& contents)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(contents.data()), std::ssize(contents));
}

path scratch_path(const std::string& name)
{
    static const scratch_folder folder;
    static int count = 0;
    return path(folder.name) / (std::to_string(++count) + "-" + name);
}

path scratch_file(const std::string& name, const bytes& contents)
{
    path file = scratch_path(name);
    write_file(file, contents);
    return file;
}

command_result run_command(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += shell_quoted(argument) + " ";
    FILE* const pipe = popen((line + "2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start " + line);

    command_result result{};
    char chunk[4096];
    while (const size_t size = fread(chunk, 1, sizeof chunk, pipe))
        result.output.append(chunk, size);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string output_of(const std::vector<std::string>& arguments)
{
    const command_result result = run_command(arguments);
    if (result.status != 0)
        throw std::runtime_error(arguments.front() + " failed:\n" + result.output);
    return result.output;
}

bytes random_bytes(size_t size)
{
    std::mt19937 generator(size);
    bytes result(size);
    for (uint8_t& byte : result)
        byte = static_cast<uint8_t>(generator());
    return result;
}

std::string guid_text(const bytes& guid)
{
    std::string text;
    for (const size_t index : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15}) {
        if (index == 5 || index == 7 || index == 8 || index == 10)
            text += '-';
        text += "0123456789abcdef"[guid.at(index) >> 4];
        text += "0123456789abcdef"[guid.at(index) & 0xf];
    }
    return text;
}
