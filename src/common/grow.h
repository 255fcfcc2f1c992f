// grow.h - the growth rule of the arrays that caches and tables fill during
// one parse: room for more, doubling from 16, allocated in a way that can
// fail.  Header only; T is a plain type (moved by realloc).
#pragma once

#include <cstdlib>
#include <type_traits>

// Makes *items (*cap elements) hold at least n + need; false, with the
// array as it was, when memory runs out.
template <class T, class N>
bool grow_array(T **items, std::type_identity_t<N> n, std::type_identity_t<N> need, N *cap)
{
    if (n + need <= *cap) return true;
    N want = *cap ? *cap : 16;
    while (want < n + need) want *= 2;
    void *p = realloc(*items, sizeof(T) * want);
    if (!p) return false;
    *items = static_cast<T *>(p);
    *cap = want;
    return true;
}
