/*
 * Counts references and live objects, and defers releases through a pool that holds raw pointers,
 * each standing for one reference.
 */
#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

namespace eng {

namespace {
int64_t g_live = 0;
}

Ref::Ref() {
    ++g_live;
}
Ref::~Ref() {
    --g_live;
}

void Ref::retain() {
    assert(refCount_ > 0);
    ++refCount_;
}

void Ref::release() {
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

int64_t Ref::liveCount() {
    return g_live;
}

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) {
    // Duplicates are kept: an object added twice is released twice.
    objects_.push_back(object);
}

void AutoreleasePool::drain() {
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        // Releasing may autorelease more objects; swapping first keeps that from invalidating the
        // loop below, and the outer loop picks them up.
        batch.swap(objects_);
        for (Ref* object : batch)
            object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

} // namespace eng
