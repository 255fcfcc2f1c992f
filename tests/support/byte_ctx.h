// byte_ctx.h - a reader context over exactly the given bytes (no
// terminating NUL: reads past the end show up under the sanitizers), with
// an object table of the given number of entries (none by default), for
// tests of token readers and dictionary walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"

namespace pdftest {

struct ByteCtx {
    explicit ByteCtx(const std::string &s, size_t objects = 0) : bytes(s.begin(), s.end()), objs(objects)
    {
        memset(&ctx, 0, sizeof ctx);
        ctx.data = bytes.data();
        ctx.size = bytes.size();
        if (objects > 0) {
            for (auto &e : objs) e.offset = -1;
            ctx.objs = objs.data();
            ctx.obj_cap = static_cast<int64_t>(objs.size());
        }
        ctx.root = ctx.info = ctx.prev = -1;
    }
    std::vector<uint8_t> bytes;
    std::vector<xref_entry> objs;
    ppdf_ctx ctx;
};

} // namespace pdftest
