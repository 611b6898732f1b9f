#include "engine/ref.h"

namespace engine {

// Lives for the whole process: nodes released at exit would otherwise reach managers that
// static destruction has already taken down.
ReleasePool& ReleasePool::instance() {
    static ReleasePool* pool = new ReleasePool;
    return *pool;
}

void ReleasePool::drain() {
    while (!pending_.empty()) {
        std::vector<Ref*> batch;
        batch.swap(pending_);
        for (Ref* r : batch) r->release();
    }
}

ReleasePool::~ReleasePool() {
    drain();
}

}  // namespace engine
