// The window's frames reach the screen as the rows that changed since the frame shown last:
// a first frame or one of a new size whole, an unchanged one not at all, nearby rows as one
// span and a frame changed all over as one.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/present.h"

namespace {

// Records what it was asked to send.
class Recorder : public Presenter {
public:
    void drawableSize(int& w, int& h) const override { w = h = 0; }
    std::vector<std::pair<int, int>> sent;  // spans of the last send
    int sends = 0;

protected:
    bool send(const uint32_t*, int, int, const std::vector<Span>& spans) override {
        sent.clear();
        for (const Span& s : spans) sent.emplace_back(s.y0, s.y1);
        ++sends;
        return true;
    }
};

TEST(Present, OnlyTheRowsThatChangedAreSent) {
    constexpr int kW = 16, kH = 100;
    std::vector<uint32_t> frame(kW * kH, 0xff000000u);
    auto paint = [&](std::initializer_list<int> rows) {
        for (int y : rows) frame[size_t(y * kW + 3)] ^= 0x00ffffffu;
    };
    using Spans = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::vector<int> rows;  // rows changed before the frame is shown
        bool sends;
        Spans spans;
    } cases[] = {
        {"the first frame", {}, true, {{0, kH}}},
        {"the same frame again", {}, false, {}},
        {"one row", {40}, true, {{40, 41}}},
        {"rows a few apart", {10, 14, 17}, true, {{10, 18}}},
        {"rows far apart", {5, 60}, true, {{5, 6}, {60, 61}}},
        {"rows all over",
         {0,  10, 20, 30, 40, 50, 60, 70, 80, 90, 1,  11, 21, 31, 41, 51,
          61, 71, 81, 91, 2,  12, 22, 32, 42, 52, 62, 72, 82, 92, 99},
         true,
         {{0, 100}}},
    };
    Recorder r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int y : c.rows) paint({y});
        int before = r.sends;
        ASSERT_TRUE(r.show(frame.data(), kW, kH));
        EXPECT_EQ(r.sends > before, c.sends);
        if (c.sends) {
            EXPECT_EQ(r.sent, c.spans);
        }
    }
    // Rows far apart but so many that one request is cheaper than dozens.
    std::vector<uint32_t> many(kW * 400, 0xff000000u);
    Recorder s;
    s.show(many.data(), kW, 400);
    for (int y = 0; y < 400; y += 12) many[size_t(y * kW)] = 0xffffffffu;
    s.show(many.data(), kW, 400);
    EXPECT_EQ(s.sent, (Spans{{0, 397}}));
    // Another size, or a resize, sends the whole frame.
    std::vector<uint32_t> wide(kW * 2 * kH, 0xff000000u);
    s.show(wide.data(), kW * 2, kH);
    EXPECT_EQ(s.sent, (Spans{{0, kH}}));
    s.resized();
    s.show(wide.data(), kW * 2, kH);
    EXPECT_EQ(s.sent, (Spans{{0, kH}}));
    EXPECT_EQ(s.rowsShown(), uint64_t(800 + 2 * kH));
}

}  // namespace
