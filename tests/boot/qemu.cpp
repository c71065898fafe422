/*
 * Runs qemu-system-arm with its RAM kept in a file, so that guest memory can still be read after
 * the machine has stopped. boot() builds that file, shares it with QEMU, waits for the run to end
 * and picks registers and mode out of the console report. The read functions turn physical
 * addresses into offsets of the same file, so they depend on ram_file and ram_start as boot() set
 * them. Firmware, disks and devices are plain argument lists that callers join with +.
 */
#include "tests/boot/qemu.h"

#include <gmock/gmock.h>
#include <libfdt.h>

#include <fstream>

namespace {

path make_ram_file(const board& on, const std::map<uint32_t, bytes>& preloaded)
{
    // The first 32 MiB hold 0xa5; resize_file then extends the file with zeros, 224 MiB of them
    // for the default board.
    path file = scratch_file("ram", bytes(32 << 20, 0xa5));
    std::filesystem::resize_file(file, uint64_t{on.ram_mib} << 20);
    std::fstream ram(file, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& [address, contents] : preloaded)
        ram.seekp(address - on.ram_start)
            .write(reinterpret_cast<const char*>(contents.data()), std::ssize(contents));
    return file;
}

std::string word_after(const std::string& report, const std::string& label)
{
    // The first occurrence counts, and the label must occur. The word ends before the next comma
    // or newline, so "r0 " finds 00000000 in "r0 00000000, r1".
    const size_t start = report.find(label) + label.size();
    return report.substr(start, report.find_first_of(",\n", start) - start);
}

} // namespace

arguments u_boot()
{
    return {"-bios", arm_code_sample};
}

arguments edk2()
{
    // The code has to come before the variables, as QEMU maps pflash drives in order. With
    // snapshot=on the installed variable store stays unchanged.
    return {"-drive", "if=pflash,format=raw,readonly=on,file=/usr/share/AAVMF/AAVMF32_CODE.fd",
            "-drive", "if=pflash,format=raw,snapshot=on,file=/usr/share/AAVMF/AAVMF32_VARS.fd"};
}

arguments boot_volume(const std::map<std::string, bytes>& files)
{
    const path folder = scratch_path("volume");
    for (const auto& [name, contents] : files)
        write_file(folder / name, contents);
    return {"-drive", "if=none,id=volume,format=raw,readonly=on,file=fat:" + folder.string(),
            "-device", "virtio-blk-pci,drive=volume"};
}

bytes finished_boot::read(uint64_t address, size_t size) const
{
    bytes contents(size);
    std::ifstream ram(ram_file, std::ios::binary);
    // An address below ram_start becomes a negative offset, so it fails like a read past the end
    // and throws.
    if (!ram.seekg(static_cast<std::streamoff>(address - ram_start))
             .read(reinterpret_cast<char*>(contents.data()), std::ssize(contents)))
        throw std::runtime_error("not in RAM: " + std::to_string(address));
    return contents;
}

bytes finished_boot::device_tree() const
{
    const bytes header = read(r2, sizeof(fdt_header));
    // The header is a copy by now, so the tree's alignment in RAM can be judged from r2 alone.
    if (r2 % 8 != 0 || fdt_check_header(header.data()) != 0)
        throw std::runtime_error("r2 holds no device tree");
    return read(r2, fdt_totalsize(header.data()));
}

finished_boot boot(const board& on, const arguments& extra,
                   const std::map<uint32_t, bytes>& preloaded)
{
    finished_boot result{};
    result.ram_file = make_ram_file(on, preloaded);
    result.ram_start = on.ram_start;

    const std::string size = std::to_string(on.ram_mib) + "M";
    // Without share=on the guest's writes would not reach the file. The backend's size must equal
    // that of -m.
    result.log = run_command(arguments{"timeout",
                                       "240",
                                       "qemu-system-arm",
                                       "-M",
                                       on.machine + ",memory-backend=ram",
                                       "-cpu",
                                       on.cpu,
                                       "-m",
                                       size,
                                       "-object",
                                       "memory-backend-file,id=ram,share=on,size=" + size +
                                           ",mem-path=" + result.ram_file.string(),
                                       "-display",
                                       "none",
                                       "-monitor",
                                       "none",
                                       "-serial",
                                       "stdio",
                                       "-nic",
                                       "none",
                                       "-semihosting"} +
                             extra)
                     .output;
    // This must precede the parsing: word_after does not stop at a carriage return.
    std::erase(result.log, '\r');

    // Cutting here keeps firmware output from being searched for labels such as "r0 ".
    const size_t start = result.log.find("Demo kernel entered at ");
    if (start == std::string::npos)
        throw std::runtime_error("the kernel was not entered:\n" + result.log);
    const std::string report = result.log.substr(start);
    const auto number = [&](const char* label) {
        return static_cast<uint32_t>(std::stoul(word_after(report, label), nullptr, 16));
    };
    result.kernel_address = number("entered at ");
    result.r0 = number("r0 ");
    result.r1 = number("r1 ");
    result.r2 = number("r2 ");
    result.mode = word_after(report, "mode ");
    return result;
}

void expect_kernel_entered(const finished_boot& result, const boot_image& image,
                           const std::string& mode)
{
    EXPECT_TRUE(result.read(result.kernel_address, image.kernel.size()) == image.kernel);
    EXPECT_EQ(result.r0, 0U);
    EXPECT_EQ(result.mode, mode);
    EXPECT_THAT(result.log, testing::HasSubstr("MMU off, data cache off"));
}
