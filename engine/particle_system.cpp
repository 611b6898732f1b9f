// Particle systems from particle-designer property lists: the definition parsed once a file
// (its texture embedded or named), then particles emitted, moved (gravity or radial) and drawn
// with the definition's blend function.
//
// Sections: reading a definition · the system · emitting and moving · drawing
#include "engine/particle_system.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <unordered_map>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace engine {
namespace {

// Turns a property list into a ParticleConfig that is shared and not changed afterwards, then runs
// a simulation over a plain vector of particles. init() must come first: it finds or parses the
// config and sets the blend, the active flag and the vector's capacity. After that each update()
// emits what is due, ages, moves and removes particles, and draw() only reads the result. Each
// particle draws its random values once, in emit(), and stores rates per second, so update()
// itself uses no randomness. active_ governs emission alone; living particles go on after it turns
// false.
constexpr float kDegToRad = float(M_PI) / 180.0f;

// [SECTION] reading a definition

float m11() {
    return Random::minusOneToOne();
}

// Gathers six bits a character in `acc` and puts out a byte whenever eight are there. For "TQ==",
// T is 19 and Q is 16, so acc is 1232 with 12 bits; shifted right by 4 that gives 77, 'M', and the
// four bits left over are dropped. Old bits shifted off the top of `acc` do no harm, as at most 12
// are pending.
std::string base64Decode(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = value(c);
        if (v < 0) continue;  // whitespace, line breaks and padding
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(char((acc >> bits) & 0xff));
        }
    }
    return out;
}

// Gzip or zlib data, told apart by its header; data that is neither is returned as it is
// (a plain PNG).
bool inflateAny(const std::string& in, std::string& out) {
    // A PNG starts with 0x89, whose low four bits are 9, so it matches neither test and passes
    // through untouched.
    if (in.size() < 2 ||
        !((uint8_t(in[0]) == 0x1f && uint8_t(in[1]) == 0x8b) || (uint8_t(in[0]) & 0x0f) == 8)) {
        out = in;
        return true;
    }
    z_stream zs{};
    // 15 is the largest window and the added 32 makes zlib tell gzip from zlib headers by itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    char buf[16384];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Data cut short ends here too: with no input left inflate() reports a buffer error, so
        // the loop cannot spin.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buf, sizeof buf - zs.avail_out);
        // Property lists hold small pictures; anything this large is not one.
        if (out.size() > (64u << 20)) break;
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    // Only a stream that reached its end counts. After an error or the size limit `out` may hold a
    // partial result, which the caller must not use.
    return rc == Z_STREAM_END;
}

// Parsed definitions by resolved path: celebrations create the same few systems again and
// again.
std::unordered_map<std::string, std::shared_ptr<const ParticleConfig>>& configCache() {
    // Never deleted, so it stays usable while other statics are destroyed at exit. Entries are not
    // removed either: a cached config keeps its texture alive for the whole process.
    static auto* cache = new std::unordered_map<std::string, std::shared_ptr<const ParticleConfig>>;
    return *cache;
}

}  // namespace

