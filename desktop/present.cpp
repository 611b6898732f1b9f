// Sections: through a texture · into the window's surface · choosing · changed rows
#include "desktop/present.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

struct SdlRendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// [SECTION] through a texture

// SDL's renderer with a streaming texture of the frame's size, copied over the whole window.
class TexturePresenter : public Presenter {
public:
    TexturePresenter(SDL_Renderer* renderer, std::string name) : renderer_(renderer) {
        name_ = std::move(name);
    }
    void drawableSize(int& w, int& h) const override {
        SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    }

protected:
    bool send(const uint32_t* pixels, int w, int h, const std::vector<Span>& spans) override {
        if (!texture_ || w != textureW_ || h != textureH_) {
            texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, w, h));
            if (!texture_) return false;
            SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
            textureW_ = w, textureH_ = h;
        }
        for (const Span& s : spans) {
            SDL_Rect rows{0, s.y0, w, s.y1 - s.y0};
            SDL_UpdateTexture(texture_.get(), &rows, pixels + size_t(s.y0) * size_t(w), w * 4);
        }
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer_.get());
        return true;
    }

private:
    std::unique_ptr<SDL_Renderer, SdlRendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, SdlRendererDeleter> texture_;
    int textureW_ = 0, textureH_ = 0;
};

// [SECTION] into the window's surface

// The window's own surface, which SDL sends to the display itself (on X11 a shared-memory
// image): changed rows are copied into it and only those are sent.
class SurfacePresenter : public Presenter {
public:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
    bool open(std::string& error) {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
        name_ = std::string("surface (") + SDL_GetPixelFormatName(s->format->format) + ")";
        return true;
    }
    void drawableSize(int& w, int& h) const override { SDL_GetWindowSizeInPixels(window_, &w, &h); }

protected:
    bool send(const uint32_t* pixels, int w, int h, const std::vector<Span>& spans) override {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return false;
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
        // A frame of another size than the surface (the window resized meanwhile) shows what
        // fits; the next frame has the new size.
        const int cw = std::min(w, s->w), ch = std::min(h, s->h);
        const bool same =
            s->format->BytesPerPixel == 4 && (s->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                              s->format->format == SDL_PIXELFORMAT_RGB888);
        rects_.clear();
        for (const Span& span : spans) {
            int y0 = std::min(span.y0, ch), y1 = std::min(span.y1, ch);
            if (y1 <= y0) continue;
            auto* to = static_cast<uint8_t*>(s->pixels) + size_t(y0) * size_t(s->pitch);
            const uint32_t* from = pixels + size_t(y0) * size_t(w);
            if (same) {
                for (int y = y0; y < y1; ++y)
                    std::memcpy(to + size_t(y - y0) * size_t(s->pitch),
                                from + size_t(y - y0) * size_t(w), size_t(cw) * 4);
            } else {
                SDL_ConvertPixels(cw, y1 - y0, SDL_PIXELFORMAT_ARGB8888, from, w * 4,
                                  s->format->format, to, s->pitch);
            }
            rects_.push_back({0, y0, cw, y1 - y0});
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        return rects_.empty() ||
               SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size())) == 0;
    }

private:
    SDL_Window* window_;
    std::vector<SDL_Rect> rects_;
};

// [SECTION] choosing

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What the renderer's OpenGL says it runs on, when it is OpenGL; empty otherwise.
std::string glRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    std::string driver = info.name;
    if (driver.rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : std::string("unknown");
}

// An OpenGL that draws with the processor: uploading each frame to it and having it copy the
// texture to the window costs more than copying the rows to the window itself.
bool softwareGl(const std::string& gl) {
    const std::string g = lower(gl);
    for (const char* soft :
         {"llvmpipe", "softpipe", "software", "swrast", "swiftshader", "basic render"})
        if (g.find(soft) != std::string::npos) return true;
    return false;
}

}  // namespace

// [SECTION] changed rows

// Compared with the frame shown last, the changed ones kept there; spans a few rows apart are
// sent as one.
bool Presenter::show(const uint32_t* pixels, int w, int h) {
    rowsShown_ += uint64_t(std::max(0, h));
    spans_.clear();
    if (w != shownW_ || h != shownH_ || shown_.empty()) {
        shown_.assign(pixels, pixels + size_t(w) * size_t(h));
        shownW_ = w, shownH_ = h;
        spans_.push_back({0, h});
    } else {
        constexpr int kJoinGap = 8, kMostSpans = 24;
        const size_t rowBytes = size_t(w) * 4;
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = pixels + size_t(y) * size_t(w);
            uint32_t* kept = shown_.data() + size_t(y) * size_t(w);
            if (std::memcmp(row, kept, rowBytes) == 0) continue;
            std::memcpy(kept, row, rowBytes);
            if (!spans_.empty() && y - spans_.back().y1 <= kJoinGap)
                spans_.back().y1 = y + 1;
            else
                spans_.push_back({y, y + 1});
        }
        if (spans_.size() > size_t(kMostSpans)) spans_ = {{spans_.front().y0, spans_.back().y1}};
    }
    if (spans_.empty()) return true;  // the same frame again: nothing to send
    for (const Span& s : spans_) rowsSent_ += uint64_t(s.y1 - s.y0);
    return send(pixels, w, h, spans_);
}

std::unique_ptr<Presenter> Presenter::create(SDL_Window* window, std::string& error) {
    const char* asked = std::getenv("DUSKFELL_PRESENT");
    std::string want = asked ? asked : "";
    if (want != "surface") {
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        std::string gl = r ? glRenderer(r) : std::string();
        if (r && (want == "texture" || !softwareGl(gl))) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            std::string name = std::string("texture (") + (info.name ? info.name : "?") +
                               (gl.empty() ? "" : " on " + gl) + ")";
            return std::make_unique<TexturePresenter>(r, name);
        }
        if (r) SDL_DestroyRenderer(r);
    }
    // SDL would otherwise draw the window's surface through its own (software) OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto surface = std::make_unique<SurfacePresenter>(window);
    if (surface->open(error)) return surface;
    // The last way: SDL's software renderer.
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    error.clear();
    return std::make_unique<TexturePresenter>(r, "texture (software)");
}
