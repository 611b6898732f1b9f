// How the window's frames reach the screen, the cheapest way the machine has: through SDL's
// renderer into a texture where a graphics card draws it, or straight into the window's own
// surface (an X11 shared-memory image) where the only OpenGL is a software one, which costs
// more than the copy it saves. Either way only the rows that changed since the last frame
// shown are sent, and an unchanged frame is not sent at all.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Presenter {
public:
    virtual ~Presenter() = default;
    // Chooses for `window`: a hardware-accelerated renderer if SDL has one, else the
    // window's surface. DUSKFELL_PRESENT=texture or surface asks for one (measurements).
    static std::unique_ptr<Presenter> create(SDL_Window* window, std::string& error);

    // "texture (opengl on NVIDIA ...)" or "surface (...)".
    const std::string& name() const { return name_; }
    // The window's size in pixels.
    virtual void drawableSize(int& w, int& h) const = 0;
    // Shows the frame (premultiplied ARGB over black, rows top first, `w` by `h`), sending only
    // the rows that differ from the frame shown last. False when it could not be shown.
    bool show(const uint32_t* pixels, int w, int h);
    // The window changed size: the next frame is sent whole.
    virtual void resized() { shown_.clear(); }

    // Rows sent and rows shown, since the start.
    uint64_t rowsSent() const { return rowsSent_; }
    uint64_t rowsShown() const { return rowsShown_; }

protected:
    struct Span {
        int y0, y1;  // rows [y0, y1)
    };
    // Sends these rows of the frame and shows them.
    virtual bool send(const uint32_t* pixels, int w, int h, const std::vector<Span>& spans) = 0;

    std::string name_;

private:
    std::vector<uint32_t> shown_;  // the frame shown last
    int shownW_ = 0, shownH_ = 0;
    std::vector<Span> spans_;
    uint64_t rowsSent_ = 0, rowsShown_ = 0;
};