// Builds the result in a local config and moves it to `out` only at the end, so `out` is untouched
// on failure. A missing key is no error; it takes its fallback. An unreadable picture only logs a
// warning and parsing still succeeds.
bool ParticleConfig::parse(const std::string& xml, const std::string& name, ParticleConfig& out,
                           std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(xml.data(), xml.size());
    if (!res) {
        error = res.description();
        return false;
    }
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        error = "no dictionary";
        return false;
    }
    // Keys and values are siblings in the list, so each key is paired with the node right after
    // it. The nodes are handles into `doc` and are valid only while it lives. When a key appears
    // twice, the last one wins.
    std::unordered_map<std::string, pugi::xml_node> values;
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        pugi::xml_node v = k.next_sibling();
        if (v) values[k.text().as_string()] = v;
    }
    auto has = [&](const char* key) { return values.count(key) != 0; };
    auto num = [&](const char* key, float fallback = 0) -> float {
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        std::string tag = it->second.name();
        if (tag == "true") return 1;
        if (tag == "false") return 0;
        float v = it->second.text().as_float(fallback);
        // Infinities and NaN stop here, so the clamp in `whole` gets a finite number; NaN would
        // pass through it and make the conversion to int undefined.
        return std::isfinite(v) ? v : fallback;
    };
    // A whole number from the list, clamped before it is converted: the list may say 1e38.
    auto whole = [&](const char* key, float fallback, int lowest, int highest) {
        // The fraction is cut off, not rounded: 12.9 gives 12, and a maxParticles of 250000 gives
        // 100000.
        return int(std::clamp(num(key, fallback), float(lowest), float(highest)));
    };
    auto str = [&](const char* key) -> std::string {
        auto it = values.find(key);
        return it == values.end() ? std::string() : std::string(it->second.text().as_string());
    };
    auto color = [&](const std::string& prefix) {
        return Rgba{num((prefix + "Red").c_str()), num((prefix + "Green").c_str()),
                    num((prefix + "Blue").c_str()), num((prefix + "Alpha").c_str())};
    };

    ParticleConfig c;
    constexpr int kMostGLEnum = 0xffff;
    c.maxParticles = whole("maxParticles", 0, 0, 100000);
    c.duration = num("duration", -1);
    c.blend = {blendFactorFromGL(whole("blendFuncSource", 0x0302, 0, kMostGLEnum)),
               blendFactorFromGL(whole("blendFuncDestination", 1, 0, kMostGLEnum))};
    c.emitterType = whole("emitterType", 0, 0, 100);  // 1 is radius mode, others gravity
    c.angle = num("angle");
    c.angleVariance = num("angleVariance");
    c.lifespan = std::max(0.0f, num("particleLifespan"));
    c.lifespanVariance = num("particleLifespanVariance");
    c.startColor = color("startColor");
    c.startColorVariance = color("startColorVariance");
    c.finishColor = color("finishColor");
    c.finishColorVariance = color("finishColorVariance");
    c.startSize = num("startParticleSize");
    c.startSizeVariance = num("startParticleSizeVariance");
    c.finishSize = num("finishParticleSize");
    c.finishSizeVariance = num("finishParticleSizeVariance");
    c.rotationStart = num("rotationStart");
    c.rotationStartVariance = num("rotationStartVariance");
    c.rotationEnd = num("rotationEnd");
    c.rotationEndVariance = num("rotationEndVariance");
    c.sourcePositionVariance = {num("sourcePositionVariancex"), num("sourcePositionVariancey")};
    c.gravity = {num("gravityx"), num("gravityy")};
    c.speed = num("speed");
    c.speedVariance = num("speedVariance");
    c.radialAcceleration = num("radialAcceleration");
    // Two spellings of the key are accepted. The shorter one wins, the longer is its fallback, and
    // with neither the variance is 0.
    c.radialAccelerationVariance = num("radialAccelVariance", num("radialAccelerationVariance"));
    c.tangentialAcceleration = num("tangentialAcceleration");
    c.tangentialAccelerationVariance =
        num("tangentialAccelVariance", num("tangentialAccelerationVariance"));
    c.maxRadius = num("maxRadius");
    c.maxRadiusVariance = num("maxRadiusVariance");
    c.minRadius = num("minRadius");
    c.minRadiusVariance = num("minRadiusVariance");
    c.rotatePerSecond = num("rotatePerSecond");
    c.rotatePerSecondVariance = num("rotatePerSecondVariance");
    // Without a rate of its own, the list gets the one that keeps about maxParticles alive: 100
    // particles living 2 seconds need 50 a second. With no lifespan either, the rate stays 0 and
    // update() emits nothing.
    if (has("emissionRate"))
        c.emissionRate = std::max(0.0f, num("emissionRate"));
    else if (c.lifespan > 0)
        c.emissionRate = float(c.maxParticles) / c.lifespan;
    c.textureFileName = str("textureFileName");

    // The picture: the named file when the game has it, else the one carried in the list.
    if (!c.textureFileName.empty() && TextureCache::instance().has(c.textureFileName)) {
        c.texture = TextureCache::instance().get(c.textureFileName);
    } else if (std::string data = str("textureImageData"); !data.empty()) {
        std::string bytes;
        if (inflateAny(base64Decode(data), bytes))
            c.texture = TextureCache::decode(name + ":" + c.textureFileName, bytes);
        if (!c.texture)
            EventLog::warn("particles " + name + ": the embedded picture is unreadable");
    }
    // Last resort: nothing usable was embedded, so the name is requested even though has() did not
    // know it.
    if (!c.texture && !c.textureFileName.empty())
        c.texture = TextureCache::instance().get(c.textureFileName);
    out = std::move(c);
    return true;
}

// [SECTION] the system

