// The generated asset pack against its manifest: every file present with the right size and
// format, particle definitions complete, sounds real MP3 of sensible length, and every file
// name the game's sources ask for listed in the manifest.
//
// Sections: the pack as the manifest lists it · pictures · particles · sounds and the font · names
// the sources ask for · the manifest
#define STB_IMAGE_IMPLEMENTATION
#include <gtest/gtest.h>
#include <mpg123.h>
#include <stb/stb_image.h>
#include <unistd.h>
#include <zlib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/generator.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] the pack as the manifest lists it

const std::string kPack = DUSKFELL_ASSET_DIR;

// One row of manifest.tsv. Width and height stay 0 for sounds, particles and other kinds, since
// packManifest fills them in for pictures alone.
struct PackFile {
    std::string name, kind, category;
    int width = 0, height = 0;
};

// A file that cannot be opened gives an empty string, not an error, so callers see a missing file
// as one without content. Binary mode keeps the bytes as they are on disk, which the size and
// signature checks rely on.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the tab-separated rows as name, kind, width, height, category. A row with another number
// of columns is reported as a test failure and skipped, so the remaining rows are still loaded and
// checked.
std::vector<PackFile> packManifest() {
    std::vector<PackFile> files;
    std::istringstream in(readAll(kPack + "/manifest.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::string col;
        std::istringstream cells(line);
        while (std::getline(cells, col, '\t')) cols.push_back(col);
        // getline yields no cell after a final tab, so a row whose last column is empty splits
        // into four cells and is refused here as well.
        if (cols.size() != 5) {
            ADD_FAILURE() << "malformed manifest.tsv line: " << line;
            continue;
        }
        PackFile f{cols[0], cols[1], cols[4]};
        if (f.kind == "picture") {
            // std::stoi throws when a cell does not start with a number, so the two size cells are
            // converted only where a size is required.
            f.width = std::stoi(cols[2]);
            f.height = std::stoi(cols[3]);
        }
        files.push_back(f);
    }
    return files;
}

// The manifest is read once, on the first call, and all tests share that list. A malformed row is
// therefore reported in whichever test calls this first, not in each of them.
const std::vector<PackFile>& pack() {
    static const std::vector<PackFile> files = packManifest();
    return files;
}

// Joins names for a failure message, one to a line, and stops after 25 so that a broken pack stays
// readable: 30 faults print 25 lines and "... and 5 more".
std::string listed(const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size() && i < 25; ++i) s += "\n  " + v[i];
    if (v.size() > 25) s += "\n  ... and " + std::to_string(v.size() - 25) + " more";
    return s;
}

