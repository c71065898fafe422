#pragma once

namespace efi {

// Sets video_request from the last valid item of the list behind "video=efifb:":
// "mode=N", "WxH", "WxH-rgb", "WxH-bgr", "WxH-DEPTH", "auto" or "list".
void parse_video_option(const char* list);

} // namespace efi
