// Intrusive reference counting and the per-frame autorelease pool.
//
// Every engine object derives from Ref. A new Ref starts with a count of one,
// owned by whoever created it. `autorelease()` hands that one reference to the
// current pool, which releases it when the pool is drained (the director drains
// it at the end of every frame). Containers (a node's children, the action
// manager, the scheduler) retain what they hold, so an object created with a
// `create()` function and added nowhere dies at the end of the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

class Ref {
  public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object is deleted when none are left.
    void release();
    // Hands one reference to the current autorelease pool. Returns this.
    Ref* autorelease();

    uint32_t referenceCount() const { return refCount_; }

    // Number of Ref objects alive in the process (for leak checks in tests).
    static int64_t liveCount();

  private:
    uint32_t refCount_ = 1;
};

// Holds autoreleased objects until `drain()`. One pool per process, drained by
// the director at the end of each frame; tests may drain it by hand.
class AutoreleasePool {
  public:
    static AutoreleasePool& instance();
    void add(Ref* object);
    // Releases every object handed to the pool, including those autoreleased
    // while draining.
    void drain();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

  private:
    std::vector<Ref*> objects_;
};

// A retaining smart pointer for engine internals.
template <class T> class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { // NOLINT: implicit by design
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    void reset() { *this = RefPtr(); }

  private:
    T* p_ = nullptr;
};

// Builds an object with `new`, runs its `init(args...)` and autoreleases it; on
// a failed init the object is destroyed and null is returned.
template <class T, class... Args> T* createAutoreleased(Args&&... args) {
    T* object = new T();
    if (!object->init(std::forward<Args>(args)...)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace eng
