// Drawing cost of a busy frame, of a radial wipe's frame and of a full-screen eraser stroke,
// each beside its floor: the same draws composed by raw pixman calls with nothing of the
// engine around them; and a screenshot beside the PNG writer screenshots used before.
// Counters: ms (engine), floor_ms (raw pixman), ratio (engine over floor).
//
// Sections: the busy frame and its floor · benchmarks
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/particle_system.h"
#include "engine/render_pixman.h"
#include "engine/render_texture.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include "bench/floor.h"

// The writer screenshots used before, as the screenshot's reference (a system header: its
// own warnings stay quiet).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

// [SECTION] the busy frame and its floor

uint32_t premul(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
}

// A picture with a soft round edge and the given colour, like the game's art.
std::shared_ptr<Texture> roundPicture(int w, int h, uint32_t r, uint32_t g, uint32_t b,
                                      uint32_t alpha) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            double d = std::sqrt(dx * dx + dy * dy);
            double edge = std::clamp((1.0 - d) * 8, 0.0, 1.0);
            px[size_t(y) * size_t(w) + size_t(x)] = premul(uint32_t(alpha * edge), r, g, b);
        }
    return Texture::fromPixels("round", w, h, std::move(px));
}

std::shared_ptr<Texture> background() {
    std::vector<uint32_t> px(1024 * 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            px[size_t(y) * 1024 + size_t(x)] = premul(255, uint32_t(x / 4), uint32_t(y / 3), 128);
    return Texture::fromPixels("bg", 1024, 768, std::move(px));
}

std::shared_ptr<const ParticleConfig> sparkles() {
    auto c = std::make_shared<ParticleConfig>();
    c->maxParticles = 300;
    c->duration = -1;
    c->lifespan = 2;
    c->lifespanVariance = 0.2f;
    c->emissionRate = 200;
    c->angle = 90;
    c->angleVariance = 180;
    c->speed = 120;
    c->speedVariance = 60;
    c->gravity = {0, -40};
    c->startSize = 40;
    c->startSizeVariance = 10;
    c->finishSize = 12;
    c->rotationStart = 0;
    c->rotationStartVariance = 180;
    c->rotationEnd = 90;
    c->startColor = {1, 0.8f, 0.4f, 1};
    c->finishColor = {1, 0.4f, 0.8f, 0.2f};
    c->sourcePositionVariance = {300, 200};
    c->blend = BlendFunc::additive();
    c->texture = roundPicture(32, 32, 255, 255, 255, 255);
    return c;
}

struct BusyScene {
    Scene* scene;
    std::shared_ptr<Texture> bg, large, small;
    ParticleSystem* particles;
    BusyScene() {
        Director::instance().reset();
        Random::seed(1);
        scene = makeRef<Scene>();
        bg = background();
        large = roundPicture(360, 300, 240, 120, 200, 160);
        small = roundPicture(64, 64, 80, 200, 90, 255);
        Sprite* b = makeRef<Sprite>();
        b->setTexture(bg);
        b->setPosition(512, 384);
        scene->addChild(b);
        for (int i = 0; i < 12; ++i) {
            Sprite* s = makeRef<Sprite>();
            s->setTexture(large);
            s->setPosition(float(180 + (i % 4) * 220), float(160 + (i / 4) * 220));
            s->setOpacity(i % 3 == 0 ? 200 : 255);
            scene->addChild(s);
        }
        for (int i = 0; i < 40; ++i) {
            Sprite* s = makeRef<Sprite>();
            s->setTexture(small);
            s->setPosition(float(40 + (i % 10) * 100), float(60 + (i / 10) * 180));
            if (i % 8 == 0) s->setRotation(15);  // a few tools standing at an angle
            scene->addChild(s);
        }
        particles = ParticleSystem::createWithConfig(sparkles());
        particles->setPosition(512, 384);
        scene->addChild(particles, 10);
        Director::instance().runWithScene(scene);
        for (int i = 0; i < 180; ++i) Director::instance().mainLoop(1.0 / 60);
    }
    ~BusyScene() { Director::instance().reset(); }
};

// One frame's draws, recorded apart from any timing, for the floor to replay.
std::vector<DrawRecord> recordFrame(PixmanRenderer& frame) {
    std::vector<DrawRecord> draws;
    frame.setDrawLog(&draws);
    frame.renderFrame();
    frame.setDrawLog(nullptr);
    return draws;
}

// Times `engineFrame` over the benchmark's iterations, then the floor's replay of `draws` as
// many times: the counters ms, floor_ms and their ratio.
template <class Frame>
void timeBesideFloor(benchmark::State& state, Frame&& engineFrame,
                     const std::vector<DrawRecord>& draws) {
    auto t0 = Clock::now();
    for (auto _ : state) engineFrame();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                double(state.iterations());
    RawReplay floor;
    auto f0 = Clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i) floor.draw(draws);
    double floorMs = std::chrono::duration<double, std::milli>(Clock::now() - f0).count() /
                     double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
}

// [SECTION] benchmarks

