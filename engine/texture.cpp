// Sections: decoding · the worker queue · texture · cache
#include "engine/texture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>
#include <thread>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/threads.h"

namespace engine {

// [SECTION] decoding

// A decode of one file, shared by the texture that wants it and the worker that does it.
// `state` is guarded by the queue's mutex; the worker writes the result only while the job
// is Running and the texture reads it only once it is Done, both under that mutex.
struct DecodeJob {
    enum class State { Queued, Running, Done, Dropped };
    std::string path;
    // The file itself when it lies in no folder (the phone's host served it), read on the
    // main thread, so workers never call into the host.
    std::shared_ptr<const std::string> bytes;
    Texture::Loader load;  // instead of a file
    int width = 0, height = 0;
    State state = State::Queued;
    bool ok = false, opaque = false;
    PixelBox ink;
    std::vector<uint32_t> pixels;
    size_t cost() const { return size_t(width) * size_t(height); }
    ~DecodeJob();
};

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<size_t> gDecodedBytes{0}, gPeakDecodedBytes{0};
// A screen asked for the memory freed with it to go back to the system.
std::atomic<bool> gGiveBack{false};
std::atomic<uint64_t> gWorkerDecodeNanos{0};
// Only the main thread takes decodes over, so a plain counter will do.
double gMainDecodeSeconds = 0;

void countDecoded(size_t bytes) {
    size_t now = gDecodedBytes.fetch_add(bytes) + bytes;
    size_t peak = gPeakDecodedBytes.load();
    while (now > peak && !gPeakDecodedBytes.compare_exchange_weak(peak, now)) {
    }
}

void uncountDecoded(size_t bytes) {
    gDecodedBytes.fetch_sub(bytes);
}

// RGBA rows to premultiplied ARGB; `opaque` tells whether every alpha was 255, `ink` where
// the pixels that are not wholly transparent lie.
std::vector<uint32_t> toPremultipliedArgb(const unsigned char* rgba, int w, int h, bool& opaque,
                                          PixelBox& ink) {
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    uint32_t alphaAnd = 255;
    ink = {w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        int first = w, last = -1;
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            uint32_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
            alphaAnd &= a;
            if (a != 255) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            if (a) {
                first = std::min(first, x);
                last = x;
            }
            out[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        if (last >= 0) {
            ink.x0 = std::min(ink.x0, first), ink.x1 = std::max(ink.x1, last + 1);
            ink.y0 = std::min(ink.y0, y), ink.y1 = y + 1;
        }
    }
    if (ink.empty()) ink = {};
    opaque = alphaAnd == 255;
    return out;
}

// Decodes the job's file; the size must still be the one its header gave.
// stb_image 2.27 (the one Debian ships) writes past a Huffman table when a JPEG's DHT
// segment declares more than 256 codes, and decodes a scan with a table no DHT defined (its
// memory is whatever the allocator left, and the codes then index anywhere). A file from
// outside may do either; such a file is refused before stb_image reads it. The segments are
// walked as stb_image walks them (bytes past the end read as 0), but more readily: a segment
// it would never reach is checked too.
bool jpegTablesFit(const unsigned char* p, size_t n) {
    // The start marker, after as many fill bytes as stb_image skips.
    size_t start = 1;
    while (start < n && p[start] == 0xff) ++start;
    if (n < 2 || p[0] != 0xff || start >= n || p[start] != 0xd8) return true;  // not a JPEG
    auto at = [&](size_t i) -> unsigned { return i < n ? p[i] : 0; };
    bool defined[2][4] = {};  // [DC, AC][table]
    for (size_t i = start + 1; i + 1 < n;) {
        unsigned marker = p[i + 1];
        if (p[i] != 0xff || marker == 0xff) {
            ++i;  // coded data between markers, or fill
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || marker == 0xd8 ||
            (marker >= 0xd0 && marker <= 0xd7)) {
            i += 2;  // a coded 0xff, or a marker without a length
            continue;
        }
        if (marker == 0xd9) return true;
        size_t length = (at(i + 2) << 8) | at(i + 3);
        if (marker == 0xc4) {
            long left = long(length) - 2;
            size_t j = i + 4;
            while (left > 0) {
                unsigned kind = at(j) >> 4, table = at(j) & 15;
                if (kind > 1 || table > 3) return true;  // stb_image stops here
                unsigned codes = 0;
                for (size_t k = 1; k <= 16; ++k) codes += at(j + k);
                if (codes > 256) return false;
                defined[kind][table] = true;
                j += 17 + codes;
                left -= long(17 + codes);
            }
            if (left != 0) return true;  // stb_image stops reading at a segment this wrong
        }
        if (marker == 0xda) {
            // A scan: its components name their tables; the spectral range says which are
            // decoded (DC from the first coefficient unless it only refines, AC past it).
            unsigned components = at(i + 4);
            size_t tail = i + 5 + 2 * components;
            bool dc = at(tail) == 0 && (at(tail + 2) >> 4) == 0, ac = at(tail + 1) > 0;
            for (unsigned c = 0; c < components; ++c) {
                unsigned tables = at(i + 6 + 2 * c);
                if ((dc && (tables >> 4) < 4 && !defined[0][tables >> 4]) ||
                    (ac && (tables & 15) < 4 && !defined[1][tables & 15]))
                    return false;
            }
        }
        i += 2 + length;
    }
    return true;
}

// A header may claim any size; a picture larger than this is not one of the game's, and its
// pixels would take more memory than a phone gives.
bool sizeFits(int w, int h) {
    constexpr int kLongestSide = 8192;
    constexpr int64_t kMostPixels = 4096 * 4096;
    return w > 0 && h > 0 && w <= kLongestSide && h <= kLongestSide &&
           int64_t(w) * int64_t(h) <= kMostPixels;
}

// stb_image 2.27 copies a PNG's first IDAT chunk into a buffer it has not made yet when that
// chunk is empty (a null pointer handed to memcpy), and reading from a file it loses its place
// after a chunk whose length runs past the end, then takes whatever bytes follow for chunks
// (and asks for gigabytes for them). No encoder writes either; such a file is refused, a
// truncated one too.
bool pngChunksFit(const unsigned char* p, size_t n) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 8 || std::memcmp(p, kSignature, 8) != 0) return true;  // not a PNG
    bool data = false;
    for (size_t i = 8; i + 8 <= n;) {
        size_t length =
            (size_t(p[i]) << 24) | (size_t(p[i + 1]) << 16) | (size_t(p[i + 2]) << 8) | p[i + 3];
        if (length > n - (i + 8)) return false;
        if (std::memcmp(p + i + 4, "IDAT", 4) == 0) {
            if (!data && length == 0) return false;
            data = true;
        }
        if (std::memcmp(p + i + 4, "IEND", 4) == 0) return true;
        i += 12 + length;
    }
    return true;
}

