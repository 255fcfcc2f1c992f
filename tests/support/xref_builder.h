// xref_builder.h - builds PDF files whose object table is a
// cross-reference stream (entries packed with /W, optionally in the PNG
// predictor 12 layout) and whose objects may sit in object streams, all
// with correct offsets; plus a parse context over given bytes for tests
// that call the reader's internals directly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf_internal.h"

namespace pdftest {

// One cross-reference stream entry: type, field 2, field 3.
struct XrefRow {
    uint64_t type;
    uint64_t f2;
    uint64_t f3;
};

// The rows packed big-endian with the given field widths (a width of 0
// writes nothing for that field).
std::string pack_rows(const std::vector<XrefRow> &rows, std::array<int, 3> w);
// Rows of `columns` bytes as PNG predictor 12 writes them: each prefixed
// with filter type 2 (Up) and stored as its difference to the row above.
std::string png_up(const std::string &data, int columns);

// The decoded content of an object stream: the header pairs "num offset"
// then the object bodies, each followed by a space; `first` is the
// header's length.
struct ObjStmData {
    std::string data;
    int first;
    int n;
};
ObjStmData objstm_data(const std::vector<std::pair<int, std::string>> &objs);
// An object stream object body: << /Type /ObjStm /N /First extra >> and
// the FlateDecode-compressed content.
std::string objstm_obj(const std::vector<std::pair<int, std::string>> &objs, const std::string &extra = "");

// "<< /Type /XRef dict [/DecodeParms] /Length >>" stream of the entry
// bytes, optionally compressed; predictor_columns > 0 stores the rows
// with png_up and names /Predictor 12 with those /Columns.
std::string xref_stream_obj(const std::string &rows, const std::string &dict, bool compress = true,
                            int predictor_columns = 0);

// A whole file whose objects are listed by one cross-reference stream.
struct XrefStreamPdf {
    std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Objects written directly: number -> body.
    std::map<int, std::string> objects;
    // Objects inside object streams: number -> (object stream, index).
    std::map<int, std::pair<int, int>> packed;
    // More entries of the stream dictionary, e.g. "/Root 1 0 R".
    std::string dict_extra;
    std::array<int, 3> w{1, 4, 2};
    bool predictor = false;
    bool compress = true;
    // Number of the cross-reference stream object; 0 = the next free one.
    int xref_num = 0;

    void set(int num, const std::string &body) { objects[num] = body; }
    // Writes objs into object stream `stream` and lists them as packed.
    void pack(int stream, const std::vector<std::pair<int, std::string>> &objs);
    std::string build();

    const std::map<int, size_t> &offsets() const { return offsets_; }
    size_t xref_offset() const { return xref_offset_; }

  private:
    std::map<int, size_t> offsets_;
    size_t xref_offset_ = 0;
};

// Appends object num (body) to file and a startxref naming it; *offset,
// when given, receives where the object starts.
std::string append_section(std::string file, int num, const std::string &body, size_t *offset = nullptr);

// Overwrites the digits after the last startxref with zeros of the same
// count, as a damaged or carelessly edited file has them.
std::string zero_startxref(std::string file);

// A parse context over a heap copy of the bytes (ctx_init), with its
// result record; released on destruction.
struct TestCtx {
    explicit TestCtx(const std::string &bytes);
    ~TestCtx();
    TestCtx(const TestCtx &) = delete;
    TestCtx &operator=(const TestCtx &) = delete;

    ppdf_ctx ctx{};
    std::unique_ptr<ppdf_result> result;
    bool ok = false;

    // Places object num at offset as a classic table would.
    void place(int64_t num, int64_t offset);
    // Lists object num as stored in object stream stream.
    void mark_packed(int64_t num, int64_t stream);
    int64_t offset(int64_t num) const { return num < ctx.obj_cap ? ctx.objs[num].offset : -1; }
    // The buffer's text from pos (to the end of the valid bytes).
    std::string text_at(int64_t pos, size_t n) const;
};

} // namespace pdftest
