// xref_builder.cpp - files with cross-reference streams and object
// streams for tests, and a parse context over given bytes.
#include "xref_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "pdf_builder.h"

namespace pdftest {

// Bytes go out from the highest down, and values too wide for their field lose their high bytes.
// Row {1, 0x1234, 0} with widths 1, 4, 2 gives 01 00 00 12 34 00 00. Positions from 8 up are
// written as zero, because shifting a 64-bit value that far is undefined.
std::string pack_rows(const std::vector<XrefRow> &rows, std::array<int, 3> w)
{
    std::string out;
    for (const XrefRow &r : rows) {
        const uint64_t f[3] = {r.type, r.f2, r.f3};
        for (int i = 0; i < 3; i++)
            for (int b = w[i] - 1; b >= 0; b--)
                out += static_cast<char>(b >= 8 ? 0 : (f[i] >> (8 * b)) & 0xFF);
    }
    return out;
}

// columns must be positive, or the loop would not advance. With 2 columns, 01 05 01 07 becomes 02
// 01 05 02 00 02.
std::string png_up(const std::string &data, int columns)
{
    std::string out;
    // The first row has none above it and is differenced against zeros.
    std::string above(static_cast<size_t>(columns), '\0');
    for (size_t at = 0; at < data.size(); at += static_cast<size_t>(columns)) {
        std::string row = data.substr(at, static_cast<size_t>(columns));
        // A short last row is filled up with zeros to full width.
        row.resize(static_cast<size_t>(columns), '\0');
        out += '\x02';
        for (int i = 0; i < columns; i++)
            out += static_cast<char>(static_cast<uint8_t>(row[i]) - static_cast<uint8_t>(above[i]));
        // Keeps the original bytes, not the differences, because the decoder adds to the row it
        // has already restored.
        above = row;
    }
    return out;
}

ObjStmData objstm_data(const std::vector<std::pair<int, std::string>> &objs)
{
    std::string head, bodies;
    for (const auto &[num, body] : objs) {
        // Offsets count from the first body, not from the start of the data. Objects 4 "<<>>" and
        // 6 "12" give the header "4 0 6 5 ", so first is 8.
        head += std::to_string(num) + " " + std::to_string(bodies.size()) + " ";
        bodies += body + " ";
    }
    return {head + bodies, static_cast<int>(head.size()), static_cast<int>(objs.size())};
}

std::string objstm_obj(const std::vector<std::pair<int, std::string>> &objs, const std::string &extra)
{
    const ObjStmData d = objstm_data(objs);
    std::string dict = "/Type /ObjStm /N " + std::to_string(d.n) + " /First " + std::to_string(d.first);
    if (!extra.empty()) dict += " " + extra;
    return flate_stream_obj(d.data, dict);
}

std::string xref_stream_obj(const std::string &rows, const std::string &dict, bool compress,
                            int predictor_columns)
{
    std::string data = rows;
    std::string d = "/Type /XRef";
    if (!dict.empty()) d += " " + dict;
    if (predictor_columns > 0) {
        // The predictor runs before compression, since a reader inflates first and then undoes the
        // row differences.
        data = png_up(rows, predictor_columns);
        d += " /DecodeParms << /Columns " + std::to_string(predictor_columns) + " /Predictor 12 >>";
    }
    return compress ? flate_stream_obj(data, d) : stream_obj(data, d);
}

void XrefStreamPdf::pack(int stream, const std::vector<std::pair<int, std::string>> &objs)
{
    objects[stream] = objstm_obj(objs);
    // The index is the position in objs, which is also the order of the header pairs objstm_data
    // writes. Replacing a stream does not remove numbers listed by an earlier call.
    for (size_t i = 0; i < objs.size(); i++) packed[objs[i].first] = {stream, static_cast<int>(i)};
}

// The stream is appended to the output and not stored in objects, so a repeated call gives the
// same file.
std::string XrefStreamPdf::build()
{
    std::string out = header;
    offsets_.clear();
    int top = 0;
    for (const auto &[num, body] : objects) {
        offsets_[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
        top = std::max(top, num);
    }
    // Packed objects need rows too, and their numbers may lie above those of the direct ones.
    for (const auto &entry : packed) top = std::max(top, entry.first);
    // With a highest number of 6 and xref_num 0, the stream becomes object 7 and /Size is 8.
    const int xn = xref_num ? xref_num : top + 1;
    const int size = std::max(top, xn) + 1;
    // The stream lists itself, so its offset must be fixed before the rows are packed; it will
    // start right at the current end.
    xref_offset_ = out.size();
    std::vector<XrefRow> rows;
    // One row per number from 0, as there is no /Index by default. The stream's own number wins,
    // then a direct object, then a packed one; the rest are free.
    for (int i = 0; i < size; i++) {
        if (i == xn)
            rows.push_back({1, xref_offset_, 0});
        else if (auto o = offsets_.find(i); o != offsets_.end())
            rows.push_back({1, o->second, 0});
        else if (auto p = packed.find(i); p != packed.end())
            rows.push_back({2, static_cast<uint64_t>(p->second.first),
                            static_cast<uint64_t>(p->second.second)});
        else
            rows.push_back({0, 0, 0});
    }
    std::string dict = "/Size " + std::to_string(size) + " /W [" + std::to_string(w[0]) + " " +
                       std::to_string(w[1]) + " " + std::to_string(w[2]) + "]";
    if (!dict_extra.empty()) dict += " " + dict_extra;
    // A predictor row is exactly one entry wide.
    const int columns = w[0] + w[1] + w[2];
    const std::string body = xref_stream_obj(pack_rows(rows, w), dict, compress, predictor ? columns : 0);
    out += std::to_string(xn) + " 0 obj\n" + body + "\nendobj\n";
    out += "startxref\n" + std::to_string(xref_offset_) + "\n%%EOF\n";
    return out;
}

// The earlier bytes stay as they are, so offsets already in them remain valid, and the new
// startxref becomes the last one.
std::string append_section(std::string file, int num, const std::string &body, size_t *offset)
{
    const size_t at = file.size();
    if (offset) *offset = at;
    file += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    file += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return file;
}

std::string zero_startxref(std::string file)
{
    // Searches from the end, because a file with appended sections holds several.
    size_t at = file.rfind("startxref");
    if (at == std::string::npos) throw std::runtime_error("no startxref");
    // Steps over the nine letters of "startxref"; then blanks are skipped and digits overwritten
    // one for one, so the file keeps its length.
    at += 9;
    while (at < file.size() && (file[at] == '\r' || file[at] == '\n' || file[at] == ' ')) at++;
    while (at < file.size() && file[at] >= '0' && file[at] <= '9') file[at++] = '0';
    return file;
}

TestCtx::TestCtx(const std::string &bytes) : result(new ppdf_result{})
{
    // ok records whether the setup succeeded; tests should check it before using ctx.
    ok = ctx_init_copy(&ctx, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), result.get()) != 0;
}

TestCtx::~TestCtx()
{
    // Runs only after a successful setup, and before the result member is destroyed.
    if (ok) ctx_release(&ctx);
}

void TestCtx::place(int64_t num, int64_t offset)
{
    xref_entry *e = ctx_obj_slot(&ctx, num);
    if (!e) throw std::runtime_error("object number out of range");
    // A negative offset marks an entry not yet placed, so moving an object does not count it
    // twice.
    if (e->offset < 0) ctx.obj_known++;
    e->offset = offset;
}

void TestCtx::mark_packed(int64_t num, int64_t stream)
{
    xref_entry *e = ctx_obj_slot(&ctx, num);
    if (!e) throw std::runtime_error("object number out of range");
    // Sets only the two stream fields; the entry's offset and obj_known are left alone.
    e->in_objstm = 1;
    e->objstm = stream;
}

std::string TestCtx::text_at(int64_t pos, size_t n) const
{
    // A position outside the buffer gives an empty string, and n is cut to the bytes that remain.
    if (pos < 0 || static_cast<size_t>(pos) > ctx.size) return {};
    const size_t avail = ctx.size - static_cast<size_t>(pos);
    return std::string(reinterpret_cast<const char *>(ctx.data) + pos, n < avail ? n : avail);
}

} // namespace pdftest
