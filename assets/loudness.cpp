// How loud a sound is, as the pack levels it and as its tests check it.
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

}  // namespace assetgen