// The extension comes back with its dot, so "A.PNG" gives ".png" and a name without one gives an
// empty string. The cast to unsigned char is needed because std::tolower is undefined for negative
// values.
std::string lowerExt(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// [SECTION] pictures

TEST(AssetPack, EveryPictureExistsWithItsManifestSizeAndFormat) {
    // Without this floor an empty or missing manifest would leave the loop below nothing to check,
    // and the test would pass.
    ASSERT_GT(pack().size(), 1000u) << "the pack's manifest.tsv is missing or nearly empty";
    std::vector<std::string> faults;
    for (const PackFile& f : pack()) {
        std::string path = kPack + "/" + f.name;
        if (!fs::is_regular_file(path)) {
            faults.push_back(f.name + ": missing");
            continue;
        }
        // For sounds, particles and the like, being there is enough in this test; their contents
        // are looked at further down.
        if (f.kind != "picture") continue;
        int w = 0, h = 0, comp = 0;
        std::string bytes = readAll(path);
        // This parses the header without decoding the pixels, which keeps a pass over more than a
        // thousand files quick. The channel count it puts in comp is that of the file itself.
        if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                   static_cast<int>(bytes.size()), &w, &h, &comp)) {
            faults.push_back(f.name + ": not a readable picture");
            continue;
        }
        if (w != f.width || h != f.height) {
            faults.push_back(f.name + ": " + std::to_string(w) + "x" + std::to_string(h) +
                             ", manifest says " + std::to_string(f.width) + "x" +
                             std::to_string(f.height));
        }
        // The name's extension is the format; PNG pictures carry alpha.
        bool png = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
        // A JPEG starts with the bytes FF D8. They are compared as unsigned because a plain char
        // may be signed, and 0xFF would then read as -1.
        bool jpg = bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                   static_cast<unsigned char>(bytes[1]) == 0xD8;
        std::string ext = lowerExt(f.name);
        // A .png needs both the PNG signature and four channels, while a .jpg needs just its
        // signature. A picture with some other extension is not judged here.
        if ((ext == ".png" && (!png || comp != 4)) || (ext == ".jpg" && !jpg)) {
            faults.push_back(f.name + ": wrong format for its name");
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// A picture shows something: it has pixels that are not transparent, and not all of them
// are one colour (a flat box is a placeholder, not art).
TEST(AssetPack, NoPictureIsBlankOrOneFlatColour) {
    std::vector<std::string> faults;
    for (const PackFile& f : pack()) {
        if (f.kind != "picture") continue;
        int w = 0, h = 0, n = 0;
        // Asking for four channels gives each pixel an alpha byte whatever the file holds; a JPEG
        // comes out fully opaque. That is why the loop can step by 4 and read p[3].
        unsigned char* px = stbi_load((kPack + "/" + f.name).c_str(), &w, &h, &n, 4);
        if (!px) {
            faults.push_back(f.name + ": not readable");
            continue;
        }
        size_t visible = 0;
        bool varied = false;
        const unsigned char* first = nullptr;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            const unsigned char* p = px + i * 4;
            // Pixels with an alpha under 16 of 255 count as transparent, so a picture of nothing
            // but a faint haze is still reported as blank.
            if (p[3] < 16) continue;
            ++visible;
            if (!first) first = p;
            // Each visible pixel is compared with the first visible one, not with its neighbour,
            // so a slow gradient counts as varied once it has drifted far enough. A channel going
            // from 200 to 206 is still flat; 207 is not. The !varied condition keeps a difference
            // once found from being overwritten by a later equal channel.
            for (int k = 0; k < 4 && !varied; ++k) varied = std::abs(p[k] - first[k]) > 6;
        }
        stbi_image_free(px);
        if (visible == 0)
            faults.push_back(f.name + ": blank");
        else if (!varied)
            faults.push_back(f.name + ": one flat colour");
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " pictures:" << listed(faults);
}

TEST(AssetPack, BackgroundsAndCoversFillTheDesignScreen) {
    // Counts the pictures compared, so that a renamed category makes the last check fail instead
    // of leaving the loop with nothing to do.
    int checked = 0;
    for (const PackFile& f : pack()) {
        if (f.category == "background" || f.category == "background-anim" ||
            f.category == "cover") {
            EXPECT_EQ(f.width, 1024) << f.name;
            EXPECT_EQ(f.height, 768) << f.name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 15);
}

// [SECTION] particles

// Inflates gzip data; false when it is not gzip.
bool gunzip(const std::string& in, std::string& out) {
    z_stream z{};
    // 15 is the largest window size, and adding 16 makes zlib expect a gzip header and trailer, so
    // plain zlib data is refused.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    // zlib declares its input pointer as non-const, hence the const_cast; inflate reads the input
    // and does not write to it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[16384];
    int rc = Z_OK;
    // Each round offers a fresh 16384-byte buffer, so 20000 bytes of output arrive as 16384 and
    // then 3616. Cut-off input ends the loop too: once inflate can make no progress it returns an
    // error code instead of Z_OK.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // The output is appended before rc is tested, because the call that reports the end of the
        // stream usually delivers the last bytes too. Text already in out is kept, so the caller
        // passes an empty string.
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    // Reaching the end of the stream is the sole success. After a failure, out may hold the part
    // that was inflated before the error.
    return rc == Z_STREAM_END;
}

// Collects six bits per character and emits a byte whenever eight are ready. "TWFu" gives 24 bits
// and the three bytes "Man"; "TWE=" gives 18 bits, so "Ma" comes out and the two bits left over
// are dropped.
std::string unbase64(const std::string& in) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        // Line breaks, indentation and the '=' padding have no value and are stepped over, so text
        // wrapped inside an XML element decodes without being cleaned first.
        if (v < 0) continue;
        // Bits already emitted stay in acc and drift off its top. That does no harm: the count in
        // bits tells which low bits are still waiting, and the mask cuts away the rest.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

TEST(AssetPack, ParticleDefinitionsAreCompletePropertyLists) {
    const std::vector<std::string> numeric = {"maxParticles",
                                              "angle",
                                              "angleVariance",
                                              "duration",
                                              "blendFuncSource",
                                              "blendFuncDestination",
                                              "startColorRed",
                                              "startColorGreen",
                                              "startColorBlue",
                                              "startColorAlpha",
                                              "startColorVarianceRed",
                                              "startColorVarianceGreen",
                                              "startColorVarianceBlue",
                                              "startColorVarianceAlpha",
                                              "finishColorRed",
                                              "finishColorGreen",
                                              "finishColorBlue",
                                              "finishColorAlpha",
                                              "startParticleSize",
                                              "startParticleSizeVariance",
                                              "finishParticleSize",
                                              "emitterType",
                                              "gravityx",
                                              "gravityy",
                                              "speed",
                                              "speedVariance",
                                              "radialAcceleration",
                                              "tangentialAcceleration",
                                              "particleLifespan",
                                              "particleLifespanVariance",
                                              "sourcePositionVariancex",
                                              "sourcePositionVariancey",
                                              "rotationStart",
                                              "rotationEnd",
                                              "maxRadius",
                                              "minRadius",
                                              "rotatePerSecond"};
    // Gathered up front so that each definition can look up its texture by name, wherever the
    // texture's row stands in the manifest.
    std::set<std::string> names;
    for (const PackFile& f : pack()) names.insert(f.name);
    int checked = 0;
    for (const PackFile& f : pack()) {
        if (f.kind != "particle") continue;
        ++checked;
        SCOPED_TRACE(f.name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kPack + "/" + f.name).c_str()));
        pugi::xml_node dict = doc.child("plist").child("dict");
        ASSERT_TRUE(dict);
        std::map<std::string, pugi::xml_node> values;
        // A property list dict is a flat run of siblings, a key element followed by its value
        // element, so the value belonging to a key is simply the next node. pugixml drops
        // whitespace-only text by default, so no indentation node comes between them.
        for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
            values[k.text().as_string()] = k.next_sibling();
        }
        for (const std::string& key : numeric) {
            // The assertion has to come before values[key], because operator[] on a map would
            // insert an empty node for a missing key and the later checks would report a puzzling
            // type instead.
            ASSERT_TRUE(values.count(key)) << "no " << key;
            // The element's own name is the value's type in a property list, as in a real or
            // integer element, so a number stored as a string element is refused.
            std::string type = values[key].name();
            EXPECT_TRUE(type == "real" || type == "integer") << key << " is " << type;
            EXPECT_TRUE(std::isfinite(values[key].text().as_double())) << key;
        }
        int type = values["emitterType"].text().as_int();
        EXPECT_TRUE(type == 0 || type == 1);
        EXPECT_GT(values["maxParticles"].text().as_int(), 0);

        std::string texture = values["textureFileName"].text().as_string();
        EXPECT_TRUE(names.count(texture)) << "texture " << texture << " is not in the pack";
        std::string embedded;
        // The embedded texture is gzip data written as base64, so it is undone in the reverse
        // order. A missing key reads as empty text, for which gunzip returns false, and the test
        // stops here.
        ASSERT_TRUE(gunzip(unbase64(values["textureImageData"].text().as_string()), embedded));
        int w = 0, h = 0, comp = 0;
        EXPECT_TRUE(stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(embedded.data()),
                                          static_cast<int>(embedded.size()), &w, &h, &comp))
            << "the embedded texture is not a picture";

        // Celebrations, balloons and the completion view's confetti end by themselves; only the
        // background sparkle is endless.
        double duration = values["duration"].text().as_double();
        if (f.name == "Zintha_bg_Duskfell.plist") {
            EXPECT_EQ(duration, -1);
        } else if (f.name.rfind("ballon_", 0) == 0 ||
                   f.name == "Completion_Confetti_Duskfell.plist") {
            EXPECT_GE(duration, 1.0);
            EXPECT_LE(duration, 6.0);
        } else {
            // Short bursts: emission lasts at most 1.5 s and a particle lives at most 2.5 s, so
            // before any variance the screen is clear again within 4 s.
            EXPECT_GT(duration, 0.0);
            EXPECT_LE(duration, 1.5);
            EXPECT_LE(values["particleLifespan"].text().as_double(), 2.5);
        }
    }
    // The count is exact, so adding or removing a particle definition means changing this number
    // as well.
    EXPECT_EQ(checked, 12);
}