// Whether stb_image may be given these bytes.
bool decoderSafe(const unsigned char* p, size_t n) {
    return jpegTablesFit(p, n) && pngChunksFit(p, n);
}

// Up to `most` bytes of the file at `path`, read in as few calls as the system allows: a
// picture's header is read on the game's thread for every picture a scene asks for.
bool readFile(const std::string& path, std::string& out, size_t most) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        out.resize(std::min(most, size_t(info.st_size)));
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        out.resize(got);
    }
    ::close(fd);
    return ok;
}

// The decoder on bytes it may be given, or null.
unsigned char* loadFromMemory(const std::string& bytes, int& w, int& h, int& n) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() > size_t(std::numeric_limits<int>::max()) || !decoderSafe(p, bytes.size()))
        return nullptr;
    return stbi_load_from_memory(p, int(bytes.size()), &w, &h, &n, 4);
}

// The size a picture's header gives, or false when it is not one the decoder may be given.
bool pictureInfo(const std::string& bytes, int& w, int& h) {
    int n = 0;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return bytes.size() <= size_t(std::numeric_limits<int>::max()) &&
           decoderSafe(p, bytes.size()) && stbi_info_from_memory(p, int(bytes.size()), &w, &h, &n);
}

// The size in the header of the picture file at `path`. Only the file's head is read, which is
// all a header needs, and checked as far as it goes (the decoder stops at the size); the
// whole file is checked before its pixels are decoded. A file no longer than the head is
// checked whole here too, and a head that gives no size (a JPEG whose frame header lies
// further in) is answered from the whole file.
bool fileInfo(const std::string& path, int& w, int& h) {
    constexpr size_t kHeadBytes = 16 << 10;
    std::string head;
    if (!readFile(path, head, kHeadBytes)) return false;
    if (head.size() < kHeadBytes) return pictureInfo(head, w, h);
    int n = 0;
    auto* p = reinterpret_cast<const unsigned char*>(head.data());
    if (jpegTablesFit(p, head.size()) && stbi_info_from_memory(p, int(head.size()), &w, &h, &n))
        return true;
    std::string whole;
    return readFile(path, whole, std::numeric_limits<size_t>::max()) && pictureInfo(whole, w, h);
}

