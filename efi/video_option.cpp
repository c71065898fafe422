#include "efi/video_option.h"

#include "efi/char_class.h"
#include "efi/efi_stub.h"
#include "efi/option_text.h"
#include "efi/uefi/graphics_output.h"

namespace efi {
namespace {

// Keeps as many low bits as `number` has.
template <typename T>
bool take_decimal(const char*& text, T& number)
{
    if (!is_in_class(*text, decimal_digit))
        return false;
    number = static_cast<T>(parse_unsigned_number(text, &text, 10));
    return true;
}

bool take_resolution(const char*& text, video_request_record& request)
{
    request.kind = video_request_kind::resolution;
    request.pixel_format = any_pixel_format;
    request.depth = any_depth;
    if (!take_decimal(text, request.width) || !take_prefix(text, "x") ||
        !take_decimal(text, request.height))
        return false;

    if (take_prefix(text, "-rgb"))
        request.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
    else if (take_prefix(text, "-bgr"))
        request.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
    else if (take_prefix(text, "-"))
        return take_decimal(text, request.depth);
    return true;
}

bool take_request(const char*& text, video_request_record& request)
{
    if (take_prefix(text, "mode=")) {
        request.kind = video_request_kind::mode_number;
        request.mode_number = static_cast<uint32_t>(parse_unsigned_number(text, &text, 0));
    } else if (take_prefix(text, "auto")) {
        request.kind = video_request_kind::largest;
    } else if (take_prefix(text, "list")) {
        request.kind = video_request_kind::list;
    } else {
        return take_resolution(text, request);
    }
    return true;
}

} // namespace

void parse_video_option(const char* list)
{
    for (; *list != '\0'; list = next_item(list)) {
        video_request_record request = video_request;
        if (take_request(list, request) && is_end_of_item(list))
            video_request = request;
    }
}

} // namespace efi
