#pragma once
// One object per thread, made on first use and destroyed when its thread ends: what a
// function-local `thread_local T` gives, for a T with a destructor. On Windows it is no
// thread_local: MinGW's emulated thread-local storage frees a thread's block before the
// destructors of its thread_local objects run, so they ran on freed memory (crashes and heap
// corruption whenever a worker thread ended). There the object lives on the heap, found
// through a fiber-local slot whose callback destroys it as the thread ends.
#include <memory>

namespace corvanta {

#ifdef _WIN32
namespace detail {
using ThreadSlotDestructor = void (*)(void*);
// A new slot, or -1 when none is left.
long NewThreadSlot(ThreadSlotDestructor destroy);
void* ThreadSlotValue(long slot);
bool SetThreadSlotValue(long slot, void* value);
}  // namespace detail
#endif

// The calling thread's T. One object per thread for each type: give every use a type of its own.
template <typename T>
T& ThisThreads() {
#ifdef _WIN32
    static const long slot = detail::NewThreadSlot([](void* object) { delete static_cast<T*>(object); });
    if (slot >= 0) {
        if (void* object = detail::ThreadSlotValue(slot)) return *static_cast<T*>(object);
        auto object = std::make_unique<T>();
        if (detail::SetThreadSlotValue(slot, object.get())) return *object.release();
    }
    // Without a slot the object outlives its thread (leaked) rather than be destroyed on freed memory.
    thread_local T* leaked = new T();
    return *leaked;
#else
    thread_local T object;
    return object;
#endif
}

}  // namespace corvanta