// [SECTION] sounds and the font

struct Mp3 {
    int frames = 0;
    // Summed from the samples of each frame, not estimated from the file size, so it also holds
    // when the bitrate changes from frame to frame.
    double seconds = 0;
    bool clean = false;  // frames run to the end of the file
};

// Walks MPEG audio frames (after an optional ID3v2 tag), as a player finds them.
Mp3 walkMp3(const std::string& b) {
    // Kilobits per second for Layer III, indexed by the top four bits of the header's third byte.
    // The zeros at both ends mark index values that name no fixed bitrate, and the walk stops at
    // them.
    static const int kBitrates[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},  // MPEG-1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};     // MPEG-2/2.5
    // The rows follow the two version bits of the header: 0 is MPEG-2.5, 1 is reserved and holds
    // zeros, 2 is MPEG-2 and 3 is MPEG-1.
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    Mp3 m;
    size_t pos = 0;
    // The tag has a 10-byte header whose last four bytes hold the size with seven bits each. Size
    // bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame is looked for at 267.
    if (b.size() > 10 && b.compare(0, 3, "ID3") == 0) {
        pos = 10 + ((static_cast<size_t>(b[6] & 0x7f) << 21) | ((b[7] & 0x7f) << 14) |
                    ((b[8] & 0x7f) << 7) | (b[9] & 0x7f));
    }
    while (pos + 4 <= b.size()) {
        auto u = [&](size_t i) { return static_cast<unsigned char>(b[pos + i]); };
        // A frame starts with eleven set bits. Anything else ends the walk with pos still on the
        // unknown bytes, which is how the check after the loop notices junk between or behind
        // frames.
        if (u(0) != 0xFF || (u(1) & 0xE0) != 0xE0) break;
        int version = (u(1) >> 3) & 3, layer = (u(1) >> 1) & 3;
        int bitrate = kBitrates[version == 3 ? 0 : 1][u(2) >> 4];
        int rate = kRates[version][(u(2) >> 2) & 3];
        if (layer != 1 || bitrate == 0 || rate == 0) break;  // Layer III only
        int samples = version == 3 ? 1152 : 576;
        // The frame's bytes, header included, plus one if the padding bit is set. MPEG-1 at 128
        // kbit/s and 44100 Hz gives 144 * 128 * 1000 / 44100 = 417, or 418 with padding. The
        // multiplications come before the division because integer division drops the fraction.
        size_t length =
            static_cast<size_t>(samples / 8 * bitrate * 1000 / rate + ((u(2) >> 1) & 1));
        pos += length;
        ++m.frames;
        m.seconds += static_cast<double>(samples) / rate;
    }
    // The last frame must end exactly at the end of the file or at a 128-byte ID3v1 tag. A cut-off
    // last frame pushes pos past the end, so neither holds, and the size test in front keeps
    // compare from throwing for such a pos.
    m.clean = pos == b.size() || (pos + 128 == b.size() && b.compare(pos, 3, "TAG") == 0);
    return m;
}