void runDecode(DecodeJob& job) {
    if (job.load) {
        job.ok = job.load(job.pixels, job.opaque) &&
                 job.pixels.size() == size_t(job.width) * size_t(job.height);
        if (job.ok) {
            countDecoded(job.pixels.size() * sizeof(uint32_t));
            job.ink = PixelBox::inkOf(job.pixels.data(), job.width, job.height);
        } else {
            job.pixels = {};
        }
        return;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* data = nullptr;
    if (job.bytes) {
        data = loadFromMemory(*job.bytes, w, h, n);
    } else if (std::string bytes;
               !job.path.empty() && readFile(job.path, bytes, std::numeric_limits<size_t>::max())) {
        data = loadFromMemory(bytes, w, h, n);
    }
    if (data && w == job.width && h == job.height) {
        job.pixels = toPremultipliedArgb(data, w, h, job.opaque, job.ink);
        job.ok = true;
        countDecoded(job.pixels.size() * sizeof(uint32_t));
    }
    if (data) stbi_image_free(data);
}

// Magenta and white squares: plainly not the real picture.
std::vector<uint32_t> placeholderPixels() {
    constexpr int n = Texture::kPlaceholderSize;
    std::vector<uint32_t> px(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            px[size_t(y) * n + size_t(x)] = ((x / 8 + y / 8) % 2) ? 0xffff00ffu : 0xffffffffu;
    return px;
}

// [SECTION] the worker queue

// A few threads decoding pictures, the largest first: a new scene's pictures are asked for
// together and needed together, and starting the longest decodes first finishes them all
// soonest. The main thread never waits behind the queue: a picture it needs before a worker
// took it is decoded on the spot, and during transitions it takes small ones in spare time.
class DecodeQueue {
public:
    void submit(std::shared_ptr<DecodeJob> job) {
        std::lock_guard lock(mutex_);
        // Without threads the job waits in the queue for the main thread to need it.
        if (threads_.empty() && kThreadsAvailable) {
            int n = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMaxThreads);
            for (int i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
        }
        queue_.push_back(std::move(job));
        wake_.notify_one();
    }

    // The main thread needs the job's result now; returns the job that holds it. A queued job
    // is decoded here; so is a second copy of a small one a worker has under way, as a worker
    // the system has set aside for a while (a busy machine) would keep this thread waiting for
    // a decode of a fraction of a millisecond.
    std::shared_ptr<DecodeJob> finish(std::shared_ptr<DecodeJob> job) {
        std::unique_lock lock(mutex_);
        if (job->state == DecodeJob::State::Queued) {
            unqueue(*job);
            job->state = DecodeJob::State::Running;
            lock.unlock();
            runDecode(*job);
            lock.lock();
            job->state = DecodeJob::State::Done;
            return job;
        }
        if (job->state == DecodeJob::State::Running &&
            double(job->cost()) * secondsPerPixel_ < kDecodeAgainBelowSeconds) {
            lock.unlock();
            auto copy = std::make_shared<DecodeJob>();
            copy->path = job->path;
            copy->bytes = job->bytes;
            copy->load = job->load;
            copy->width = job->width;
            copy->height = job->height;
            copy->state = DecodeJob::State::Running;
            runDecode(*copy);
            copy->state = DecodeJob::State::Done;
            return copy;
        }
        done_.wait(lock, [&] { return job->state == DecodeJob::State::Done; });
        return job;
    }

    // Decodes queued pictures here while the estimated cost of the next one still fits in
    // `budget` seconds, smallest first. Pictures a loader makes are left to the workers: what
    // they cost (reading files, writing some) says nothing of their size.
    void help(double budget) {
        auto start = Clock::now();
        std::unique_lock lock(mutex_);
        for (;;) {
            double left = budget - std::chrono::duration<double>(Clock::now() - start).count();
            auto smallest = std::min_element(queue_.begin(), queue_.end(), byHelpCost);
            if (smallest == queue_.end() || (*smallest)->load ||
                double((*smallest)->cost()) * secondsPerPixel_ > left)
                return;
            std::shared_ptr<DecodeJob> job = std::move(*smallest);
            queue_.erase(smallest);
            job->state = DecodeJob::State::Running;
            lock.unlock();
            double seconds = timedDecode(*job);
            lock.lock();
            learn(*job, seconds);
            job->state = DecodeJob::State::Done;
            done_.notify_all();
        }
    }

    // Until no decode is queued or under way.
    void waitIdle() {
        if constexpr (!kThreadsAvailable) {
            while (!queue_.empty()) {
                std::shared_ptr<DecodeJob> job = queue_.front();
                finish(job);
            }
            return;
        }
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
    }

    bool done(const DecodeJob& job) {
        std::lock_guard lock(mutex_);
        return job.state == DecodeJob::State::Done;
    }

    // Once no decode is queued, a worker gives the memory freed since back to the system
    // (glibc keeps freed blocks below the bound of mapped ones, on every thread's heap, as
    // the process's memory unless told otherwise). Off the game's thread: it takes up to a
    // couple of milliseconds.
    void trimWhenIdle() {
#if defined(__GLIBC__)
        std::lock_guard lock(mutex_);
        if (threads_.empty()) return;
        trim_ = true;
        wake_.notify_one();
#endif
    }

    // Nobody wants the job any more; a decode under way finishes and is thrown away.
    void drop(DecodeJob& job) {
        std::lock_guard lock(mutex_);
        if (job.state == DecodeJob::State::Queued) {
            unqueue(job);
            job.state = DecodeJob::State::Dropped;
        }
    }

private:
    static constexpr int kMaxThreads = 6;
    static constexpr double kDecodeAgainBelowSeconds = 0.001;

    static bool byCost(const std::shared_ptr<DecodeJob>& a, const std::shared_ptr<DecodeJob>& b) {
        return a->cost() < b->cost();
    }
    // As byCost, with the loaders' jobs last of all (help() takes none of them).
    static bool byHelpCost(const std::shared_ptr<DecodeJob>& a,
                           const std::shared_ptr<DecodeJob>& b) {
        return bool(a->load) != bool(b->load) ? !a->load : a->cost() < b->cost();
    }
    static double timedDecode(DecodeJob& job) {
        auto start = Clock::now();
        runDecode(job);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The cost of a pixel, from the decodes done so far (under the lock).
    void learn(const DecodeJob& job, double seconds) {
        if (job.cost() > 0 && !job.load)
            secondsPerPixel_ = 0.8 * secondsPerPixel_ + 0.2 * seconds / double(job.cost());
    }

    void unqueue(DecodeJob& job) {
        auto it =
            std::find_if(queue_.begin(), queue_.end(),
                         [&](const std::shared_ptr<DecodeJob>& j) { return j.get() == &job; });
        if (it != queue_.end()) queue_.erase(it);
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty() || trim_; });
#if defined(__GLIBC__)
            if (queue_.empty()) {
                trim_ = false;
                lock.unlock();
                malloc_trim(0);
                lock.lock();
                continue;
            }
#endif
            auto largest = std::max_element(queue_.begin(), queue_.end(), byCost);
            std::shared_ptr<DecodeJob> job = std::move(*largest);
            queue_.erase(largest);
            job->state = DecodeJob::State::Running;
            ++running_;
            lock.unlock();
            double seconds = timedDecode(*job);
            gWorkerDecodeNanos += uint64_t(seconds * 1e9);
            lock.lock();
            learn(*job, seconds);
            job->state = DecodeJob::State::Done;
            // A job nobody wants any more ends here, before the queue counts as idle.
            job.reset();
            --running_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    std::vector<std::thread> threads_;
    int running_ = 0;
    bool trim_ = false;
    // Measured here: stb_image spends about 6 ns a pixel on the pack's PNG pictures.
    double secondsPerPixel_ = 6e-9;
};

// Never destroyed, like the cache: textures alive at exit may still drop their jobs. Its
// threads only ever wait or decode, so they are left to the end of the process.
DecodeQueue& decodeQueue() {
    static DecodeQueue* queue = new DecodeQueue;
    return *queue;
}

}  // namespace

DecodeJob::~DecodeJob() {
    if (ok && !pixels.empty()) uncountDecoded(pixels.size() * sizeof(uint32_t));
}

// [SECTION] texture

std::shared_ptr<Texture> Texture::fromPixels(std::string name, int w, int h,
                                             std::vector<uint32_t> premultipliedArgb, int density) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    density = std::max(1, density);
    t->width_ = w;
    t->height_ = h;
    t->pixelWidth_ = w * density;
    t->pixelHeight_ = h * density;
    t->pixels_ = std::move(premultipliedArgb);
    t->pixels_.resize(size_t(t->pixelWidth_) * size_t(t->pixelHeight_));
    t->decoded_ = true;
    uint32_t alphaAnd = 0xff000000u;
    for (uint32_t p : t->pixels_) alphaAnd &= p;
    t->opaque_ = alphaAnd == 0xff000000u;
    t->ink_ = PixelBox::inkOf(t->pixels_.data(), t->pixelWidth_, t->pixelHeight_);
    return t;
}

