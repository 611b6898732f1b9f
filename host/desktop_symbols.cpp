// The host's symbols as signed-distance shapes: each shape is a function giving the distance
// to its edge (negative inside), so every edge is smooth at any size and a shape's outline is
// the same shape grown a little. Coordinates are "units": the picture is 100 units wide, y
// down as picture rows are stored.
#include "host/desktop_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws each host symbol into memory and returns it as a texture. Painter samples a Shape at pixel
// centres, turns the distance into coverage and composites the colour over its premultiplied float
// buffer. Nothing sorts the layers, so draw must paint back to front: shadow, outline, body,
// details. Shapes think in units and Painter converts them to pixels through unit_. Each symbol
// ends in Painter::texture, which packs the floats into 8-bit channels.
struct Pt {
    float x, y;
};
// Straight (not premultiplied) colour, channels 0..1.
struct Rgba {
    float r, g, b, a;
};
constexpr Rgba rgb(int r, int g, int b, float a = 1) {
    return {float(r) / 255, float(g) / 255, float(b) / 255, a};
}

using Shape = std::function<float(Pt)>;

// [SECTION] distances
float circle(Pt p, Pt c, float r) {
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}
// Measures to a box shrunk by `round`, then takes `round` off again, which rounds the corners but
// keeps the size; `round` must not exceed either half size. For the card (halves 44, round 14) the
// point (94, 50) gives 14 - 14 = 0, on the edge, and the corner (94, 94) gives 19.8 - 14 = 5.8,
// outside.
float roundBox(Pt p, Pt c, float halfW, float halfH, float round) {
    float qx = std::fabs(p.x - c.x) - halfW + round, qy = std::fabs(p.y - c.y) - halfH + round;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - round;
}
// Clamping h to 0..1 makes the end itself the nearest point beyond either end, so strokes get
// round caps. a and b must differ, or the division is zero by zero.
float capsule(Pt p, Pt a, Pt b, float r) {
    float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
    float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
    return std::hypot(px - bx * h, py - by * h) - r;
}
// Any simple polygon: the distance to the nearest edge, signed by the even-odd rule.
float polygon(Pt p, const std::vector<Pt>& v) {
    float d = 1e9f, sign = 1;
    // j trails i and starts at the last vertex, so the closing edge is included. An empty list
    // returns 1e9, far outside.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        float wx = p.x - v[i].x, wy = p.y - v[i].y;
        float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
        // An edge counts when p.y lies between its ends, one end inclusive so a shared vertex is
        // not counted twice, and it passes on the tested side of p. An odd count leaves the sign
        // negative: inside.
        bool below = p.y >= v[i].y, above = p.y<v[j].y, left = ex * wy> ey * wx;
        if ((below && above && left) || (!below && !above && !left)) sign = -sign;
    }
    return sign * d;
}
// Even vertices take the outer radius, odd ones the inner. The -0.5 starts the star at the top, as
// y runs down: 5 points around (50, 59) with outer 13 begin at (50, 46) and step by 36 degrees.
std::vector<Pt> starPoints(Pt c, float outer, float inner, int points) {
    std::vector<Pt> v;
    for (int i = 0; i < points * 2; ++i) {
        float r = i % 2 == 0 ? outer : inner;
        float angle = float(M_PI) * (float(i) / float(points) - 0.5f);
        v.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return v;
}
// The nearest part wins, so the parts merge and an outline runs round the whole group, not across
// its joints. An empty list paints nothing.
Shape united(std::vector<Shape> parts) {
    return [parts = std::move(parts)](Pt p) {
        float d = 1e9f;
        for (const Shape& s : parts) d = std::min(d, s(p));
        return d;
    };
}
Shape grown(Shape s, float by) {
    return [s = std::move(s), by](Pt p) { return s(p) - by; };
}

// [SECTION] painter
class Painter {
public:
    // The zeroed buffer is fully transparent. unit_ is pixels per unit, from the width alone: a
    // 200 by 120 picture has unit_ = 2 and is 60 units tall.
    Painter(int width, int height) : w_(width), h_(height), px_(size_t(width) * height * 4, 0) {
        unit_ = float(width) / 100;
    }

    // Composites `color` over the picture where `shape` lies; `soft` is the width in pixels of
    // the edge's fade (1 for a crisp edge, more for a shadow). The distances never overstate
    // how far the edge is, so a tile whose centre lies far enough outside is skipped whole.
    void fill(const Shape& shape, Rgba color, float soft = 1) {
        constexpr int kTile = 8;
        // Half the diagonal of an 8-pixel tile is about 5.66 pixels, so no pixel centre lies
        // farther from the tile's centre. The fade reaches soft / 2 beyond the edge, which adding
        // `soft` more than covers.
        const float reach = kTile * 0.7072f + soft;
        for (int ty = 0; ty < h_; ty += kTile) {
            for (int tx = 0; tx < w_; tx += kTile) {
                Pt centre{(float(tx) + kTile / 2.0f) / unit_, (float(ty) + kTile / 2.0f) / unit_};
                if (shape(centre) * unit_ > reach) continue;
                for (int y = ty; y < std::min(ty + kTile, h_); ++y)
                    for (int x = tx; x < std::min(tx + kTile, w_); ++x)
                        blend(shape, color, soft, x, y);
            }
        }
    }
    // The shape with a colour running from `top` at the picture's top to `bottom` at its foot.
    void gradient(const Shape& shape, Rgba top, Rgba bottom) {
        for (int y = 0; y < h_; ++y) {
            // Taken at the row's centre, and along the picture's height rather than the shape's.
            float t = (float(y) + 0.5f) / float(h_);
            Rgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                   top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
            for (int x = 0; x < w_; ++x) blend(shape, c, 1, x, y);
        }
    }
    // The shape in `color` with a thin darker line around it, as the pack's art has.
    void outlined(const Shape& shape, Rgba color, Rgba line, float width = 1.6f) {
        // The wider copy must go first: the body then covers all but its rim. `width` is in units,
        // so 1.6 is 3.2 pixels in a 200-pixel picture.
        fill(grown(shape, width), line);
        fill(shape, color);
    }
    // A soft shadow below the shape.
    void shadow(const Shape& shape, float drop) {
        // Sampling at y - drop moves the shape down. fill takes its fade in pixels, so 3 * unit_
        // keeps the blur in proportion at any size. Call this before painting the shape, or the
        // shadow tints it.
        fill([&](Pt p) { return shape({p.x, p.y - drop}); }, rgb(40, 20, 60, 0.3f), 3 * unit_);
    }

    std::shared_ptr<engine::Texture> texture(std::string name) const {
        std::vector<uint32_t> argb(size_t(w_) * h_);
        for (size_t i = 0; i < argb.size(); ++i) {
            auto channel = [&](int k) {
                // Clamped because a value over 1 would carry into the neighbouring channel of the
                // packed word.
                return uint32_t(std::lround(std::clamp(px_[i * 4 + k], 0.0f, 1.0f) * 255));
            };
            argb[i] = channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
        }
        return engine::Texture::fromPixels(std::move(name), w_, h_, std::move(argb));
    }

private:
    void blend(const Shape& shape, Rgba color, float soft, int x, int y) {
        Pt p{(float(x) + 0.5f) / unit_, (float(y) + 0.5f) / unit_};
        // Coverage is 0.5 on the edge, 0 from soft / 2 pixels outside and 1 from soft / 2 inside.
        // With soft = 1, a centre 0.25 pixels outside gets 0.25.
        float cover = std::clamp(0.5f - shape(p) * unit_ / soft, 0.0f, 1.0f);
        if (cover <= 0) return;
        float a = color.a * cover;
        float* d = &px_[(size_t(y) * w_ + x) * 4];
        // The incoming colour is straight and is multiplied by its alpha here; the stored one is
        // premultiplied already and is only scaled by 1 - a.
        d[0] = color.r * a + d[0] * (1 - a);
        d[1] = color.g * a + d[1] * (1 - a);
        d[2] = color.b * a + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    }

    int w_, h_;
    float unit_;
    std::vector<float> px_;  // premultiplied RGBA
};

// [SECTION] symbols
constexpr Rgba kCard = rgb(255, 250, 244), kCardLine = rgb(214, 176, 222);
constexpr Rgba kWhite = rgb(255, 255, 255);

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// An ellipse's distance, close enough for soft highlights.
float ellipse(Pt p, Pt c, float rx, float ry) {
    return (std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) - 1) * std::min(rx, ry);
}