TEST(AssetPack, SoundsAreMp3OfPlayableLength) {
    int checked = 0;
    for (const PackFile& f : pack()) {
        if (f.kind != "sound" && f.kind != "music") continue;
        ++checked;
        // A file that cannot be read arrives here as an empty string, which counts as clean with
        // no frames; the lower bounds on the length are what reject it.
        Mp3 m = walkMp3(readAll(kPack + "/" + f.name));
        EXPECT_TRUE(m.clean) << f.name << ": not a clean run of MP3 frames";
        if (f.kind == "music") {
            EXPECT_GE(m.seconds, 60.0) << f.name;  // a loop long enough not to nag
            EXPECT_LE(m.seconds, 70.0) << f.name;
        } else {
            EXPECT_GE(m.seconds, 0.05) << f.name;
            EXPECT_LE(m.seconds, 4.0) << f.name;
        }
    }
    EXPECT_GT(checked, 30);
}

// Decodes an MP3 of the pack to mono floats.
std::vector<float> decodeMp3(const std::string& path, long& rate) {
    std::vector<float> pcm;
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return pcm;
    // All output formats are cleared first and only mono 32-bit float is allowed back, at three
    // rates. mpg123 then has to mix stereo down itself, and the byte buffer can be read as floats
    // below.
    mpg123_format_none(h);
    for (long r : {44100L, 22050L, 48000L}) mpg123_format(h, r, MPG123_MONO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        int channels = 0, encoding = 0;
        mpg123_getformat(h, &rate, &channels, &encoding);
        std::vector<unsigned char> buf(16384);
        size_t got = 0;
        int r = MPG123_OK;
        // The final read may return MPG123_DONE together with the last decoded bytes, so got > 0
        // lets the loop run once more to keep them. The check at the bottom then leaves it.
        while ((r = mpg123_read(h, buf.data(), buf.size(), &got)) == MPG123_OK ||
               r == MPG123_NEW_FORMAT || got > 0) {
            const auto* f = reinterpret_cast<const float*>(buf.data());
            pcm.insert(pcm.end(), f, f + got / sizeof(float));
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
        }
        mpg123_close(h);
    }
    // The handle is freed whether or not the file opened. An open that failed leaves pcm empty,
    // which the callers assert against.
    mpg123_delete(h);
    return pcm;
}