std::shared_ptr<Texture> Texture::blank(std::string name, int w, int h, int density) {
    auto t = fromPixels(std::move(name), 0, 0, {});
    density = std::max(1, density);
    t->width_ = w;
    t->height_ = h;
    t->pixelWidth_ = w * density;
    t->pixelHeight_ = h * density;
    t->opaque_ = false;
    t->blank_ = true;
    return t;
}

PixelBox PixelBox::inkOf(const uint32_t* pixels, int w, int h) {
    PixelBox ink{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(w);
        int first = 0;
        while (first < w && !(row[first] >> 24)) ++first;
        if (first == w) continue;
        int last = w - 1;
        while (!(row[last] >> 24)) --last;
        ink.x0 = std::min(ink.x0, first), ink.x1 = std::max(ink.x1, last + 1);
        ink.y0 = std::min(ink.y0, y), ink.y1 = y + 1;
    }
    return ink.empty() ? PixelBox{} : ink;
}

Texture::~Texture() {
    if (job_) decodeQueue().drop(*job_);
    if (countedBytes_) uncountDecoded(countedBytes_);
}

const std::vector<uint32_t>& Texture::pixels() const {
    if (!decoded_) takeDecoded();
    if (blank_) {
        blank_ = false;
        pixels_.assign(size_t(pixelWidth_) * size_t(pixelHeight_), 0);
    }
    return pixels_;
}

