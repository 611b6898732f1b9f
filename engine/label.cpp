/*
 * Turns a label's text into a picture of white glyphs with FreeType and hands that picture to the
 * renderer. The whole picture is rebuilt when the label is initialised and whenever its text or
 * alignment changes; drawing only uses the finished texture. A rebuild finds the font's face in a
 * shared cache, splits the UTF-8 text into lines, measures them, and then renders them into one
 * coverage map. Since labels share a face, its pixel size is whatever the last rebuild set, so
 * each rebuild sets it before measuring.
 */
#include "engine/label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace engine {
namespace {

// One FreeType library and one face a font file for the whole run; labels on the main
// thread share them. A font that lies in no folder is read whole and kept for its face.
class Fonts {
public:
    static Fonts& instance() {
        static Fonts fonts;
        return fonts;
    }
    // `where` is the font's place as Files::locate gives it.
    FT_Face face(const std::string& name, const std::string& where) {
        if (!lib_) return nullptr;
        // Failed loads are cached too, as a null face, so a broken font is not opened again for
        // each label.
        auto it = faces_.find(where);
        if (it != faces_.end()) return it->second.face;
        Loaded loaded;
        std::string path = Files::resolve(name);
        // Equal paths mean the font is a plain file that FreeType can open itself; otherwise its
        // bytes are read into memory first.
        if (path == where) {
            if (FT_New_Face(lib_, path.c_str(), 0, &loaded.face) != 0) loaded.face = nullptr;
        } else {
            // The string sits on the heap so that its bytes keep their address when the entry is
            // moved into the map; the face holds a pointer to them.
            loaded.bytes = std::make_unique<std::string>();
            if (!Files::readAll(name, *loaded.bytes) ||
                FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(loaded.bytes->data()),
                                   FT_Long(loaded.bytes->size()), 0, &loaded.face) != 0)
                loaded.face = nullptr;
        }
        return faces_.emplace(where, std::move(loaded)).first->second.face;
    }
    // Faces go before the library that owns them, and the font bytes go last, when the map itself
    // is destroyed after this body.
    ~Fonts() {
        for (auto& [p, loaded] : faces_)
            if (loaded.face) FT_Done_Face(loaded.face);
        if (lib_) FT_Done_FreeType(lib_);
    }

private:
    struct Loaded {
        FT_Face face = nullptr;
        std::unique_ptr<std::string> bytes;  // a memory face reads these for as long as it lives
    };
    Fonts() {
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    FT_Library lib_ = nullptr;
    std::unordered_map<std::string, Loaded> faces_;
};

// UTF-8 to code points; a broken sequence becomes U+FFFD and decoding goes on.
std::vector<std::vector<char32_t>> decodeLines(const std::string& s) {
    // Starting with one line means an empty text still has a line's height, and a trailing newline
    // adds an empty line.
    std::vector<std::vector<char32_t>> lines(1);
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // This default stands for a byte that cannot start a sequence, such as a stray
        // continuation byte; it is skipped alone.
        char32_t cp = 0xfffd;
        size_t n = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6)
            cp = c & 0x1f, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0f, n = 3;
        else if ((c >> 3) == 30)
            cp = c & 0x07, n = 4;
        if (n > 1) {
            // A sequence cut off by the end of the text gives up one byte only, so the loop goes
            // on with the byte after it.
            if (i + n > s.size()) {
                cp = 0xfffd, n = 1;
            } else {
                for (size_t k = 1; k < n; ++k) {
                    auto cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc >> 6) != 2) {
                        // Decoding resumes at the byte that broke the sequence: C3 41 gives U+FFFD
                        // and then 'A', while the intact C3 A9 gives E9.
                        cp = 0xfffd, n = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3f);
                }
            }
        }
        i += n;
        if (cp == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(cp);
    }
    return lines;
}

}  // namespace