// A glossy round face, the look of the game's own buttons (the pack's ui/round-button): a
// darker rim showing below, a face lighter at the top, a white ring and a soft highlight.
void glossyDisc(Painter& p, Rgba colour, float r = 44) {
    auto round = [r](Pt q) { return circle(q, {50, 50}, r); };
    p.shadow(round, 3);
    p.fill([r](Pt q) { return circle(q, {50, 52.5f}, r + 1); }, mix(colour, rgb(60, 20, 50), 0.3f));
    p.gradient(round, mix(colour, kWhite, 0.45f), colour);
    p.fill(
        [r](Pt q) {
            return std::fabs(circle(q, {50, 50}, r - 1.8f)) - 1.6f;
        },
        rgb(255, 255, 255, 0.85f));
    p.fill(
        [r](Pt q) {
            return ellipse(q, {50, 50 - r * 0.52f}, r * 0.6f, r * 0.24f);
        },
        rgb(255, 255, 255, 0.35f), 2);
}

// The notices' ground: a glossy disc as the game's buttons have, in a soft sky blue that the
// symbols' warm colours stand out on.
void card(Painter& p) {
    glossyDisc(p, rgb(120, 184, 246), 46);
}

void bag(Painter& p) {
    constexpr Rgba body = rgb(255, 128, 102), line = rgb(186, 76, 64);
    // fabs makes a ring from radius 9 to 15 and max cuts it off below y = 40. The body, painted
    // next, starts at y = 36 and hides the cut.
    p.fill([](Pt q) { return std::max(std::fabs(circle(q, {50, 38}, 12)) - 3, q.y - 40); }, line);
    std::vector<Pt> outline{{31, 40}, {69, 40}, {73, 75}, {27, 75}};
    p.outlined([outline](Pt q) { return polygon(q, outline) - 4; }, body, line);
}