bool Texture::isReady() const {
    return decoded_ || (job_ && decodeQueue().done(*job_));
}

bool Texture::isOpaque() const {
    pixels();
    return opaque_;
}

const PixelBox& Texture::inkBox() const {
    // A blank picture is wholly transparent: that needs no pixels made to know.
    if (!blank_) pixels();
    return ink_;
}

void Texture::takeDecoded() const {
    auto start = Clock::now();
    decoded_ = true;
    std::shared_ptr<DecodeJob> job = std::move(job_);
    if (!job) {
        job = std::make_shared<DecodeJob>();
        job->path = path_;
        job->bytes = std::move(bytes_);
        job->load = loader_;
        job->width = pixelWidth_;
        job->height = pixelHeight_;
        job->state = DecodeJob::State::Running;
        runDecode(*job);
    } else {
        job = decodeQueue().finish(std::move(job));
    }
    if (job->ok) {
        pixels_ = std::move(job->pixels);
        opaque_ = job->opaque;
        ink_ = job->ink;
        // The count moves from the job to the texture.
        job->ok = false;
        countedBytes_ = pixels_.size() * sizeof(uint32_t);
    } else {
        EventLog::warn("picture " + name_ + " cannot be decoded");
        pixels_.assign(size_t(pixelWidth_) * size_t(pixelHeight_), 0xffff00ffu);
        opaque_ = true;
        ink_ = {0, 0, pixelWidth_, pixelHeight_};
    }
    gMainDecodeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<uint32_t>& Texture::mutablePixels() {
    pixels();
    if (pixels_.empty()) pixels_.assign(size_t(pixelWidth_) * size_t(pixelHeight_), 0);
    ++version_;
    opaque_ = false;
    ink_ = {0, 0, pixelWidth_, pixelHeight_};
    return pixels_;
}

// [SECTION] cache

#if defined(__GLIBC__)
namespace {
constexpr int kMappedBlockBytes = 1 << 20;
}  // namespace
#endif

TextureCache& TextureCache::instance() {
    static TextureCache* cache = [] {
#if defined(__GLIBC__)
        // Large pictures' pixels (and every other block this large) are mapped apart from the
        // heap, so a picture released after a change of scene goes back to the system at once.
        // Left alone, glibc raises this bound each time such a block is freed, and a heap
        // grown by one scene's pictures stays as large for the rest of the run. The price is
        // fresh pages for each such decode, about a sixth more decoding time on the workers.
        mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
#endif
        return new TextureCache;
    }();
    return *cache;
}

bool TextureCache::wantsDense() const {
    return frameScale_ >= kDenseFromScale;
}

std::string TextureCache::locate(const std::string& name, bool dense, bool& isDense,
                                 std::string& file) const {
    // Folder by folder, so a picture laid over the pack (--assets) wins over the pack's own
    // at either density; in each, the density the frame wants first.
    const std::string denser = std::string(kDenseFolder) + "/" + name;
    std::vector<std::string> order =
        dense ? std::vector<std::string>{denser, name} : std::vector<std::string>{name, denser};
    size_t which = 0;
    std::string where = Files::locateFirstOf(order, &which);
    file = where.empty() ? std::string() : order[which];
    isDense = !where.empty() && order[which] == denser;
    return where;
}

bool TextureCache::has(const std::string& name) const {
    bool dense = false;
    std::string file;
    return !locate(name, wantsDense(), dense, file).empty();
}

bool TextureCache::designSize(const std::string& name, int pw, int ph, int& w, int& h) {
    // The pack's expanded manifest holds every picture's design size; a denser picture it
    // does not know is taken as twice its points.
    if (designGeneration_ != Files::generation()) {
        designGeneration_ = Files::generation();
        designSizes_.clear();
        auto readManifest = [this](std::istream& in) {
            std::string line;
            while (std::getline(in, line)) {
                std::vector<std::string> f;
                size_t from = 0;
                for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
                    f.push_back(line.substr(from, tab - from));
                f.push_back(line.substr(from));
                if (f.size() < 4 || f[1] != "picture") continue;
                int fw = std::atoi(f[2].c_str()), fh = std::atoi(f[3].c_str());
                if (fw > 0 && fh > 0) designSizes_[f[0]] = {fw, fh};
            }
        };
        const std::vector<std::string>& folders = Files::searchPaths();
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            std::ifstream in(*folder + "/manifest.tsv");
            readManifest(in);
        }
        // A pack the host serves carries its manifest too.
        if (std::string text; designSizes_.empty() && Files::readAll("manifest.tsv", text)) {
            std::istringstream in(text);
            readManifest(in);
        }
    }
    if (auto it = designSizes_.find(name); it != designSizes_.end()) {
        w = it->second.first;
        h = it->second.second;
    } else {
        w = (pw + 1) / 2;
        h = (ph + 1) / 2;
    }
    // Denser, and drawn with one density both ways (within a pixel's rounding).
    double kx = double(pw) / w, ky = double(ph) / h;
    return kx >= 1 && ky >= 1 && std::fabs(kx - ky) <= 1.0 / std::min(w, h) + 1e-9;
}

