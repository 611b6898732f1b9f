// Particle systems from particle-designer property lists: an emitter that sends out
// particles (gravity or radial mode) which fly, grow or shrink, turn and change colour over
// their life. The node's position, scale and rotation move the whole system; its colour and
// opacity multiply every particle's. A system with a duration stops emitting when it is
// over and is empty once its last particles have died; it stays in the tree, inactive.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

// What a property list describes. Colours are 0..1, angles in degrees, times in seconds.
struct ParticleConfig {
    struct Rgba {
        float r = 0, g = 0, b = 0, a = 0;
    };
    int maxParticles = 0;
    float duration = -1;  // -1: endless
    float emissionRate = 0;
    BlendFunc blend = BlendFunc::additive();
    int emitterType = 0;  // 0 gravity, 1 radial
    float angle = 0, angleVariance = 0;
    float lifespan = 0, lifespanVariance = 0;
    Rgba startColor, startColorVariance, finishColor, finishColorVariance;
    float startSize = 0, startSizeVariance = 0, finishSize = 0, finishSizeVariance = 0;
    float rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    Vec2 sourcePositionVariance;
    // Gravity mode.
    Vec2 gravity;
    float speed = 0, speedVariance = 0;
    float radialAcceleration = 0, radialAccelerationVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
    // Radial mode.
    float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;
    std::string textureFileName;
    std::shared_ptr<Texture> texture;

    // Reads a property list; false, with `error` set, when it is not one.
    static bool parse(const std::string& xml, const std::string& name, ParticleConfig& out,
                      std::string& error);
};

class ParticleSystem : public Node {
public:
    // A finish size of this value keeps each particle at its start size.
    static constexpr float kStartSizeEqualToEndSize = -1;

    explicit ParticleSystem(std::string file) : file_(std::move(file)) {}
    explicit ParticleSystem(std::shared_ptr<const ParticleConfig> config)
        : config_(std::move(config)) {}
    static ParticleSystem* create(const std::string& plistFile) {
        return makeRef<ParticleSystem>(plistFile);
    }
    static ParticleSystem* createWithConfig(std::shared_ptr<const ParticleConfig> config) {
        return makeRef<ParticleSystem>(std::move(config));
    }
    bool init() override;
    const char* kind() const override { return "ParticleSystem"; }
    std::optional<std::string> picture() const override;

    void update(float dt) override;
    void onEnter() override;

    // Emitting, or endless; false once a finite system's duration is over or after stop.
    bool isActive() const { return active_; }
    // Stops emitting; the living particles play out.
    void stopSystem();
    void resetSystem();
    std::size_t particleCount() const { return particles_.size(); }
    // Emitting stopped and every particle gone.
    bool isFinished() const { return !active_ && particles_.empty(); }
    const std::string& getFile() const { return file_; }
    const ParticleConfig* config() const { return config_.get(); }
    // Where each living particle is, in the node's space.
    std::vector<Vec2> particlePositions() const;
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& r, const AffineTransform& world) override;

private:
    struct Particle {
        Vec2 pos, dir;
        float radialAccel = 0, tangentialAccel = 0;
        float r, g, b, a, dr, dg, db, da;
        float size, deltaSize, rotation, deltaRotation, timeToLive;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };
    void emit();

    std::string file_;
    std::shared_ptr<const ParticleConfig> config_;
    std::vector<Particle> particles_;
    BlendFunc blend_ = BlendFunc::additive();
    float elapsed_ = 0, emitCounter_ = 0;
    bool active_ = false;
};

}  // namespace engine
