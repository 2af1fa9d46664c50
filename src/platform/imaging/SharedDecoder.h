// Pictures from outside decoded once and shared. A picture's pixels are by far its largest part (an 8192 × 4096
// one holds 128 MB of them, from a PNG of 32 KB), and one photo of a chat reaches its bubble, the caches and the
// photo browser: while the image made of some bytes is held anywhere, or still being made, the same bytes give
// that same image instead of a second copy of its pixels. Any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace platform::imaging {

// What a picture from the web or a peer may be: a phone camera's photo fits; anything larger is refused from its
// header, before a pixel is decoded.
inline constexpr ui::ImageDecodeLimits kWebPictureLimits{8192, 1LL << 24, 1LL << 24};

// The image of a PNG, JPEG or GIF file's bytes at scale 1 (a GIF's first frame); null when they do not decode
// or the picture is past `limits`.
ui::ImagePtr decodeShared(std::string_view bytes, const ui::ImageDecodeLimits& limits = kWebPictureLimits);

// How many sets of pixels decodeShared has made in this program, for tests: a shared picture costs none, nor
// does one refused from its header.
size_t sharedDecodeCount();

}  // namespace platform::imaging