bool TextureCache::readSize(Texture& t, bool dense) {
    bool isDense = false;
    std::string file;
    std::string path = locate(t.name_, dense, isDense, file);
    int pw = 0, ph = 0;
    bool readable = false;
    std::shared_ptr<const std::string> bytes;
    if (path.empty()) {
        readable = false;
    } else if (!Files::isSourceMark(path)) {
        readable = fileInfo(path, pw, ph);
    } else if (std::string read; Files::readAll(file, read)) {
        // Served by the host, in no folder: its bytes are read here, on the game's thread.
        readable = pictureInfo(read, pw, ph);
        if (readable) bytes = std::make_shared<const std::string>(std::move(read));
    }
    if (!readable || !sizeFits(pw, ph)) return false;
    int w = pw, h = ph;
    if (isDense && !designSize(t.name_, pw, ph, w, h)) {
        EventLog::warn("picture " + std::string(kDenseFolder) + "/" + t.name_ +
                       " is no denser drawing of its design size; showing " + t.name_);
        return dense && readSize(t, false);
    }
    t.path_ = path;
    t.bytes_ = std::move(bytes);
    t.width_ = w;
    t.height_ = h;
    t.pixelWidth_ = pw;
    t.pixelHeight_ = ph;
    return true;
}

void TextureCache::decodeLater(Texture& t) {
    if (!decodeAhead_) return;
    t.job_ = std::make_shared<DecodeJob>();
    t.job_->path = t.path_;
    t.job_->bytes = std::move(t.bytes_);
    t.job_->width = t.pixelWidth_;
    t.job_->height = t.pixelHeight_;
    decodeQueue().submit(t.job_);
}

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    auto t = std::make_shared<Texture>();
    t->name_ = name;
    if (!readSize(*t, wantsDense())) {
        t->bytes_.reset();
        EventLog::warn("picture " + name + " cannot be loaded; showing a placeholder");
        t->placeholder_ = true;
        t->width_ = t->height_ = Texture::kPlaceholderSize;
        t->pixelWidth_ = t->pixelHeight_ = Texture::kPlaceholderSize;
        t->pixels_ = placeholderPixels();
        t->decoded_ = true;
        t->opaque_ = true;
        t->ink_ = {0, 0, Texture::kPlaceholderSize, Texture::kPlaceholderSize};
    } else {
        decodeLater(*t);
    }
    textures_.emplace(name, t);
    return t;
}

