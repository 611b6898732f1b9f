// The particle-definition loader on arbitrary bytes (a property list with its picture
// embedded as base64 of gzip of PNG), then the system it describes emits, moves and draws
// for a few frames, as a celebration would.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/ref.h"
#include "engine/render_pixman.h"
#include "engine/texture.h"

namespace {
// Far beyond what a celebration uses; more only makes each input slower, not different.
constexpr int kMostParticlesRun = 5000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::EventLog::setSink([](const std::string&) {});
        engine::Files::setSearchPaths({});
        return true;
    }();
    (void)quiet;
    std::string xml(reinterpret_cast<const char*>(data), size);
    auto config = std::make_shared<engine::ParticleConfig>();
    std::string error;
    if (engine::ParticleConfig::parse(xml, "fuzz.plist", *config, error) &&
        config->maxParticles <= kMostParticlesRun) {
        engine::RefPtr<engine::ParticleSystem> system(
            engine::ParticleSystem::createWithConfig(config));
        engine::PixmanRenderer renderer(64, 48, {64, 48});
        for (int frame = 0; frame < 8; ++frame) {
            system->update(0.25f);
            renderer.visit(system.get(), engine::AffineTransform{});
        }
        system->stopSystem();
        system->update(0.25f);
    }
    engine::ReleasePool::instance().drain();
    engine::TextureCache::instance().clear();
    return 0;
}