Shape stroke(Pt a, Pt b, float r) {
    return [a, b, r](Pt q) { return capsule(q, a, b, r); };
}

// A button's face: a glossy disc with a white mark of two strokes, a soft shade under it.
void markedDisc(Painter& p, Rgba colour, Rgba line, Shape mark) {
    glossyDisc(p, colour);
    p.fill([mark](Pt q) { return mark({q.x, q.y - 2}); }, mix(line, rgb(0, 0, 0, 0), 0.5f), 2);
    p.fill(mark, kWhite);
}

std::shared_ptr<engine::Texture> draw(HostSymbol symbol, int size) {
    int height = symbol == HostSymbol::ExitPanel ? size * 6 / 10 : size;
    Painter p(size, height);
    switch (symbol) {
        case HostSymbol::StoreRating:
            card(p);
            bag(p);
            p.outlined(
                [](Pt q) {
                    return polygon(q, starPoints({50, 59}, 13, 5.5f, 5));
                },
                rgb(255, 214, 74), rgb(214, 150, 30), 1.2f);
            return p.texture("host:store-rating");
        case HostSymbol::StoreGames:
            card(p);
            bag(p);
            for (Pt c : {Pt{44, 53}, Pt{56, 53}, Pt{44, 65}, Pt{56, 65}})
                p.fill([c](Pt q) { return roundBox(q, c, 4.6f, 4.6f, 1.5f); }, kWhite);
            return p.texture("host:store-games");
        case HostSymbol::StoreGame: {
            card(p);
            bag(p);
            std::vector<Pt> play{{45, 51}, {45, 69}, {60, 60}};
            p.fill([play](Pt q) { return polygon(q, play) - 1.5f; }, kWhite);
            return p.texture("host:store-game");
        }
        case HostSymbol::ShareSheet: {
            card(p);
            p.fill([](Pt q) { return roundBox(q, {50, 79}, 30, 6, 5); }, rgb(214, 232, 255));
            Pt a{34, 46}, b{64, 28}, c{64, 64};
            Shape share = united(
                {[a](Pt q) { return circle(q, a, 8.5f); }, [b](Pt q) { return circle(q, b, 8.5f); },
                 [c](Pt q) { return circle(q, c, 8.5f); }, stroke(a, b, 3), stroke(a, c, 3)});
            p.outlined(share, kWhite, rgb(40, 96, 190), 2.2f);
            return p.texture("host:share-sheet");
        }
        case HostSymbol::Advert: {
            card(p);
            constexpr Rgba wave = rgb(255, 170, 60);
            for (float r : {13.0f, 21.0f}) {
                p.fill(
                    [r](Pt q) {
                        float ring = std::fabs(circle(q, {60, 50}, r)) - 2.4f;
                        // Only the arc in front of the mouth, about 40 degrees each way.
                        float cone = (std::fabs(q.y - 50) - (q.x - 60) * 0.84f) * 0.77f;
                        return std::max(ring, cone);
                    },
                    wave);
            }
            constexpr Rgba body = rgb(255, 94, 122), line = rgb(180, 46, 80);
            p.outlined(stroke({37, 58}, {41, 74}, 4), rgb(255, 186, 96), line);
            std::vector<Pt> cone{{30, 43}, {60, 27}, {60, 73}, {30, 57}};
            p.outlined([cone](Pt q) { return polygon(q, cone) - 2.5f; }, body, line);
            p.outlined(
                [](Pt q) {
                    return roundBox(q, {24, 50}, 6, 9, 2.5f);
                },
                rgb(255, 186, 96), line);
            return p.texture("host:advert");
        }
        case HostSymbol::Video: {
            constexpr Rgba line = rgb(190, 160, 230);
            p.outlined(stroke({50, 74}, {50, 84}, 3), kWhite, line);
            p.outlined(stroke({36, 85}, {64, 85}, 3), kWhite, line);
            p.outlined([](Pt q) { return roundBox(q, {50, 44}, 42, 30, 9); }, kWhite, line, 2);
            std::vector<Pt> play{{43, 31}, {43, 57}, {64, 44}};
            p.fill([play](Pt q) { return polygon(q, play) - 2; }, rgb(255, 96, 150));
            return p.texture("host:video");
        }
        case HostSymbol::ExitPanel: {
            auto panel = [](Pt q) { return roundBox(q, {50, 30}, 47, 27, 9); };
            p.shadow(panel, 1.5f);
            p.outlined(panel, kCard, kCardLine, 1.2f);
            constexpr Rgba wood = rgb(176, 112, 70), dark = rgb(112, 66, 40);
            auto door = [](Pt q) { return roundBox(q, {41, 15}, 7, 10, 1.5f); };
            p.fill(grown(door, 1), dark);
            p.gradient(door, rgb(214, 150, 100), wood);
            p.fill(
                [](Pt q) {
                    return roundBox(q, {39.5f, 10}, 3.6f, 2.6f, 1);
                },
                rgb(255, 255, 255, 0.3f));
            p.fill([](Pt q) { return circle(q, {45.5f, 16}, 1.1f); }, rgb(255, 214, 74));
            constexpr Rgba green = rgb(88, 196, 110), greenLine = rgb(50, 140, 70);
            std::vector<Pt> head{{60, 10}, {67, 15}, {60, 20}};
            p.outlined(united({stroke({50, 15}, {61, 15}, 1.7f),
                               [head](Pt q) { return polygon(q, head) - 0.8f; }}),
                       green, greenLine, 0.8f);
            return p.texture("host:exit-panel");
        }
        case HostSymbol::Tick:
            markedDisc(
                p, rgb(88, 196, 110), rgb(50, 140, 70),
                united({stroke({29, 52}, {43, 66}, 6.5f), stroke({43, 66}, {71, 35}, 6.5f)}));
            return p.texture("host:tick");
        case HostSymbol::Cross:
            markedDisc(
                p, rgb(240, 96, 96), rgb(176, 56, 56),
                united({stroke({33, 33}, {67, 67}, 6.5f), stroke({67, 33}, {33, 67}, 6.5f)}));
            return p.texture("host:cross");
        case HostSymbol::FocusRing:
            p.outlined(
                [](Pt q) {
                    return std::fabs(circle(q, {50, 50}, 45)) - 3;
                },
                rgb(255, 226, 92), rgb(214, 150, 30), 1);
            return p.texture("host:focus-ring");
        case HostSymbol::AppIcon:
        case HostSymbol::AppIconFullBleed: {
            // The full-bleed sky is for a phone's or a tablet's launcher, which cuts the icon to
            // its own shape, a circle as small as 80 % of it: the crown lies well inside that.
            const bool toEdges = symbol == HostSymbol::AppIconFullBleed;
            p.gradient(
                [toEdges](Pt q) {
                    return toEdges ? roundBox(q, {50, 50}, 51, 51, 0)
                                   : roundBox(q, {50, 50}, 47, 47, 20);
                },
                rgb(112, 82, 196), rgb(255, 136, 176));
            // Plain copies, not structured bindings: older compilers (the browser build's)
            // cannot capture those.
            for (const auto& star : {std::pair{Pt{24, 24}, 7.0f},
                                     {Pt{78, 30}, 5.0f},
                                     {Pt{76, 80}, 6.0f},
                                     {Pt{22, 76}, 4.0f}}) {
                Pt c = star.first;
                float r = star.second;
                p.fill([c, r](Pt q) { return polygon(q, starPoints(c, r, r * 0.3f, 4)); }, kWhite);
            }
            constexpr Rgba gold = rgb(255, 206, 64), goldLine = rgb(196, 132, 24);
            std::vector<Pt> crown{{27, 68}, {23, 38}, {38, 52}, {50, 30},
                                  {62, 52}, {77, 38}, {73, 68}};
            p.shadow([crown](Pt q) { return polygon(q, crown) - 2; }, 2);
            p.outlined([crown](Pt q) { return polygon(q, crown) - 2; }, gold, goldLine);
            for (Pt tip : {Pt{23, 37}, Pt{50, 28}, Pt{77, 37}})
                p.outlined([tip](Pt q) { return circle(q, tip, 4); }, gold, goldLine);
            p.outlined([](Pt q) { return roundBox(q, {50, 70}, 25, 5, 2.5f); }, gold, goldLine);
            p.outlined(
                [](Pt q) {
                    return circle(q, {50, 55}, 5);
                },
                rgb(255, 96, 150), rgb(190, 50, 100), 1.2f);
            return p.texture(toEdges ? "host:app-icon-full-bleed" : "host:app-icon");
        }
    }
    return p.texture("host:none");
}

}  // namespace

std::shared_ptr<engine::Texture> DrawHostSymbol(HostSymbol symbol, int size) {
    // The floor keeps unit_, which is used as a divisor, above zero for sizes of zero or less. At
    // 8 the panel still gets 4 rows.
    return draw(symbol, std::max(size, 8));
}
