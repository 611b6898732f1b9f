// Particle definitions in the common particle-designer property-list format. Each manifest
// category is one look: finite celebration bursts, rising balloons, the endless background
// sparkle. The texture is named and also embedded (gzip, base64) as designer files do.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "assets/generator.h"

namespace assetgen {
namespace {

constexpr int kSrcAlpha = 770;          // GL_SRC_ALPHA
constexpr int kOne = 1;                 // GL_ONE: additive glow
constexpr int kOneMinusSrcAlpha = 771;  // GL_ONE_MINUS_SRC_ALPHA: ordinary blending

struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

// One emitter, in the file's own terms. Radial emitters (type 1) move from maxRadius (start)
// to minRadius (end) while turning rotatePerSecond degrees a second.
struct Emitter {
    int maxParticles = 50;
    double angle = 90, angleVariance = 180;
    double duration = 0.6;  // -1 emits for ever
    int blendSource = kSrcAlpha, blendDestination = kOne;
    Rgba start, startVariance{0, 0, 0, 0}, finish{1, 1, 1, 0}, finishVariance{0, 0, 0, 0};
    double startSize = 24, startSizeVariance = 8, finishSize = 8, finishSizeVariance = 0;
    int emitterType = 0;
    double gravityX = 0, gravityY = 0, speed = 100, speedVariance = 30;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    double lifespan = 1.2, lifespanVariance = 0.3;
    double positionVarianceX = 0, positionVarianceY = 0;
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;
};

bool emitterFor(const std::string& category, Emitter& m) {
    m = Emitter{};
    if (category == "ambient") {
        // Slow twinkles all over the screen, for as long as the scene lives.
        m.maxParticles = 70;
        m.duration = -1;
        m.start = {1, 1, 0.9, 0.8};
        m.startVariance = {0.2, 0.2, 0.2, 0.2};
        m.finish = {1, 1, 1, 0};
        m.startSize = 18;
        m.startSizeVariance = 10;
        m.finishSize = 6;
        m.speed = 12;
        m.speedVariance = 8;
        m.lifespan = 3;
        m.lifespanVariance = 1.5;
        m.positionVarianceX = 512;
        m.positionVarianceY = 384;
        m.rotationStartVariance = 180;
        m.rotationEnd = 90;
        m.rotationEndVariance = 90;
    } else if (category == "starburst") {
        m.maxParticles = 60;
        m.duration = 0.5;
        m.start = {1, 0.85, 0.2, 1};
        m.startVariance = {0, 0.15, 0.2, 0};
        m.finish = {1, 0.6, 0.1, 0};
        m.startSize = 36;
        m.startSizeVariance = 12;
        m.finishSize = 12;
        m.gravityY = -250;
        m.speed = 320;
        m.speedVariance = 90;
        m.lifespan = 1.2;
        m.lifespanVariance = 0.3;
        m.positionVarianceX = m.positionVarianceY = 10;
        m.rotationStartVariance = 180;
        m.rotationEnd = 360;
        m.rotationEndVariance = 180;
    } else if (category == "dress") {
        m.maxParticles = 80;
        m.duration = 0.8;
        m.start = {1, 0.6, 0.85, 1};
        m.startVariance = {0, 0.3, 0.15, 0};
        m.finish = {1, 1, 1, 0};
        m.startSize = 28;
        m.startSizeVariance = 10;
        m.finishSize = 6;
        m.gravityY = -60;
        m.speed = 160;
        m.speedVariance = 60;
        m.lifespan = 1.5;
        m.lifespanVariance = 0.4;
        m.positionVarianceX = 60;
        m.positionVarianceY = 80;
    } else if (category == "ring") {
        // Every particle leaves at once with one speed: an expanding ring.
        m.maxParticles = 100;
        m.duration = 0.15;
        m.angle = 0;
        m.start = {0.5, 0.85, 1, 1};
        m.startVariance = {0.2, 0.1, 0, 0};
        m.finish = {1, 1, 1, 0};
        m.startSize = 24;
        m.startSizeVariance = 6;
        m.finishSize = 8;
        m.speed = 280;
        m.speedVariance = 10;
        m.lifespan = 1.0;
        m.lifespanVariance = 0.05;
    } else if (category == "hearts") {
        m.maxParticles = 30;
        m.duration = 0.6;
        m.angleVariance = 40;
        m.blendDestination = kOneMinusSrcAlpha;
        m.start = {1, 0.3, 0.45, 1};
        m.startVariance = {0, 0.2, 0.2, 0};
        m.finish = {1, 0.5, 0.7, 0};
        m.startSize = 40;
        m.startSizeVariance = 14;
        m.finishSize = 30;
        m.gravityY = 60;
        m.speed = 140;
        m.speedVariance = 50;
        m.lifespan = 1.8;
        m.lifespanVariance = 0.4;
        m.positionVarianceX = 40;
        m.positionVarianceY = 20;
        m.rotationStart = -20;
        m.rotationStartVariance = 20;
        m.rotationEnd = 20;
        m.rotationEndVariance = 20;
    } else if (category == "swirl") {
        m.maxParticles = 80;
        m.duration = 0.8;
        m.angle = 0;
        m.emitterType = 1;
        m.start = {1, 0.95, 0.5, 1};
        m.startVariance = {0, 0.05, 0.3, 0};
        m.finish = {1, 0.7, 1, 0};
        m.startSize = 30;
        m.startSizeVariance = 8;
        m.finishSize = 10;
        m.speed = 0;
        m.speedVariance = 0;
        m.lifespan = 1.2;
        m.lifespanVariance = 0.2;
        m.maxRadius = 30;
        m.maxRadiusVariance = 10;
        m.minRadius = 220;
        m.rotatePerSecond = 240;
        m.rotatePerSecondVariance = 60;
    } else if (category == "sparkles") {
        m.maxParticles = 90;
        m.duration = 0.7;
        m.start = {1, 1, 0.7, 1};
        m.startVariance = {0, 0, 0.3, 0};
        m.finish = {1, 0.9, 0.4, 0};
        m.startSize = 20;
        m.startSizeVariance = 10;
        m.finishSize = 4;
        m.gravityY = -150;
        m.speed = 200;
        m.speedVariance = 120;
        m.lifespan = 1.4;
        m.lifespanVariance = 0.5;
        m.positionVarianceX = m.positionVarianceY = 30;
    } else if (category == "confetti") {
        // White pieces tumbling down from above the top edge over the whole width; the
        // completion view tints each emitter with a colour of its own.
        m.maxParticles = 32;
        m.duration = 2.6;
        m.angle = 270;
        m.angleVariance = 25;
        m.blendDestination = kOneMinusSrcAlpha;
        m.start = {1, 1, 1, 1};
        m.finish = {1, 1, 1, 0.9};
        m.startSize = 26;
        m.startSizeVariance = 8;
        m.finishSize = 22;
        m.finishSizeVariance = 8;
        m.gravityY = -110;
        m.speed = 70;
        m.speedVariance = 45;
        m.lifespan = 5.5;
        m.lifespanVariance = 1;
        m.positionVarianceX = 540;
        m.positionVarianceY = 20;
        m.rotationStartVariance = 180;
        m.rotationEnd = 540;
        m.rotationEndVariance = 360;
    } else if (category == "balloon") {
        // White balloons: the completion view tints each emitter with its node colour.
        m.maxParticles = 14;
        m.duration = 3.0;
        m.angleVariance = 8;
        m.blendDestination = kOneMinusSrcAlpha;
        m.start = {1, 1, 1, 1};
        m.finish = {1, 1, 1, 0.85};
        m.startSize = 70;
        m.startSizeVariance = 18;
        m.finishSize = 70;
        m.finishSizeVariance = 18;
        m.gravityY = 15;
        m.speed = 110;
        m.speedVariance = 35;
        m.lifespan = 7;
        m.lifespanVariance = 1;
        m.positionVarianceX = 50;
        m.rotationStartVariance = 10;
        m.rotationEndVariance = 10;
    } else {
        return false;
    }
    return true;
}

std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string base64(const std::string& in) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8) |
                     static_cast<uint8_t>(in[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
    }
    if (i < in.size()) {
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool gzip(const std::string& in, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

bool writeParticle(const Entry& e, const std::vector<Entry>& all, const std::string& dir,
                   std::string& error) {
    Emitter m;
    if (!emitterFor(e.category, m)) {
        error = e.name + ": no particle look for the category '" + e.category + "'";
        return false;
    }
    auto tex = e.extras.find("texture");
    const Entry* texture = nullptr;
    if (tex != e.extras.end()) {
        for (const Entry& x : all) {
            if (x.name == tex->second && x.kind == "picture") texture = &x;
        }
    }
    if (!texture) {
        error = e.name + ": texture= must name a picture of the manifest";
        return false;
    }
    std::string png, packed;
    if (!encodePicture(*texture, all, png, error)) return false;
    if (!gzip(png, packed)) {
        error = e.name + ": the texture could not be compressed";
        return false;
    }

    std::map<std::string, std::string> reals = {
        {"angle", num(m.angle)},
        {"angleVariance", num(m.angleVariance)},
        {"duration", num(m.duration)},
        {"startColorRed", num(m.start.r)},
        {"startColorGreen", num(m.start.g)},
        {"startColorBlue", num(m.start.b)},
        {"startColorAlpha", num(m.start.a)},
        {"startColorVarianceRed", num(m.startVariance.r)},
        {"startColorVarianceGreen", num(m.startVariance.g)},
        {"startColorVarianceBlue", num(m.startVariance.b)},
        {"startColorVarianceAlpha", num(m.startVariance.a)},
        {"finishColorRed", num(m.finish.r)},
        {"finishColorGreen", num(m.finish.g)},
        {"finishColorBlue", num(m.finish.b)},
        {"finishColorAlpha", num(m.finish.a)},
        {"finishColorVarianceRed", num(m.finishVariance.r)},
        {"finishColorVarianceGreen", num(m.finishVariance.g)},
        {"finishColorVarianceBlue", num(m.finishVariance.b)},
        {"finishColorVarianceAlpha", num(m.finishVariance.a)},
        {"startParticleSize", num(m.startSize)},
        {"startParticleSizeVariance", num(m.startSizeVariance)},
        {"finishParticleSize", num(m.finishSize)},
        {"finishParticleSizeVariance", num(m.finishSizeVariance)},
        {"gravityx", num(m.gravityX)},
        {"gravityy", num(m.gravityY)},
        {"speed", num(m.speed)},
        {"speedVariance", num(m.speedVariance)},
        {"radialAcceleration", num(m.radialAcceleration)},
        {"radialAccelVariance", num(m.radialAccelVariance)},
        {"tangentialAcceleration", num(m.tangentialAcceleration)},
        {"tangentialAccelVariance", num(m.tangentialAccelVariance)},
        {"particleLifespan", num(m.lifespan)},
        {"particleLifespanVariance", num(m.lifespanVariance)},
        {"sourcePositionx", "0"},
        {"sourcePositiony", "0"},
        {"sourcePositionVariancex", num(m.positionVarianceX)},
        {"sourcePositionVariancey", num(m.positionVarianceY)},
        {"rotationStart", num(m.rotationStart)},
        {"rotationStartVariance", num(m.rotationStartVariance)},
        {"rotationEnd", num(m.rotationEnd)},
        {"rotationEndVariance", num(m.rotationEndVariance)},
        {"maxRadius", num(m.maxRadius)},
        {"maxRadiusVariance", num(m.maxRadiusVariance)},
        {"minRadius", num(m.minRadius)},
        {"minRadiusVariance", num(m.minRadiusVariance)},
        {"rotatePerSecond", num(m.rotatePerSecond)},
        {"rotatePerSecondVariance", num(m.rotatePerSecondVariance)},
    };
    std::map<std::string, int> integers = {
        {"maxParticles", m.maxParticles},
        {"emitterType", m.emitterType},
        {"blendFuncSource", m.blendSource},
        {"blendFuncDestination", m.blendDestination},
    };
    std::map<std::string, std::string> strings = {
        {"configName", e.category},
        {"textureFileName", texture->name},
        {"textureImageData", base64(packed)},
    };

    // Keys in one sorted run, as property-list writers order them.
    std::map<std::string, std::string> body;
    for (const auto& [k, v] : reals) body[k] = "    <real>" + v + "</real>\n";
    for (const auto& [k, v] : integers)
        body[k] = "    <integer>" + std::to_string(v) + "</integer>\n";
    for (const auto& [k, v] : strings) body[k] = "    <string>" + v + "</string>\n";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : body) xml += "    <key>" + k + "</key>\n" + v;
    xml += "</dict>\n</plist>\n";
    return writeFile(dir + "/" + e.name, xml, error);
}

}  // namespace assetgen
