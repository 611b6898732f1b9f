// Writing PNG files fast: libdeflate deflates several times faster than zlib at a better
// ratio than stb_image_write's own deflate, which spent a screenshot's 60 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// Encodes premultiplied ARGB32 pixels (rows top first) as a PNG file's bytes. `opaque` writes
// the colour as a screen shows it (over black) as RGB; otherwise RGBA with the colour
// unpremultiplied. Empty when the size is not a picture.
std::string EncodePng(const uint32_t* pixels, int width, int height, bool opaque);

}  // namespace engine