// The mix as a child hears it: every sound decoded, at the volume the game plays it (effects
// at 1.0, the music at the game's music volume of 0.3).
TEST(AssetPack, TheMixPutsPraiseFirstTapsUnderAndTheMusicBelowWithoutClipping) {
    const std::set<std::string> loudest = {"cool_Duskfell.mp3",   "Fantastic!_Duskfell.mp3",
                                           "good_Duskfell.mp3",   "nice_Duskfell.mp3",
                                           "nice1_Duskfell.mp3",  "ohwow_Duskfell.mp3",
                                           "owsome_Duskfell.mp3", "Perfect_Duskfell.mp3",
                                           "pretty_Duskfell.mp3", "cheering_Duskfell.mp3"};
    const std::set<std::string> taps = {"tap_sound_Duskfell.mp3", "click_Duskfell.mp3"};
    // 20 * log10(0.3) is about -10.5 dB. Playing at 0.3 of full volume is the same as adding this
    // to a level in decibels, for the average and the peak alike.
    const double musicVolumeDb = 20 * std::log10(0.3);
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    std::map<std::string, assetgen::Level> heard;
    std::string music;
    for (const PackFile& f : pack()) {
        if (f.kind != "sound" && f.kind != "music") continue;
        long rate = 0;
        std::vector<float> pcm = decodeMp3(kPack + "/" + f.name, rate);
        ASSERT_FALSE(pcm.empty()) << f.name << " does not decode";
        assetgen::Level l = assetgen::measureLevel(pcm, static_cast<int>(rate));
        if (f.kind == "music") {
            music = f.name;
            l.rmsDb += musicVolumeDb;
            l.peakDb += musicVolumeDb;
        }
        heard[f.name] = l;
    }
    mpg123_exit();
    ASSERT_FALSE(music.empty());
    double praise = 0;
    // The mean of the loudest group's levels, taken in decibels, is the reference for the
    // comparisons below. heard.at throws if one of the named files is not in the pack, so a
    // renamed sound fails the test instead of skewing the mean.
    for (const std::string& name : loudest) praise += heard.at(name).rmsDb / loudest.size();
    std::vector<double> peaks;
    for (const auto& [name, l] : heard) {
        if (name == music) continue;
        peaks.push_back(l.peakDb);
        if (loudest.count(name)) {
            EXPECT_NEAR(l.rmsDb, praise, 1.0) << name << ": the praise and the cheer sound alike";
        } else if (taps.count(name)) {
            // A tap may lie between 4.5 and 7.5 dB under the praise.
            EXPECT_NEAR(praise - l.rmsDb, 6, 1.5)
                << name << ": taps sit about 6 dB under the praise";
        } else {
            EXPECT_LE(l.rmsDb, praise - 2) << name << ": only the praise and the cheer are loudest";
            EXPECT_GE(l.rmsDb, praise - 8) << name << ": too quiet to hear over the music";
        }
    }
    // Positive when the music is the quieter one. Its level already includes the game's volume, so
    // this is the distance as heard, not as stored in the files.
    const double under = praise - heard.at(music).rmsDb;
    EXPECT_GE(under, 10) << "the music is heard " << under << " dB under the praise";
    EXPECT_LE(under, 12) << "the music is heard " << under << " dB under the praise";
    // The two effects with the highest peaks, starting together over the music at its peak,
    // stay within full scale.
    std::sort(peaks.rbegin(), peaks.rend());
    ASSERT_GE(peaks.size(), 2u);
    // Levels in decibels cannot be added to get a mix, so they are turned back into amplitudes
    // first: 0 dB is 1.0 and -6 dB about 0.5.
    auto gain = [](double dbfs) { return std::pow(10.0, dbfs / 20); };
    // The worst case, with all three peaks falling on the same sample. Peaks at -8, -9 and -13 dB
    // would give 0.398 + 0.355 + 0.224 = 0.977, which still fits under full scale.
    EXPECT_LT(gain(peaks[0]) + gain(peaks[1]) + gain(heard.at(music).peakDb), 1.0);
}

