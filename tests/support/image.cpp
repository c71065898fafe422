#include "tests/support/image.h"

#include <sstream>

namespace {

boot_image read_image(const path& file, const bytes& kernel)
{
    boot_image image{kernel, file, read_file(file), {}};
    std::istringstream table(output_of({"arm-none-eabi-nm", file.string() + ".elf"}));
    std::string value, kind, name;
    while (table >> value >> kind >> name)
        image.symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    return image;
}

} // namespace

const path arm_code_sample = "/usr/lib/u-boot/qemu_arm/u-boot.bin";

std::string script(const std::string& name)
{
    return ZARVO_ROOT "/scripts/" + name;
}

bytes test_program(const std::string& name)
{
    return read_file(ARM_BUILD "/tests/programs/" + name + ".bin");
}

bytes demo_kernel(size_t size)
{
    bytes kernel = read_file(ARM_BUILD "/demo.bin") + read_file(arm_code_sample);
    kernel.resize(size);
    return kernel;
}

boot_image make_image(const bytes& kernel)
{
    const path file = scratch_path("image");
    output_of({script("make-image"), scratch_file("kernel", kernel), file});
    return read_image(file, kernel);
}

boot_image link_image(const bytes& stream, const bytes& kernel)
{
    const path file = scratch_path("image");
    output_of({script("link-image"), scratch_file("stream", stream), std::to_string(kernel.size()),
               file});
    return read_image(file, kernel);
}

const boot_image& demo_image()
{
    static const boot_image image = make_image(demo_kernel());
    return image;
}