bool ParticleSystem::init() {
    anchor_ = {0.5f, 0.5f};
    // A config handed to the constructor takes precedence, and no file is read.
    if (!config_ && !file_.empty()) {
        std::string path = Files::locate(file_);
        auto& cache = configCache();
        // An empty path means the file was not found. It is treated as a cache miss, so it ends in
        // the warning below with the initial error text.
        auto it = path.empty() ? cache.end() : cache.find(path);
        if (it != cache.end()) {
            config_ = it->second;
        } else {
            std::string xml, error = "cannot be read";
            auto cfg = std::make_shared<ParticleConfig>();
            if (!path.empty() && Files::readAll(file_, xml) &&
                ParticleConfig::parse(xml, file_, *cfg, error)) {
                config_ = cfg;
                // Only successes are cached; a file that failed is tried again by the next system
                // that names it.
                cache.emplace(path, config_);
            } else {
                EventLog::warn("particles " + file_ + " " + error + "; showing none");
            }
        }
    }
    if (config_) {
        blend_ = config_->blend;
        active_ = config_->maxParticles > 0;
        particles_.reserve(size_t(config_->maxParticles));
    }
    // True even without a config: makeRef() would otherwise delete the node and return null, while
    // a system without one merely shows nothing.
    return true;
}

// The name comes from the list, even when the pixels came from the embedded picture.
std::optional<std::string> ParticleSystem::picture() const {
    if (config_ && !config_->textureFileName.empty()) return config_->textureFileName;
    return std::nullopt;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// Leaves particles_ alone, so isFinished() turns true only once update() has removed the last of
// them.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_ ? config_->duration : 0;
    emitCounter_ = 0;
}

// Unlike stopSystem(), removes the living particles at once. It also restarts a stopped or
// finished system, but keeps a blend set through setBlendFunc().
void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = emitCounter_ = 0;
    active_ = config_ && config_->maxParticles > 0;
}

// [SECTION] emitting and moving

void ParticleSystem::emit() {
    // Needs a config; update() checks for one before calling.
    const ParticleConfig& c = *config_;
    Particle p{};
    // A lifespan of 2 with a variance of 0.5 gives 1.5 to 2.5 seconds. A particle that gets 0 is
    // removed later in the same update().
    p.timeToLive = std::max(0.0f, c.lifespan + c.lifespanVariance * m11());
    p.pos = {c.sourcePositionVariance.x * m11(), c.sourcePositionVariance.y * m11()};
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    float sr = clamp01(c.startColor.r + c.startColorVariance.r * m11());
    float sg = clamp01(c.startColor.g + c.startColorVariance.g * m11());
    float sb = clamp01(c.startColor.b + c.startColorVariance.b * m11());
    float sa = clamp01(c.startColor.a + c.startColorVariance.a * m11());
    float er = clamp01(c.finishColor.r + c.finishColorVariance.r * m11());
    float eg = clamp01(c.finishColor.g + c.finishColorVariance.g * m11());
    float eb = clamp01(c.finishColor.b + c.finishColorVariance.b * m11());
    float ea = clamp01(c.finishColor.a + c.finishColorVariance.a * m11());
    // Divisor for all the rates below; 1 stands in for a zero lifetime to avoid dividing by zero.
    float life = p.timeToLive > 0 ? p.timeToLive : 1;
    p.r = sr, p.g = sg, p.b = sb, p.a = sa;
    // Change per second: alpha going from 1 to 0 over 2 seconds gives -0.5.
    p.dr = (er - sr) / life, p.dg = (eg - sg) / life, p.db = (eb - sb) / life,
    p.da = (ea - sa) / life;
    float startSize = std::max(0.0f, c.startSize + c.startSizeVariance * m11());
    p.size = startSize;
    // Must be tested before the clamp, which would turn the marker -1 into an end size of 0 and
    // shrink the particle away.
    if (c.finishSize == kStartSizeEqualToEndSize) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, c.finishSize + c.finishSizeVariance * m11());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startA = c.rotationStart + c.rotationStartVariance * m11();
    float endA = c.rotationEnd + c.rotationEndVariance * m11();
    p.rotation = startA;
    p.deltaRotation = (endA - startA) / life;
    float a = (c.angle + c.angleVariance * m11()) * kDegToRad;
    if (c.emitterType == 1) {
        float startRadius = c.maxRadius + c.maxRadiusVariance * m11();
        float endRadius = c.minRadius + c.minRadiusVariance * m11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.angle = a;
        // Holds radians per second despite the field's name, since update() adds it to an angle in
        // radians. p.rotation, in contrast, stays in degrees until draw().
        p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVariance * m11()) * kDegToRad;
    } else {
        float s = c.speed + c.speedVariance * m11();
        // `dir` is a velocity, not a unit vector: angle 90 and speed 100 give about (0, 100).
        p.dir = {std::cos(a) * s, std::sin(a) * s};
        p.radialAccel = c.radialAcceleration + c.radialAccelerationVariance * m11();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelerationVariance * m11();
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!config_ || !(dt > 0)) return;
    const ParticleConfig& c = *config_;
    if (active_ && c.emissionRate > 0) {
        // Seconds between two particles, not particles a second: an emissionRate of 50 gives 0.02.
        float rate = 1.0f / c.emissionRate;
        size_t cap = size_t(c.maxParticles);
        // The clock stands still while the system is full, so waiting time does not build up into
        // a burst when places come free.
        if (particles_.size() < cap) emitCounter_ += dt;
        // With an interval of 0.02 and a step of 0.05, two particles come out and 0.01 carries
        // over to the next update. The cap also bounds the loop after a very long step.
        while (particles_.size() < cap && emitCounter_ > rate) {
            emit();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        if (c.duration != -1 && c.duration < elapsed_) stopSystem();
    } else if (active_) {
        // Nothing to emit, but time must still pass, or a system with a duration would stay active
        // for ever.
        elapsed_ += dt;
        if (c.duration != -1 && c.duration < elapsed_) stopSystem();
    }
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Fills the gap with the last particle instead of shifting the rest, so order is not
            // kept. `i` stays put because the moved particle has not been updated yet, and `p`
            // must not be used after this.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.emitterType == 1) {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // Position follows from angle and radius alone, replacing the random offset given by
            // emit(). Angle 0 with radius 50 lies at (-50, 0), on the far side of the source.
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        } else {
            Vec2 radial;
            // At the source itself there is no outward direction; radial stays zero, which avoids
            // a division by zero and leaves only gravity acting.
            if (p.pos.x != 0 || p.pos.y != 0) radial = p.pos * (1.0f / p.pos.length());
            // Radial turned a quarter counterclockwise: (1, 0) becomes (0, 1).
            Vec2 tangential{-radial.y, radial.x};
            Vec2 acc = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            // Velocity changes first and the new velocity moves the particle; swapping the two
            // lines would alter every path.
            p.dir = p.dir + acc * dt;
            p.pos = p.pos + p.dir * dt;
        }
        // Not clamped here, so a long step may overshoot 0..1; draw() clamps before converting to
        // bytes.
        p.r += p.dr * dt, p.g += p.dg * dt, p.b += p.db * dt, p.a += p.da * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

