#include "boot/xz_glue.h"

#include <xz.h>

namespace {

const char* describe_failure(xz_ret result)
{
    switch (result) {
    case XZ_MEM_ERROR:
        return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR:
        return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
        return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR:
        return "XZ-compressed data is corrupt";
    default:
        return "Bug in the XZ decompressor";
    }
}

xz_ret decode(xz_buf buffers)
{
    xz_dec* const decoder = xz_dec_init(XZ_SINGLE, 0);
    if (decoder == nullptr)
        return XZ_MEM_ERROR;
    const xz_ret result = xz_dec_run(decoder, &buffers);
    xz_dec_end(decoder);
    return result;
}

} // namespace

int xz_decompress_buffer(const uint8_t* input, int32_t input_size, uint8_t* output,
                         void (*report_error)(const char* message))
{
    xz_crc32_init();
    const xz_ret result = decode({
        .in = input,
        .in_pos = 0,
        .in_size = static_cast<size_t>(input_size),
        .out = output,
        .out_pos = 0,
        .out_size = SIZE_MAX,
    });
    if (result == XZ_STREAM_END)
        return 0;

    report_error(describe_failure(result));
    return -1;
}
