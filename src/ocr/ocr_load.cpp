// ocr_load.cpp - finds and loads the OCR part, libfolionym-ocr.so, at run
// time: the library needs it only for scanned pages, and without it
// links nothing beyond the C++ standard library and POSIX.
#include "ocr/ocr.h"

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ocr/ocr_plugin.h"

namespace {

struct loaded {
    const folionym_ocr_api *api;
    char why[512];
};

// The directory of the object that holds this code (libfolionym.so, or
// the program it is linked into), with a trailing slash; "" when unknown.
void own_dir(char *out, size_t cap)
{
    out[0] = '\0';
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&own_dir), &info) || !info.dli_fname) return;
    const char *slash = strrchr(info.dli_fname, '/');
    if (!slash) return;
    const size_t n = static_cast<size_t>(slash - info.dli_fname) + 1;
    if (n >= cap) return;
    memcpy(out, info.dli_fname, n);
    out[n] = '\0';
}

loaded load()
{
    loaded l{nullptr, ""};
    const char *env = getenv(FOLIONYM_OCR_ENV);
    void *h = nullptr;
    if (env && *env) {
        h = dlopen(env, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            snprintf(l.why, sizeof l.why, "the OCR part named by %s cannot be loaded (%s)", FOLIONYM_OCR_ENV, dlerror());
            return l;
        }
    } else {
        char dir[4096];
        char path[sizeof dir + sizeof FOLIONYM_OCR_FILE];
        own_dir(dir, sizeof dir);
        snprintf(path, sizeof path, "%s%s", dir, FOLIONYM_OCR_FILE);
        if (dir[0]) h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!h) h = dlopen(FOLIONYM_OCR_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            snprintf(l.why, sizeof l.why, "the OCR part is not installed");
            return l;
        }
    }
    auto entry = reinterpret_cast<folionym_ocr_entry_fn>(dlsym(h, FOLIONYM_OCR_ENTRY));
    const folionym_ocr_api *api = entry ? entry() : nullptr;
    if (!api || api->abi != FOLIONYM_OCR_ABI) {
        snprintf(l.why, sizeof l.why, "the installed OCR part is of another version");
        return l;
    }
    // Kept loaded for the life of the process: its threads' engines are
    // released when they end.
    l.api = api;
    return l;
}

const loaded &ocr_part_once()
{
    static const loaded l = load();
    return l;
}

} // namespace

const folionym_ocr_api *ocr_api() { return ocr_part_once().api; }

const char *ocr_unavailable() { return ocr_part_once().api ? "" : ocr_part_once().why; }