std::vector<Vec2> ParticleSystem::particlePositions() const {
    std::vector<Vec2> out;
    out.reserve(particles_.size());
    for (const Particle& p : particles_) out.push_back(p.pos);
    return out;
}

// [SECTION] drawing

void ParticleSystem::draw(Renderer& r, const AffineTransform& world) {
    if (!config_ || !config_->texture || particles_.empty() || opacity_ == 0) return;
    const Texture& tex = *config_->texture;
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    for (const Particle& p : particles_) {
        if (p.size < 0.5f) continue;
        // The particle's alpha scales the node's opacity: 0.5 of 200 gives 100. Results that round
        // to 0 are skipped.
        int alpha = int(std::lround(unit(p.a) * float(opacity_)));
        if (alpha <= 0) continue;
        DrawStyle style;
        style.opacity = alpha;
        style.color = {uint8_t(std::lround(unit(p.r) * color_.r)),
                       uint8_t(std::lround(unit(p.g) * color_.g)),
                       uint8_t(std::lround(unit(p.b) * color_.b))};
        style.blend = blend_;
        // Lets the renderer round size, angle and place, so that many particles share one filtered
        // copy instead of each being filtered every frame.
        style.snap = true;
        float rad = p.rotation * kDegToRad;
        float cs = p.rotation == 0 ? 1 : std::cos(rad), sn = p.rotation == 0 ? 0 : std::sin(rad);
        // The picture spans (0, 0) to (size, size), so its centre is (h, h). Subtracting the
        // turned (h, h) from the position puts that centre on p.pos: unturned, size 10 at (30, 40)
        // starts at (25, 35).
        float h = p.size / 2;
        // Clockwise about the particle's centre, as node rotations turn.
        AffineTransform local{
            cs, -sn, sn, cs, p.pos.x - (cs * h + sn * h), p.pos.y - (-sn * h + cs * h)};
        r.drawTexture(tex, world * local, {p.size, p.size}, style);
    }
}

}  // namespace engine
