// Particle definitions in the common particle-designer property-list format. Each manifest
// category is one look: finite celebration bursts, rising balloons, the endless background
// sparkle. The texture is named and also embedded (gzip, base64) as designer files do.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string_view>

#include "assets/generator.h"

namespace assetgen {
namespace {

constexpr int kSrcAlpha = 770;          // GL_SRC_ALPHA
constexpr int kOne = 1;                 // GL_ONE: additive glow
constexpr int kOneMinusSrcAlpha = 771;  // GL_ONE_MINUS_SRC_ALPHA: ordinary blending

struct Rgba {
    // Channels run from 0 to 1 and default to opaque white, which is why the variances in Emitter
    // are set to zero explicitly.
    double r = 1, g = 1, b = 1, a = 1;
};

// One emitter, in the file's own terms. Radial emitters (type 1) move from maxRadius (start)
// to minRadius (end) while turning rotatePerSecond degrees a second.
struct Emitter {
    // The defaults describe a short burst in all directions; a look overrides what differs.
    int maxParticles = 50;
    // Degrees, with 90 pointing up. A variance of 180 to either side covers the full circle, while
    // confetti uses 270 and a narrow variance to fall.
    double angle = 90, angleVariance = 180;
    double duration = 0.6;  // -1 emits for ever
    int blendSource = kSrcAlpha, blendDestination = kOne;
    // The final alpha of 0 makes particles fade out; looks that should stay visible to the end,
    // such as confetti with 0.9, must set it.
    Rgba start, startVariance{0, 0, 0, 0}, finish{1, 1, 1, 0}, finishVariance{0, 0, 0, 0};
    double startSize = 24, startSizeVariance = 8, finishSize = 8, finishSizeVariance = 0;
    // 0 is the gravity type, which moves by gravity, speed and the accelerations; 1 is the radial
    // type, which uses the radius and rotatePerSecond fields.
    int emitterType = 0;
    double gravityX = 0, gravityY = 0, speed = 100, speedVariance = 30;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    // Seconds for one particle, counted from its own birth. A burst is thus visible for about
    // duration + lifespan + variance: for starburst 0.5 + 1.2 + 0.3 = 2 seconds.
    double lifespan = 1.2, lifespanVariance = 0.3;
    double positionVarianceX = 0, positionVarianceY = 0;
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    // The names mean start and end, not smaller and larger: swirl goes from a maxRadius of 30 to a
    // minRadius of 220 and so moves outwards.
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;
};

// One look a manifest category, in the file's own terms; a field not named keeps the
// Emitter's default.
struct Look {
    // Compared exactly, case included, with the fifth column of the manifest.
    const char* category;
    Emitter emitter;
};

// clang-format off
constexpr Look kLooks[] = {
    // Slow twinkles all over the screen, for as long as the scene lives.
    {"ambient", {.maxParticles = 70, .duration = -1,
                 .start = {1, 1, 0.9, 0.8}, .startVariance = {0.2, 0.2, 0.2, 0.2}, .finish = {1, 1, 1, 0},
                 .startSize = 18, .startSizeVariance = 10, .finishSize = 6,
                 .speed = 12, .speedVariance = 8, .lifespan = 3, .lifespanVariance = 1.5,
                 .positionVarianceX = 512, .positionVarianceY = 384,
                 .rotationStartVariance = 180, .rotationEnd = 90, .rotationEndVariance = 90}},
    {"starburst", {.maxParticles = 60, .duration = 0.5,
                   .start = {1, 0.85, 0.2, 1}, .startVariance = {0, 0.15, 0.2, 0}, .finish = {1, 0.6, 0.1, 0},
                   .startSize = 36, .startSizeVariance = 12, .finishSize = 12,
                   .gravityY = -250, .speed = 320, .speedVariance = 90, .lifespan = 1.2, .lifespanVariance = 0.3,
                   .positionVarianceX = 10, .positionVarianceY = 10,
                   .rotationStartVariance = 180, .rotationEnd = 360, .rotationEndVariance = 180}},
    {"dress", {.maxParticles = 80, .duration = 0.8,
               .start = {1, 0.6, 0.85, 1}, .startVariance = {0, 0.3, 0.15, 0}, .finish = {1, 1, 1, 0},
               .startSize = 28, .startSizeVariance = 10, .finishSize = 6,
               .gravityY = -60, .speed = 160, .speedVariance = 60, .lifespan = 1.5, .lifespanVariance = 0.4,
               .positionVarianceX = 60, .positionVarianceY = 80}},
    // Every particle leaves at once with one speed: an expanding ring.
    {"ring", {.maxParticles = 100, .angle = 0, .duration = 0.15,
              .start = {0.5, 0.85, 1, 1}, .startVariance = {0.2, 0.1, 0, 0}, .finish = {1, 1, 1, 0},
              .startSize = 24, .startSizeVariance = 6, .finishSize = 8,
              .speed = 280, .speedVariance = 10, .lifespan = 1.0, .lifespanVariance = 0.05}},
    {"hearts", {.maxParticles = 30, .angleVariance = 40, .duration = 0.6, .blendDestination = kOneMinusSrcAlpha,
                .start = {1, 0.3, 0.45, 1}, .startVariance = {0, 0.2, 0.2, 0}, .finish = {1, 0.5, 0.7, 0},
                .startSize = 40, .startSizeVariance = 14, .finishSize = 30,
                .gravityY = 60, .speed = 140, .speedVariance = 50, .lifespan = 1.8, .lifespanVariance = 0.4,
                .positionVarianceX = 40, .positionVarianceY = 20,
                .rotationStart = -20, .rotationStartVariance = 20, .rotationEnd = 20, .rotationEndVariance = 20}},
    // A radial emitter: out from a small circle to a wide one while turning.
    {"swirl", {.maxParticles = 80, .angle = 0, .duration = 0.8,
               .start = {1, 0.95, 0.5, 1}, .startVariance = {0, 0.05, 0.3, 0}, .finish = {1, 0.7, 1, 0},
               .startSize = 30, .startSizeVariance = 8, .finishSize = 10, .emitterType = 1,
               .speed = 0, .speedVariance = 0, .lifespan = 1.2, .lifespanVariance = 0.2,
               .maxRadius = 30, .maxRadiusVariance = 10, .minRadius = 220,
               .rotatePerSecond = 240, .rotatePerSecondVariance = 60}},
    {"sparkles", {.maxParticles = 90, .duration = 0.7,
                  .start = {1, 1, 0.7, 1}, .startVariance = {0, 0, 0.3, 0}, .finish = {1, 0.9, 0.4, 0},
                  .startSize = 20, .startSizeVariance = 10, .finishSize = 4,
                  .gravityY = -150, .speed = 200, .speedVariance = 120, .lifespan = 1.4, .lifespanVariance = 0.5,
                  .positionVarianceX = 30, .positionVarianceY = 30}},
    // White pieces tumbling down from above the top edge over the whole width; the completion
    // view tints each emitter with a colour of its own.
    {"confetti", {.maxParticles = 32, .angle = 270, .angleVariance = 25, .duration = 2.6,
                  .blendDestination = kOneMinusSrcAlpha,
                  .start = {1, 1, 1, 1}, .finish = {1, 1, 1, 0.9},
                  .startSize = 26, .startSizeVariance = 8, .finishSize = 22, .finishSizeVariance = 8,
                  .gravityY = -110, .speed = 70, .speedVariance = 45, .lifespan = 5.5, .lifespanVariance = 1,
                  .positionVarianceX = 540, .positionVarianceY = 20,
                  .rotationStartVariance = 180, .rotationEnd = 540, .rotationEndVariance = 360}},
    // White balloons: the completion view tints each emitter with its node colour.
    {"balloon", {.maxParticles = 14, .angleVariance = 8, .duration = 3.0,
                 .blendDestination = kOneMinusSrcAlpha,
                 .start = {1, 1, 1, 1}, .finish = {1, 1, 1, 0.85},
                 .startSize = 70, .startSizeVariance = 18, .finishSize = 70, .finishSizeVariance = 18,
                 .gravityY = 15, .speed = 110, .speedVariance = 35, .lifespan = 7, .lifespanVariance = 1,
                 .positionVarianceX = 50,
                 .rotationStartVariance = 10, .rotationEndVariance = 10}},
};
// clang-format on

constexpr bool categoriesUnique() {
    // Compares each pair once, at compile time. One side must be a string_view, since two plain
    // char pointers would compare addresses and not text.
    for (size_t i = 0; i < std::size(kLooks); ++i)
        for (size_t j = i + 1; j < std::size(kLooks); ++j)
            if (std::string_view(kLooks[i].category) == kLooks[j].category) return false;
    return true;
}
// emitterFor takes the first match, so a second look of the same name would never be used; this
// stops the build instead.
static_assert(categoriesUnique(), "two looks for one particle category");

// The pointer leads into the constant table, so it stays valid for the whole run and nobody frees
// it. An unknown category gives null, which writeParticle reports as an error.
const Emitter* emitterFor(const std::string& category) {
    for (const Look& look : kLooks)
        if (category == look.category) return &look.emitter;
    return nullptr;
}

// Six significant digits without trailing zeros: 0.85 gives "0.85" and -1 gives "-1". The buffer
// has ample room for six digits with sign and exponent.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Turns three bytes into four characters of six bits each. The bytes 1, 2, 3 make 0x010203, which
// splits into 0, 16, 8, 3 and reads "AQID".
std::string base64(const std::string& in) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for inputs of
    // fewer than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The casts matter where char is signed: a byte above 127 would otherwise be negative and
        // its sign bits would overwrite the bytes beside it.
        uint32_t v = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8) |
                     static_cast<uint8_t>(in[i + 2]);
        for (int k = 3; k >= 0; --k) out += kAlphabet[(v >> (6 * k)) & 63];
    }
    // One or two bytes are left over, and "=" pads the group to four characters. The byte 1 alone
    // gives "AQ==", the bytes 1, 2 give "AQI=". An input whose length divides by three, the empty
    // one included, skips this.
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

