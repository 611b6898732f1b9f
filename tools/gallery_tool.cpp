// gallery_tool: turns the QA port's full-size screenshots into the small JPEG pictures of
// docs/gallery and lays them out on one contact sheet.
//   gallery_tool shrink IN.png OUT.jpg WIDTH
//   gallery_tool sheet OUT.jpg COLUMNS WIDTH IN.jpg...
// (an OUT ending in .png is written as PNG)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pixels are packed RGB, three bytes each and no row padding, so pixel (x, y) starts at byte (y *
// w + x) * 3.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

bool load(const char* path, Image& out) {
    int n = 0;
    // Asking for 3 channels makes stb convert grey or alpha pictures to RGB; n only receives the
    // file's own channel count.
    unsigned char* px = stbi_load(path, &out.w, &out.h, &n, 3);
    if (!px) {
        std::fprintf(stderr, "gallery_tool: cannot read %s: %s\n", path, stbi_failure_reason());
        return false;
    }
    out.rgb.assign(px, px + static_cast<size_t>(out.w) * out.h * 3);
    stbi_image_free(px);
    return true;
}

Image resized(const Image& in, int width) {
    Image out;
    out.w = width;
    // Keeps the aspect ratio, rounding down: 1024x768 at width 300 gives height 225. Multiplying
    // before dividing keeps the fraction from being lost early.
    out.h = static_cast<int>(static_cast<long>(in.h) * width / in.w);
    out.rgb.resize(static_cast<size_t>(out.w) * out.h * 3);
    stbir_resize_uint8(in.rgb.data(), in.w, in.h, 0, out.rgb.data(), out.w, out.h, 0, 3);
    return out;
}

// JPEG keeps the committed gallery small; ".png" names get PNG.
bool save(const char* path, const Image& img) {
    std::string p = path;
    // The length test keeps the start position from wrapping below zero. The match is
    // case-sensitive, so a name ending in ".PNG" gets JPEG data.
    bool png = p.size() > 4 && p.compare(p.size() - 4, 4, ".png") == 0;
    if (!(png ? stbi_write_png(path, img.w, img.h, 3, img.rgb.data(), img.w * 3)
              : stbi_write_jpg(path, img.w, img.h, 3, img.rgb.data(), 85))) {
        std::fprintf(stderr, "gallery_tool: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 4 && a[0] == "shrink") {
        Image in;
        int width = std::atoi(a[3].c_str());
        // The order matters: resized() divides by the loaded width, so it runs only after load()
        // succeeds and the target width is positive. Text that atoi cannot read gives 0 and exits
        // with 1.
        return load(a[1].c_str(), in) && width > 0 && save(a[2].c_str(), resized(in, width)) ? 0
                                                                                             : 1;
    }
    if (a.size() >= 5 && a[0] == "sheet") {
        int cols = std::atoi(a[2].c_str()), width = std::atoi(a[3].c_str()), gap = 6;
        if (cols < 1 || width < 8) return 2;
        std::vector<Image> cells;
        for (size_t i = 4; i < a.size(); ++i) {
            Image img;
            if (!load(a[i].c_str(), img)) return 1;
            // Only the shrunken copy is kept; the full-size pixels go at the end of each round.
            cells.push_back(resized(img, width));
        }
        // The first picture sets the height of every row. The row count rounds up: 7 pictures in 3
        // columns give (7 + 2) / 3 = 3.
        int cellH = cells[0].h, rows = static_cast<int>((cells.size() + cols - 1) / cols);
        Image sheet;
        sheet.w = cols * width + (cols + 1) * gap;
        sheet.h = rows * cellH + (rows + 1) * gap;
        sheet.rgb.assign(static_cast<size_t>(sheet.w) * sheet.h * 3, 255);
        for (size_t k = 0; k < cells.size(); ++k) {
            // Cells fill left to right, then down. With 3 columns of width 200, k = 4 lands in
            // column 1, row 1, at x0 = 6 + 206 = 212.
            int x0 = gap + static_cast<int>(k % cols) * (width + gap);
            int y0 = gap + static_cast<int>(k / cols) * (cellH + gap);
            const Image& c = cells[k];
            // A picture taller than the first is cropped at the bottom; a shorter one leaves white
            // below it.
            for (int y = 0; y < std::min(c.h, cellH); ++y)
                for (int x = 0; x < c.w; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        sheet.rgb[(static_cast<size_t>(y0 + y) * sheet.w + x0 + x) * 3 + ch] =
                            c.rgb[(static_cast<size_t>(y) * c.w + x) * 3 + ch];
        }
        return save(a[1].c_str(), sheet) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: gallery_tool shrink IN.png OUT.jpg WIDTH\n"
                 "       gallery_tool sheet OUT.jpg COLUMNS WIDTH IN...\n");
    return 2;
}