// Each praise is a word said with an excited rise (its tune ends higher than it starts) and
// stops as the word does, so it follows the finished step at once and nothing trails after.
TEST(AssetPack, EveryPraiseRisesAndEndsWithTheWord) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    int praises = 0;
    for (const PackFile& f : pack()) {
        if (f.category != "praise") continue;
        ++praises;
        long rate = 0;
        std::vector<float> pcm = decodeMp3(kPack + "/" + f.name, rate);
        // This also guards the silence loop. A file that did not decode leaves pcm empty and rate
        // 0, so the block size would be 0 and the loop could never move; 0 > 0 fails here first.
        ASSERT_GT(pcm.size(), static_cast<size_t>(rate / 4)) << f.name;
        float peak = 0;
        for (float v : pcm) peak = std::max(peak, std::fabs(v));
        // Trailing silence: the 10 ms blocks at the end that are 40 dB under the peak.
        const auto block = static_cast<size_t>(rate / 100);
        size_t end = pcm.size(), quiet = 0;
        // Steps back from the end in whole blocks, 441 samples each at 44100 Hz, and stops at the
        // first one that is loud enough. A remainder at the start shorter than a block is not
        // looked at.
        while (end >= block) {
            double sum = 0;
            for (size_t i = end - block; i < end; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
            // One hundredth of the peak is 40 dB below it: with a peak of 0.8, a block whose RMS
            // is under 0.008 counts as silence.
            if (std::sqrt(sum / static_cast<double>(block)) >= peak * 0.01) break;
            end -= block;
            quiet += 10;
        }
        EXPECT_LE(quiet, 100u) << f.name << ": " << quiet << " ms of silence after the word";
        std::vector<double> voiced;
        for (double hz : assetgen::trackPitch(pcm, static_cast<int>(rate))) {
            // On this scale equal steps are equal musical intervals, so the difference of two
            // values is in semitones: 220 Hz to 440 Hz is 12. Values of 0 or less are skipped,
            // since the logarithm needs a positive pitch.
            if (hz > 0) voiced.push_back(12 * std::log2(hz));
        }
        // With at least 20 voiced values, each third holds six or more, so the medians below never
        // see an empty list.
        ASSERT_GE(voiced.size(), 20u) << f.name << ": hardly any voice";
        // Takes its list by value because nth_element reorders it. For an even count it returns
        // the upper of the two middle values: 1, 2, 3, 4 gives 3.
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        // The middle of the word is left out. Of 40 voiced values, the first 13 are set against
        // the last 13, and using medians keeps a few badly tracked pitches from deciding the
        // result.
        const auto third = static_cast<long>(voiced.size() / 3);
        double rise = median({voiced.end() - third, voiced.end()}) -
                      median({voiced.begin(), voiced.begin() + third});
        // Two semitones are a factor of about 1.12, for example from 200 Hz up to roughly 224 Hz.
        EXPECT_GE(rise, 2.0) << f.name << ": its tune rises " << rise << " semitones";
    }
    mpg123_exit();
    EXPECT_EQ(praises, 9);
}

TEST(AssetPack, TheDocsSoundTableIsThePacks) {
    EXPECT_EQ(readAll(std::string(DUSKFELL_SOURCE_DIR) + "/docs/sounds.md"),
              readAll(kPack + "/SOUNDS.md"))
        << "docs/sounds.md is older than the pack's sounds: copy the pack's SOUNDS.md over it";
}

TEST(AssetPack, FontIsTrueType) {
    std::string font = readAll(kPack + "/Marker Felt.ttf");
    ASSERT_GT(font.size(), 1000u);
    // The length is given because the signature contains zero bytes; built from the bare literal,
    // the string would end before its first byte.
    EXPECT_EQ(font.compare(0, 4, std::string("\0\1\0\0", 4)), 0);
}

// [SECTION] names the sources ask for

// File-name literals of C++ source: comments stripped, printf fields turned into patterns.
std::vector<std::string> fileNameLiterals(const std::string& src) {
    std::vector<std::string> out;
    std::string lit;
    // Comments and character literals need states of their own: a quote inside either would
    // otherwise open a string and shift everything read after it.
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (size_t i = 0; i < src.size(); ++i) {
        char c = src[i], n = i + 1 < src.size() ? src[i + 1] : '\0';
        switch (state) {
            case Code:
                if (c == '/' && n == '/')
                    state = Line;
                else if (c == '/' && n == '*')
                    state = Block, ++i;
                else if (c == '"')
                    state = Str, lit.clear();
                else if (c == '\'')
                    state = Chr;
                break;
            case Line:
                if (c == '\n') state = Code;
                break;
            case Block:
                if (c == '*' && n == '/') state = Code, ++i;
                break;
            case Chr:
                // The character after a backslash is skipped, so the quote in '\'' does not end
                // the literal early.
                if (c == '\\')
                    ++i;
                else if (c == '\'')
                    state = Code;
                break;
            case Str:
                // Keeps the escaped character and drops the backslash, so an escaped quote becomes
                // part of the text instead of closing it.
                if (c == '\\' && n) {
                    lit += n;
                    ++i;
                } else if (c == '"') {
                    state = Code;
                    // The literal is judged when its closing quote is reached, by its ending alone
                    // and in any letter case. Other strings, such as labels, are dropped here.
                    std::string ext = lowerExt(lit);
                    if (ext == ".png" || ext == ".jpg" || ext == ".plist" || ext == ".mp3" ||
                        ext == ".ttf") {
                        out.push_back(lit);
                    }
                } else {
                    lit += c;
                }
                break;
        }
    }
    return out;
}

