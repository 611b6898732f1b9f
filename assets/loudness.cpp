// How loud a sound is and the pitch of a voice, as the pack makes its sounds and as its tests
// check them.
#include <algorithm>
#include <cmath>

#include "assets/generator.h"

namespace assetgen {

Level measureLevel(const std::vector<float>& pcm, int rate) {
    // Gated RMS: the RMS of the 10 ms blocks no more than 20 dB below the loudest block, so a
    // short tap and a long shower are judged by how loud they sound while they sound.
    size_t block = static_cast<size_t>(rate / 100);
    std::vector<double> power;
    double peak = 0;
    for (size_t i = 0; i < pcm.size(); i += block) {
        double sum = 0;
        size_t n = std::min(block, pcm.size() - i);
        for (size_t k = 0; k < n; ++k) {
            sum += static_cast<double>(pcm[i + k]) * pcm[i + k];
            peak = std::max(peak, static_cast<double>(std::fabs(pcm[i + k])));
        }
        power.push_back(sum / static_cast<double>(std::max<size_t>(n, 1)));
    }
    double loudest = 0;
    for (double p : power) loudest = std::max(loudest, p);
    double sum = 0;
    size_t count = 0;
    for (double p : power) {
        if (p >= loudest * 0.01) {
            sum += p;
            ++count;
        }
    }
    auto db = [](double v) { return v > 1e-12 ? 20 * std::log10(v) : -240.0; };
    Level l;
    l.rmsDb = count ? db(std::sqrt(sum / static_cast<double>(count))) : -240.0;
    l.peakDb = db(peak);
    l.seconds = static_cast<double>(pcm.size()) / rate;
    return l;
}

std::vector<double> trackPitch(const std::vector<float>& x, int rate) {
    // The normalised autocorrelation of 30 ms frames over periods of 1000 down to 110 Hz; the
    // shortest period within 15 % of the best is the pitch (a longer one is a multiple of it),
    // and a frame is voiced when that correlates above 0.5 at a voice's pitch, 110 to 450 Hz.
    // So a bell or a whistle (high and periodic) is not taken for a voice an octave or two
    // down. A median of five smooths what is left.
    const auto hop = static_cast<size_t>(rate / 200), half = static_cast<size_t>(rate * 15 / 1000);
    const auto shortest = static_cast<size_t>(rate / 1000),
               longest = static_cast<size_t>(rate / 110);
    double loudest = 0;
    for (float v : x) loudest = std::max(loudest, static_cast<double>(std::fabs(v)));
    std::vector<double> raw;
    for (size_t c = 0; c < x.size(); c += hop) {
        raw.push_back(0);
        if (c < half || c + half + longest > x.size()) continue;
        double energy = 0;
        for (size_t i = c - half; i < c + half; ++i) energy += static_cast<double>(x[i]) * x[i];
        if (std::sqrt(energy / (2.0 * static_cast<double>(half))) < loudest * 0.1) continue;
        std::vector<double> r(longest + 1, 0);
        double best = 0;
        for (size_t l = shortest; l <= longest; ++l) {
            double xy = 0, yy = 0;
            for (size_t i = c - half; i < c + half; ++i) {
                xy += static_cast<double>(x[i]) * x[i + l];
                yy += static_cast<double>(x[i + l]) * x[i + l];
            }
            r[l] = xy / std::sqrt(energy * yy + 1e-12);
            best = std::max(best, r[l]);
        }
        if (best <= 0.5) continue;
        for (size_t l = shortest + 1; l < longest; ++l) {
            if (r[l] >= 0.85 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1]) {
                double hz = static_cast<double>(rate) / static_cast<double>(l);
                if (hz <= 450) raw.back() = hz;
                break;
            }
        }
    }
    std::vector<double> hz(raw.size(), 0);
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] <= 0) continue;
        std::vector<double> near;
        for (size_t j = k >= 2 ? k - 2 : 0; j < std::min(raw.size(), k + 3); ++j) {
            if (raw[j] > 0) near.push_back(raw[j]);
        }
        std::nth_element(near.begin(), near.begin() + static_cast<long>(near.size() / 2),
                         near.end());
        hz[k] = near[near.size() / 2];
    }
    return hz;
}

}  // namespace assetgen