void BM_BusyFrame(benchmark::State& state) {
    BusyScene s;
    PixmanRenderer frame;
    Director::instance().mainLoop(1.0 / 60);
    std::vector<DrawRecord> draws = recordFrame(frame);
    size_t particles = s.particles->particleCount();
    timeBesideFloor(
        state,
        [&] {
            Director::instance().mainLoop(1.0 / 60);
            frame.renderFrame();
            benchmark::DoNotOptimize(frame.pixels()[512]);
        },
        draws);
    state.counters["particles"] = double(particles);
    state.counters["draws"] = double(draws.size());
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A frame of the clockwise radial wipe between two busy scenes, at a quarter and at three
// quarters of the sweep; the floor replays the frame's draws, both scenes whole.
void BM_RadialFrame(benchmark::State& state) {
    BusyScene s;
    Scene* next = makeRef<Scene>();
    Sprite* b = makeRef<Sprite>();
    b->setTexture(s.bg);
    b->setPosition(512, 384);
    b->setColor({200, 255, 200});
    next->addChild(b);
    for (int i = 0; i < 12; ++i) {
        Sprite* sp = makeRef<Sprite>();
        sp->setTexture(s.large);
        sp->setPosition(float(200 + (i % 4) * 200), float(180 + (i / 4) * 200));
        sp->setScale(0.8f);
        next->addChild(sp);
    }
    Director& d = Director::instance();
    d.replaceScene(next, TransitionKind::RadialClockwise, 1000.0f);
    d.mainLoop(1.0 / 60);
    float progress = float(state.range(0)) / 100.0f;
    while (d.transitionProgress() < progress) d.mainLoop(1.0);
    PixmanRenderer frame;
    frame.renderFrame();  // the wipe's buffer is made once, then kept
    std::vector<DrawRecord> draws = recordFrame(frame);
    timeBesideFloor(
        state,
        [&] {
            frame.renderFrame();
            benchmark::DoNotOptimize(frame.pixels()[512]);
        },
        draws);
}
BENCHMARK(BM_RadialFrame)->Arg(25)->Arg(75)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One stroke of 100 brush stamps across a full-screen render texture, as a finger drags
// the eraser over the face snapshot.
void BM_EraseStroke(benchmark::State& state) {
    Director::instance().reset();
    RenderTexture* rt = RenderTexture::create(1024, 768);
    rt->retain();
    rt->clear({200, 150, 120, 255});
    auto brushPic = roundPicture(48, 48, 255, 255, 255, 255);
    Sprite* brush = makeRef<Sprite>();
    brush->retain();
    brush->setTexture(brushPic);
    brush->setBlendFunc(BlendFunc::eraser());
    brush->setScale(2);
    int pass = 0;
    auto stroke = [&](auto&& stamp) {
        float y = 200.0f + float(pass++ % 300);
        for (int t = 0; t < 100; ++t) stamp(300.0f + float(t) * 4.3f, y + float(t) * 0.7f);
    };
    auto t0 = Clock::now();
    for (auto _ : state) {
        rt->begin();
        stroke([&](float x, float y) {
            brush->setPosition(x, y);
            rt->visit(brush);
        });
        rt->end();
        benchmark::DoNotOptimize(rt->pixels()[0]);
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                double(state.iterations());

    // The floor: the brush scaled once, then 100 OUT_REVERSE copies of it.
    std::vector<uint32_t> target(1024 * 768, 0xffc89678u);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 768, target.data(), 4096);
    pixman_image_t* scaled = pixman_image_create_bits(PIXMAN_a8r8g8b8, 96, 96, nullptr, 0);
    pixman_image_t* src = pixman_image_create_bits(
        PIXMAN_a8r8g8b8, 48, 48, const_cast<uint32_t*>(brushPic->pixels().data()), 48 * 4);
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &half);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, scaled, 0, 0, 0, 0, 0, 0, 96, 96);
    auto f0 = Clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i)
        stroke([&](float x, float y) {
            pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, scaled, nullptr, dst, 0, 0, 0, 0,
                                     int(x) - 48, 768 - int(y) - 48, 96, 96);
        });
    double floorMs = std::chrono::duration<double, std::milli>(Clock::now() - f0).count() /
                     double(state.iterations());
    for (auto* i : {dst, scaled, src}) pixman_image_unref(i);
    brush->release();
    rt->release();
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = ms / floorMs;
}
BENCHMARK(BM_EraseStroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A screenshot of the busy frame: rendered, encoded as a PNG and written to a file, beside
// the same pixels written by stb_image_write (the writer screenshots used before).
void BM_Screenshot(benchmark::State& state) {
    BusyScene s;
    PixmanRenderer frame;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("duskfell_bench_shot_" + std::to_string(getpid()) + ".png"))
                           .string();
    auto t0 = Clock::now();
    for (auto _ : state) {
        frame.renderFrame();
        if (!frame.writePng(path, true)) state.SkipWithError("cannot write the screenshot");
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                double(state.iterations());
    size_t bytes = std::filesystem::file_size(path);
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    auto f0 = Clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i) {
        frame.renderFrame();
        const uint32_t* px = frame.pixels();
        for (size_t k = 0; k < rgb.size() / 3; ++k) {
            rgb[k * 3] = uint8_t(px[k] >> 16), rgb[k * 3 + 1] = uint8_t(px[k] >> 8);
            rgb[k * 3 + 2] = uint8_t(px[k]);
        }
        stbi_write_png(path.c_str(), 1024, 768, 3, rgb.data(), 1024 * 3);
    }
    double stbMs = std::chrono::duration<double, std::milli>(Clock::now() - f0).count() /
                   double(state.iterations());
    size_t stbBytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    state.counters["ms"] = ms;
    state.counters["stb_ms"] = stbMs;
    state.counters["ratio"] = ms / stbMs;
    state.counters["KiB"] = double(bytes) / 1024;
    state.counters["stb_KiB"] = double(stbBytes) / 1024;
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
