// The asset generator's shared pieces: the manifest's entries and the writers that turn one
// entry into a file of the pack (picture, particle definition, sound, font).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

// One file of the pack, after the manifest's patterns have been expanded.
struct Entry {
    std::string name;
    std::string kind;  // picture, particle, sound, music, font
    int width = 0;     // pictures only
    int height = 0;
    std::string category;  // drawing style, burst, or synthesized sound
    std::map<std::string, std::string> extras;
    std::string pattern;           // the printf pattern the name came from, or the name itself
    std::vector<int> fields;       // the numbers filled into the pattern
    std::vector<std::string> art;  // what the picture shows: one layer a line, bottom first
    std::vector<int> artLines;     // the manifest line of each art line, for messages
    int line = 0;                  // line in the manifest, for messages
};

// Reads the manifest and expands every pattern over its ranges. On a malformed line, an
// unknown kind, a bad range or a duplicate name it returns false with a message naming the
// line.
bool readManifest(const std::string& path, std::vector<Entry>& out, std::string& error);

// The expanded list, one line a file, tab-separated: name, kind, width, height, category.
std::string expandedManifest(const std::vector<Entry>& entries);

// A stable 32-bit hash (FNV-1a): every random choice of the generator is seeded from names,
// so the pack is the same on every build.
uint32_t hashName(const std::string& s);

// Small deterministic random source.
class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [0, 1).
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }

private:
    uint32_t state_;
};

// Each writer puts one file into `dir` and returns false with a message on failure.
// `all` is the whole pack, for pictures built from others (puzzle pieces cut from their full
// picture, particle definitions that embed their texture).
bool writePicture(const Entry& e, const std::vector<Entry>& all, const std::string& dir,
                  std::string& error);
bool writeParticle(const Entry& e, const std::vector<Entry>& all, const std::string& dir,
                   std::string& error);
bool writeSound(const Entry& e, const std::string& dir, std::string& error);
// The table of every sound written in this run: length, loudness and peak (Markdown).
std::string soundTable();

// Draws a picture entry into straight-alpha RGBA bytes (width * height * 4).
bool renderPicture(const Entry& e, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
                   std::string& error);
// The picture's file bytes: PNG with alpha, or JPEG for ".jpg" names.
bool encodePicture(const Entry& e, const std::vector<Entry>& all, std::string& bytes,
                   std::string& error);

// The pack's denser set of pictures: every picture again at twice its pixels (one the scene
// shows scaled up by K, `shown=K` in its extras, at 2K), with the same design size, drawn
// into the folder `kDenseFolder` beside the others. These are the entries to draw it from:
// each picture's pixel size and its design-point extras multiplied, its density noted.
inline constexpr double kDenseDensity = 2;
inline constexpr const char* kDenseFolder = "2x";
inline constexpr const char* kDensityExtra = "density";
std::vector<Entry> denseEntries(const std::vector<Entry>& entries);
// Pixels a design point of this entry is drawn with (1 for the pack's first set).
double densityOf(const Entry& e);

// Draws each picture's short name over its art: the debugging variant of the pack.
void setLabels(bool on);

// Fixes the picture encoder's settings; call once before any thread writes pictures.
void preparePictureWriter();

// A sound's loudness: the gated RMS (10 ms blocks within 20 dB of the loudest) and the peak,
// in dB of full scale, and its length.
struct Level {
    double rmsDb = -240, peakDb = -240, seconds = 0;
};
Level measureLevel(const std::vector<float>& pcm, int rate);

// The pitch of a voice every 5 ms, in Hz (110 to 450), 0 where the sound is not voiced.
std::vector<double> trackPitch(const std::vector<float>& pcm, int rate);

bool writeFile(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace assetgen