bool TextureCache::decodePixels(const std::string& bytes, int& width, int& height,
                                std::vector<uint32_t>& pixels, bool& opaque) {
    int w = 0, h = 0, n = 0;
    if (!pictureInfo(bytes, w, h) || !sizeFits(w, h)) return false;
    unsigned char* data = loadFromMemory(bytes, w, h, n);
    if (!data) return false;
    PixelBox ink;
    pixels = toPremultipliedArgb(data, w, h, opaque, ink);
    stbi_image_free(data);
    width = w;
    height = h;
    return true;
}

std::shared_ptr<Texture> TextureCache::decode(const std::string& name, const std::string& bytes) {
    int w = 0, h = 0;
    bool opaque = false;
    std::vector<uint32_t> pixels;
    if (!decodePixels(bytes, w, h, pixels, opaque)) return nullptr;
    return Texture::fromPixels(name, w, h, std::move(pixels));
}

std::shared_ptr<Texture> TextureCache::fromLoader(std::string name, int width, int height,
                                                  Texture::Loader load) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    t->width_ = t->pixelWidth_ = width;
    t->height_ = t->pixelHeight_ = height;
    t->loader_ = std::move(load);
    // Without threads a queued job waits for the main thread to need it: it would never
    // fill in, so it is made at its first draw instead.
    if (decodeAhead_ && kThreadsAvailable) {
        t->fillsIn_ = true;
        t->job_ = std::make_shared<DecodeJob>();
        t->job_->load = t->loader_;
        t->job_->width = width;
        t->job_->height = height;
        decodeQueue().submit(t->job_);
    }
    return t;
}