// A literal with printf fields as a pattern: %d (with widths) is digits, %s any prefix.
std::regex literalPattern(const std::string& lit) {
    // Anchored at both ends, so a name has to match as a whole. "Level_%02d.png" becomes
    // ^Level_[0-9]+\.png$.
    std::string rx = "^";
    for (size_t i = 0; i < lit.size(); ++i) {
        if (lit[i] == '%' && i + 1 < lit.size()) {
            // j runs over the width digits to the conversion letter. Setting i to j afterwards
            // lets the loop's own ++i step past the whole field, so neither the width nor the
            // letter ends up in the pattern as text.
            size_t j = i + 1;
            while (j < lit.size() && (std::isdigit(static_cast<unsigned char>(lit[j])))) ++j;
            if (j < lit.size() && (lit[j] == 'd' || lit[j] == 'i' || lit[j] == 'u')) {
                rx += "[0-9]+";
                i = j;
                continue;
            }
            if (j < lit.size() && lit[j] == 's') {
                rx += ".+";
                i = j;
                continue;
            }
        }
        // Characters with a meaning in a regular expression are escaped, above all the dot before
        // the extension, which would otherwise match any character. A '%' that starts no known
        // field also lands here and is matched as itself.
        if (std::string("\\^$.|?*+()[]{}").find(lit[i]) != std::string::npos) rx += '\\';
        rx += lit[i];
    }
    return std::regex(rx + "$");
}

// Returns the literals without a match, in the order given. A plain name must be in the set
// exactly. One with printf fields is satisfied by a single matching name, so a series with gaps in
// its numbers still passes.
std::vector<std::string> missingFromPack(const std::vector<std::string>& literals,
                                         const std::set<std::string>& names) {
    std::vector<std::string> missing;
    for (const std::string& lit : literals) {
        if (lit.find('%') == std::string::npos) {
            if (!names.count(lit)) missing.push_back(lit);
            continue;
        }
        std::regex rx = literalPattern(lit);
        bool any = false;
        for (const std::string& n : names) {
            if (std::regex_match(n, rx)) {
                any = true;
                break;
            }
        }
        if (!any) missing.push_back(lit);
    }
    return missing;
}

TEST(AssetPack, SourceScanFindsNamesAndPatterns) {
    // Covers the scanner's traps: names in a line comment and a block comment, a quote as a
    // character literal, and a string that is no file name. None of these may show up in the list
    // below.
    const std::string fixture = R"(
        // "Commented_Out.png" is prose, not a load.
        load("tap_sound_Duskfell.mp3"); load('"'); /* "Gone.png" */
        format("Girl_DressUp_Use_Item_%d_%d_Duskfell.png", m, j);
        format("%s_Button_%d_Duskfell.png", prefix, k);
        load("Not_In_Pack_Duskfell.png"); format("Level_%02d_Missing.png", 3);
        label("no file here");
    )";
    std::vector<std::string> lits = fileNameLiterals(fixture);
    EXPECT_EQ(lits, (std::vector<std::string>{
                        "tap_sound_Duskfell.mp3", "Girl_DressUp_Use_Item_%d_%d_Duskfell.png",
                        "%s_Button_%d_Duskfell.png", "Not_In_Pack_Duskfell.png",
                        "Level_%02d_Missing.png"}));
    std::set<std::string> names = {"tap_sound_Duskfell.mp3",
                                   "Girl_DressUp_Use_Item_3_7_Duskfell.png",
                                   "Boy_DressUp_Button_2_Duskfell.png"};
    // "%s_Button_%d" is found because %s may stand for the whole of "Boy_DressUp". The two names
    // left are a plain one and a pattern that nothing in the set matches.
    EXPECT_EQ(missingFromPack(lits, names),
              (std::vector<std::string>{"Not_In_Pack_Duskfell.png", "Level_%02d_Missing.png"}));
}

