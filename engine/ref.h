// Intrusive reference counting with a per-frame release pool. Factories hand out objects
// already in the pool; a parent keeps what it adds. Anything removed or replaced is released
// only when the frame ends, so nothing is freed while it is being walked.
#pragma once

#include <cassert>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++refs_; }
    void release() {
        assert(refs_ > 0);
        if (--refs_ == 0) delete this;
    }
    // Gives up one reference at the end of the frame.
    Ref* autorelease();
    int referenceCount() const { return refs_; }

private:
    int refs_ = 1;
};

class ReleasePool {
public:
    static ReleasePool& instance();
    void add(Ref* r) { pending_.push_back(r); }
    // Releases everything handed in so far; objects released here may add more.
    void drain();
    ~ReleasePool();

private:
    std::vector<Ref*> pending_;
};

inline Ref* Ref::autorelease() {
    ReleasePool::instance().add(this);
    return this;
}

// The factory every node and screen uses: allocate without throwing, run init(), hand the
// object to the pool. Null when allocation or init() fails.
template <class T, class... Args>
T* makeRef(Args&&... args) {
    T* obj = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!obj) return nullptr;
    if (!obj->init()) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

// An owning handle for the few places that keep a node outside the tree.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr& operator=(RefPtr o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RefPtr() {
        if (p_) p_->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace engine