// Compresses the whole input in a single call. `out` is resized on failure too, so only the return
// value tells whether its content counts.
bool gzip(const std::string& in, std::string& out) {
    // The zeroed structure matters: deflateInit2 reads the allocator fields, and null there
    // selects zlib's own allocation.
    z_stream z{};
    // 15 is the largest window, and adding 16 asks zlib for a gzip header and trailer in place of
    // its own wrapper. 9 is the strongest compression level and 8 the usual memory level.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // deflateBound needs the initialised stream, because the bound depends on the settings above.
    // A buffer of that size lets one deflate call finish, so no loop is needed.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    // zlib declares its input pointer without const but only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH says that no more input follows. Any result other than Z_STREAM_END means the
    // stream is not complete, hence the test at the end.
    int rc = deflate(&z, Z_FINISH);
    // Cut the buffer to the bytes really written; the unused tail would otherwise end up in the
    // base64 text.
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

// Finds the look and the texture, encodes and packs the texture, then builds the property list in
// memory. The file is opened only in the last step, so an error before that leaves no partial file
// behind.
bool writeParticle(const Entry& e, const std::vector<Entry>& all, const std::string& dir,
                   std::string& error) {
    const Emitter* look = emitterFor(e.category);
    if (!look) {
        error = e.name + ": no particle look for the category '" + e.category + "'";
        return false;
    }
    const Emitter& m = *look;
    auto tex = e.extras.find("texture");
    const Entry* texture = nullptr;
    if (tex != e.extras.end()) {
        // The texture is looked up by its expanded file name, and an entry of another kind does
        // not count. The loop does not stop at a match, which makes no difference for entries from
        // readManifest, as their names are unique.
        for (const Entry& x : all) {
            if (x.name == tex->second && x.kind == "picture") texture = &x;
        }
    }
    if (!texture) {
        error = e.name + ": texture= must name a picture of the manifest";
        return false;
    }
    // The picture is drawn and encoded afresh, not read back from disk, so particles do not depend
    // on the pictures being written first. Despite the name, `png` holds JPEG bytes when the
    // texture's name ends in ".jpg".
    std::string png, packed;
    if (!encodePicture(*texture, all, png, error)) return false;
    if (!gzip(png, packed)) {
        error = e.name + ": the texture could not be compressed";
        return false;
    }

    // The keys are those of the file format and must be spelled exactly so, with the lower-case
    // axis letters of "gravityx" and "sourcePositiony" too. The values are already text, so that
    // all numbers go through num().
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
    // Kept apart from the reals because the property list marks the type of each value, and these
    // are written with the integer tag.
    std::map<std::string, int> integers = {
        {"maxParticles", m.maxParticles},
        {"emitterType", m.emitterType},
        {"blendFuncSource", m.blendSource},
        {"blendFuncDestination", m.blendDestination},
    };
    // configName is the category, not the file name, so several entries with the same look share
    // it.
    std::map<std::string, std::string> strings = {
        {"configName", e.category},
        {"textureFileName", texture->name},
        {"textureImageData", base64(packed)},
    };

    // Keys in one sorted run, as property-list writers order them.
    std::map<std::string, std::string> body;
    // The three groups have no key in common, so none overwrites another. The map then sorts them
    // together: the integer blendFuncDestination lands between the reals angleVariance and
    // duration.
    for (const auto& [k, v] : reals) body[k] = "    <real>" + v + "</real>\n";
    for (const auto& [k, v] : integers)
        body[k] = "    <integer>" + std::to_string(v) + "</integer>\n";
    for (const auto& [k, v] : strings) body[k] = "    <string>" + v + "</string>\n";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    // A property-list dictionary is a run of keys, each followed directly by its value. `v`
    // already carries its tag, indentation and line end.
    for (const auto& [k, v] : body) xml += "    <key>" + k + "</key>\n" + v;
    xml += "</dict>\n</plist>\n";
    return writeFile(dir + "/" + e.name, xml, error);
}

}  // namespace assetgen