void TextureCache::giveBackMemoryAfterThisScene() {
    gGiveBack = true;
}

void TextureCache::setDecodeAhead(bool on) {
    decodeAhead_ = on;
}

bool TextureCache::decodeAhead() const {
    return decodeAhead_;
}

void TextureCache::setFrameScale(double scale) {
    bool wasDense = wantsDense();
    frameScale_ = scale;
    if (wantsDense() == wasDense) return;
    // Pictures already asked for come again at the new density, with the same design size:
    // nodes keep their boxes, only the pixels behind them change.
    std::lock_guard lock(mutex_);
    for (auto& [name, t] : textures_) {
        if (t->placeholder_) continue;
        Texture again;
        again.name_ = name;
        if (!readSize(again, wantsDense()) || again.path_ == t->path_ ||
            again.width_ != t->width_ || again.height_ != t->height_)
            continue;
        if (t->job_) decodeQueue().drop(*t->job_);
        t->job_.reset();
        if (t->countedBytes_) uncountDecoded(t->countedBytes_);
        t->countedBytes_ = 0;
        t->pixels_ = {};
        t->decoded_ = false;
        t->opaque_ = false;
        t->path_ = again.path_;
        t->bytes_ = std::move(again.bytes_);
        t->pixelWidth_ = again.pixelWidth_;
        t->pixelHeight_ = again.pixelHeight_;
        ++t->version_;
        t->rendererData.reset();
        decodeLater(*t);
    }
}

std::vector<std::shared_ptr<Texture>> TextureCache::prefetch(
    const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<Texture>> pictures;
    if (!decodeAhead_) return pictures;
    pictures.reserve(names.size());
    // A hint, not a request: a name no folder holds is passed over without a warning.
    for (const std::string& name : names)
        if (has(name)) pictures.push_back(get(name));
    return pictures;
}

void TextureCache::decodeFor(double seconds) {
    auto start = Clock::now();
    decodeQueue().help(seconds);
    gMainDecodeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
}

void TextureCache::finishDecodes() {
    std::vector<std::shared_ptr<Texture>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& [name, t] : textures_) all.push_back(t);
    }
    for (auto& t : all)
        if (t->job_) t->pixels();
    decodeQueue().waitIdle();
}

size_t TextureCache::releaseUnused() {
    std::vector<std::shared_ptr<Texture>> released;
    {
        std::lock_guard lock(mutex_);
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.use_count() == 1) {
                released.push_back(std::move(it->second));
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Freed outside the lock: a texture's end may wait on the decode queue's lock.
    size_t count = released.size();
    released.clear();
    if (gGiveBack.exchange(false)) decodeQueue().trimWhenIdle();
    return count;
}

void TextureCache::clear() {
    std::unordered_map<std::string, std::shared_ptr<Texture>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(textures_);
}

size_t TextureCache::size() {
    std::lock_guard lock(mutex_);
    return textures_.size();
}

double TextureCache::mainThreadDecodeSeconds() {
    return gMainDecodeSeconds;
}

double TextureCache::workerDecodeSeconds() {
    return double(gWorkerDecodeNanos.load()) / 1e9;
}

size_t TextureCache::decodedBytes() {
    return gDecodedBytes.load();
}

size_t TextureCache::peakDecodedBytes() {
    return gPeakDecodedBytes.load();
}

void TextureCache::resetPeak() {
    gPeakDecodedBytes.store(gDecodedBytes.load());
}

}  // namespace engine