// Font, size and text must be set by now, because the layout reads them.
bool Label::init() {
    anchor_ = {0.5f, 0.5f};
    layout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setHorizontalAlignment(TextHAlignment a) {
    if (a == align_) return;
    align_ = a;
    layout();
}

void Label::layout() {
    // Dropping the old texture first makes a label whose font fails draw nothing instead of its
    // former text.
    texture_.reset();
    std::string where = Files::locate(font_);
    FT_Face face = where.empty() ? nullptr : Fonts::instance().face(font_, where);
    int px = std::max(1, int(std::lround(size_)));
    auto lines = decodeLines(text_);
    // A width of 0 tells FreeType to use the height for both.
    fontOk_ = face && FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) == 0;
    if (!fontOk_) {
        if (!warned_) EventLog::warn("font " + font_ + " cannot be loaded; label draws nothing");
        warned_ = true;
        // A rough box, so the label still has a sensible size in the tree.
        size_t longest = 0;
        for (auto& l : lines) longest = std::max(longest, l.size());
        setContentSize({std::ceil(float(longest) * size_ * 0.55f),
                        std::ceil(float(lines.size()) * size_ * 1.2f)});
        return;
    }
    const FT_Size_Metrics& m = face->size->metrics;
    // FreeType's metrics are in 64ths of a pixel, hence the shifts; a line is at least one pixel
    // high.
    int ascender = int(m.ascender >> 6), lineHeight = int(std::max<FT_Pos>(m.height >> 6, 1));
    bool kerning = FT_HAS_KERNING(face);

    // Measure each line in 26.6 units.
    std::vector<long> widths;
    for (auto& line : lines) {
        long w = 0;
        FT_UInt prev = 0;
        for (char32_t cp : line) {
            FT_UInt gi = FT_Get_Char_Index(face, cp);
            // Index 0 is both the start of a line and a glyph the font lacks, and neither is
            // kerned.
            if (kerning && prev && gi) {
                FT_Vector k;
                if (FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k) == 0) w += k.x;
            }
            if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) == 0) w += face->glyph->advance.x;
            prev = gi;
        }
        widths.push_back(w);
    }
    long widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    // Widths round up to whole pixels: 130 units give (130 + 63) >> 6 = 3. The texture is at least
    // 1 by 1 even for an empty text, whose content width stays 0.
    int texW = std::max(1, int((widest + 63) >> 6));
    int texH = std::max(1, lineHeight * int(lines.size()));
    setContentSize({float((widest + 63) >> 6), float(texH)});

    std::vector<uint8_t> alpha(size_t(texW) * size_t(texH), 0);
    for (size_t li = 0; li < lines.size(); ++li) {
        long pen = 0;
        // In a texture 3 pixels (192 units) wide, a line of 64 units starts at 64 when centred and
        // at 128 when set right.
        if (align_ == TextHAlignment::Center)
            pen = (long(texW) * 64 - widths[li]) / 2;
        else if (align_ == TextHAlignment::Right)
            pen = long(texW) * 64 - widths[li];
        int baseline = int(li) * lineHeight + ascender;
        FT_UInt prev = 0;
        // This repeats the kerning and advances of the measuring loop; change both together, or
        // lines no longer fit the widths they were aligned by.
        for (char32_t cp : lines[li]) {
            FT_UInt gi = FT_Get_Char_Index(face, cp);
            if (kerning && prev && gi) {
                FT_Vector k;
                if (FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
            }
            prev = gi;
            if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            // The bitmap's top is counted upwards from the baseline while rows run downwards, so
            // it is subtracted.
            int ox = int(pen >> 6) + g->bitmap_left, oy = baseline - g->bitmap_top;
            for (unsigned y = 0; y < bm.rows; ++y) {
                int ty = oy + int(y);
                // Glyphs may reach beyond their advance or the line height; what falls outside the
                // texture is cut off here and below.
                if (ty < 0 || ty >= texH) continue;
                for (unsigned x = 0; x < bm.width; ++x) {
                    int tx = ox + int(x);
                    if (tx < 0 || tx >= texW) continue;
                    uint8_t v = bm.buffer[size_t(y) * size_t(std::abs(bm.pitch)) + x];
                    uint8_t& dst = alpha[size_t(ty) * size_t(texW) + size_t(tx)];
                    // The larger coverage wins where glyph boxes overlap, so a neighbour's empty
                    // pixels do not erase ink and the byte cannot overflow.
                    dst = std::max(dst, v);
                }
            }
            pen += g->advance.x;
        }
    }
    // White glyphs, premultiplied; the node's colour tints them when drawn.
    std::vector<uint32_t> glyphs(alpha.size());
    for (size_t i = 0; i < alpha.size(); ++i) {
        uint32_t a = alpha[i];
        glyphs[i] = (a << 24) | (a << 16) | (a << 8) | a;
    }
    texture_ = Texture::fromPixels("label:" + text_, texW, texH, std::move(glyphs));
}

void Label::draw(Renderer& r, const AffineTransform& world) {
    if (!texture_ || opacity_ == 0) return;
    DrawStyle style;
    style.opacity = opacity_;
    style.color = color_;
    // The width comes from the texture because the content width can be 0 where the texture is one
    // pixel wide.
    r.drawTexture(*texture_, world, {float(texture_->width()), contentSize_.height}, style);
}

}  // namespace engine
