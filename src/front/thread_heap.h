// thread_heap.h - large per-thread work buffers on the heap rather than in
// thread_local storage, which the C library carves from every thread's
// stack: with them there, a thread made with a small stack could not even
// start.
#pragma once

#include <memory>
#include <new>

// The calling thread's buffer of type T (value-initialised), made at its
// first use and freed when the thread ends; null when memory runs out.
template <typename T> T *thread_heap()
{
    thread_local std::unique_ptr<T> buffer;
    if (!buffer) buffer.reset(new (std::nothrow) T());
    return buffer.get();
}