TEST(AssetPack, EveryFileNameTheGameAsksForIsInTheManifest) {
    std::set<std::string> names;
    for (const PackFile& f : pack()) names.insert(f.name);
    std::vector<std::string> missing;
    for (const char* folder : {"app", "scenes"}) {
        fs::path root = fs::path(DUSKFELL_SOURCE_DIR) / folder;
        if (!fs::is_directory(root)) continue;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            std::string ext = item.path().extension().string();
            // Other files in these folders are ignored, and the extension is compared as written,
            // without folding its case.
            if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            for (const std::string& m :
                 missingFromPack(fileNameLiterals(readAll(item.path().string())), names)) {
                // The source file's name goes in front so that the failure message tells where the
                // name is asked for.
                missing.push_back(item.path().filename().string() + ": \"" + m + "\"");
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "names the manifest lacks:" << listed(missing);
}

// [SECTION] the manifest

// The manifest reader: expansion order and the mistakes it must refuse.
struct ManifestCase {
    // Written to a file exactly as it stands, so each case needs its own line ends.
    const char* text;
    bool ok;
    const char* firstName;  // or the start of the error, after the location
};

TEST(AssetManifest, ExpandsPatternsAndRefusesMistakes) {
    // The duplicate check has to work on expanded names: "A_2.png" collides with a pattern over
    // 1-3 although the two texts differ.
    const ManifestCase cases[] = {
        {"A_%d_%d.png | picture | 2 | 3 | tool | ranges=1-2,5-6\n", true, "A_1_5.png"},
        {"# comment only\nsnd.mp3 | sound | - | - | tap | dur=0.1\n", true, "snd.mp3"},
        {"A_%d.png | picture | 2 | 3 | tool |\n", false, "the name has 1 %d fields but 0 ranges"},
        {"A_%d.png | picture | 2 | 3 | tool | ranges=3-1\n", false, "bad range '3-1'"},
        {"A.png | picture | 2 | 3 | tool\nA.png | picture | 2 | 3 | tool\n", false,
         "'A.png' is listed twice"},
        {"A_%d.png | picture | 2 | 3 | tool | ranges=1-3\nA_2.png | picture | 2 | 3 | tool\n",
         false, "'A_2.png' is listed twice"},
        {"A.png | picture | 0 | 3 | tool\n", false, "a picture needs a width and height"},
        {"A.mp3 | sound | 4 | 4 | tap\n", false, "only pictures have a size"},
        {"A.png | drawing | 2 | 3 | tool\n", false, "unknown kind 'drawing'"},
        {"A.png | picture | 2 | 3\n", false, "expected 5 or 6 columns"},
        {"../A.png | picture | 2 | 3 | tool\n", false, "a file name without folders"},
    };
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    fs::path file =
        fs::temp_directory_path() / ("manifest_case_" + std::to_string(::getpid()) + ".txt");
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.text);
        { std::ofstream(file) << c.text; }
        // The temporary stream above is destroyed at the end of its statement, so the text is
        // flushed and the file closed before readManifest opens it. Entries and error start afresh
        // for each case.
        std::vector<assetgen::Entry> entries;
        std::string error;
        bool ok = assetgen::readManifest(file.string(), entries, error);
        EXPECT_EQ(ok, c.ok) << error;
        if (ok) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].name, c.firstName);
        } else {
            // Searched for anywhere in the message, because the location in front of it varies
            // with the temporary file's name.
            EXPECT_NE(error.find(c.firstName), std::string::npos) << error;
        }
    }
    fs::remove(file);

    // Last field fastest, so the expanded list reads like the text counts.
    { std::ofstream(file) << "B_%d_%d.png | picture | 4 | 4 | item | ranges=1-2,1-3\n"; }
    std::vector<assetgen::Entry> entries;
    std::string error;
    ASSERT_TRUE(assetgen::readManifest(file.string(), entries, error)) << error;
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B_1_1.png", "B_1_2.png", "B_1_3.png", "B_2_1.png",
                                               "B_2_2.png", "B_2_3.png"}));
    // Index 4 is B_2_2.png in the order above. An expanded entry still carries the name it was
    // written with, fields and all.
    EXPECT_EQ(entries[4].pattern, "B_%d_%d.png");
    fs::remove(file);
}

// Nothing is drawn by guesswork: every picture's art lines say what it shows, except the
// puzzle pieces, which are cut from their full picture.
TEST(AssetManifest, EveryPictureSaysWhatItShows) {
    std::vector<assetgen::Entry> entries;
    std::string error;
    ASSERT_TRUE(assetgen::readManifest(DUSKFELL_ASSET_MANIFEST, entries, error)) << error;
    std::vector<std::string> silent;
    for (const assetgen::Entry& e : entries) {
        // Both signs are needed: an entry of the category "piece" without a from= picture has
        // nothing to be cut from and must have art lines like the others.
        bool piece = e.category == "piece" && e.extras.count("from");
        if (e.kind == "picture" && e.art.empty() && !piece) silent.push_back(e.name);
    }
    EXPECT_TRUE(silent.empty()) << silent.size()
                                << " pictures without art lines:" << listed(silent);
}

TEST(AssetManifest, TheRepositoryManifestMatchesThePack) {
    std::vector<assetgen::Entry> entries;
    std::string error;
    ASSERT_TRUE(assetgen::readManifest(DUSKFELL_ASSET_MANIFEST, entries, error)) << error;
    // This has to stop the test, because the loop below uses one index for both lists and would
    // run off the end of the shorter one.
    ASSERT_EQ(entries.size(), pack().size()) << "the pack is older than the manifest: rebuild";
    // Compared position by position, so a changed order fails even when the names are the same.
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, pack()[i].name);
        // Entries that are not pictures have size 0 on the pack's side, so the reader must leave
        // them at 0 too.
        EXPECT_EQ(entries[i].width, pack()[i].width) << entries[i].name;
        EXPECT_EQ(entries[i].height, pack()[i].height) << entries[i].name;
    }
}

}  // namespace
