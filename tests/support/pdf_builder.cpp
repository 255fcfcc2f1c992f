// pdf_builder.cpp - the test-side PDF builder and temporary files.
#include "pdf_builder.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pdftest {

namespace {

// Assembles PDF files as strings and handles the temporary files that tests put them in. Stream
// helpers produce object bodies, PdfBuilder numbers and joins them while noting where each starts,
// and build() turns those positions into the table and trailer. The ready-made documents are built
// on top of this, and the damaging helpers work on the finished text, so the offsets in it no
// longer match or are cut away.
std::string compress_with(const std::string &data, int level, int strategy, int window_bits)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, window_bits, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The bound plus some slack lets a single Z_FINISH call take all the input; anything but
    // Z_STREAM_END is then an error, not a request for more room.
    std::string out(deflateBound(&zs, data.size()) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    // Ends the stream before the check so that the throw leaks nothing; total_out stays readable
    // afterwards.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(zs.total_out);
    return out;
}

} // namespace

std::string zlib_compress(const std::string &data, int level, int strategy)
{
    return compress_with(data, level, strategy, 15);
}

std::string deflate_raw(const std::string &data, int level, int strategy)
{
    // Negative window bits make zlib leave out its header and checksum.
    return compress_with(data, level, strategy, -15);
}

std::string stream_obj(const std::string &data, const std::string &extra_dict)
{
    // The length counts the data alone, not the newline written before endstream.
    std::string dict = "<< /Length " + std::to_string(data.size());
    if (!extra_dict.empty()) dict += " " + extra_dict;
    return dict + " >>\nstream\n" + data + "\nendstream";
}

std::string flate_stream_obj(const std::string &data, const std::string &extra_dict)
{
    std::string extra = "/Filter /FlateDecode";
    if (!extra_dict.empty()) extra += " " + extra_dict;
    return stream_obj(zlib_compress(data), extra);
}

int PdfBuilder::add(const std::string &body)
{
    // One past the highest number in use; gaps left by set() are not filled.
    int num = objects.empty() ? 1 : objects.rbegin()->first + 1;
    objects[num] = body;
    return num;
}

void PdfBuilder::set(int num, const std::string &body) { objects[num] = body; }

std::string PdfBuilder::build_body()
{
    std::string out = header;
    // Offsets are rebuilt on each call, so objects changed between builds leave no stale
    // positions. They count from the start of the header.
    offsets_.clear();
    for (const auto &[num, body] : objects) {
        offsets_[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    return out;
}

std::string PdfBuilder::build()
{
    // Must come first: the table below reads the offsets this call records.
    std::string out = build_body();
    // One more than the highest number, since the table also lists object 0.
    int size = objects.empty() ? 1 : objects.rbegin()->first + 1;
    xref_offset_ = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n";
    char entry[32];
    for (int i = 0; i < size; i++) {
        auto it = offsets_.find(i);
        // Unused numbers become free entries, so gaps are allowed. Both formats give 10 + 1 + 5 +
        // 1 + 1 + 2 = 20 bytes, the fixed size that lets a reader find an entry by its number.
        if (it == offsets_.end())
            snprintf(entry, sizeof entry, "%010d %05d f\r\n", 0, i == 0 ? 65535 : 0);
        else
            snprintf(entry, sizeof entry, "%010zu %05d n\r\n", it->second, 0);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(size);
    if (!trailer_extra.empty()) out += " " + trailer_extra;
    out += " >>\nstartxref\n" + std::to_string(xref_offset_) + "\n%%EOF\n";
    return out;
}

std::string simple_pdf(const std::string &content, const std::string &info)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
             "/Resources << /Font << /F1 6 0 R >> >> /Contents 4 0 R >>");
    b.set(4, flate_stream_obj(content));
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.trailer_extra = "/Root 1 0 R";
    // Without info, number 5 stays a gap and is listed as free.
    if (!info.empty()) {
        b.set(5, "<< " + info + " >>");
        b.trailer_extra += " /Info 5 0 R";
    }
    return b.build();
}

// Returns the builder rather than the file, so a caller can still change objects or choose between
// build() and build_body(). The texts go into literal strings unescaped, so parentheses in them
// must balance.
PdfBuilder pages_last(const std::string (&texts)[3])
{
    PdfBuilder b;
    b.set(1, "<< /Title (Damaged report) /Producer (test) >>");
    b.set(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int page[3] = {2, 5, 7};
    for (int k = 0; k < 3; k++) {
        // Object 3 is the font, so page 2 has its content in 4; pages 5 and 7 use the next number,
        // 6 and 8.
        const int content = page[k] == 2 ? 4 : page[k] + 1;
        b.set(page[k], "<< /Type /Page /Parent 9 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                           std::to_string(content) + " 0 R >>");
        b.set(content, flate_stream_obj("BT /F1 12 Tf 72 700 Td (" + texts[k] + ") Tj ET"));
    }
    b.set(9, "<< /Type /Pages /Kids [2 0 R 5 0 R 7 0 R] /Count 3 >>");
    b.set(10, "<< /Type /Catalog /Pages 9 0 R >>");
    b.trailer_extra = "/Root 10 0 R /Info 1 0 R";
    return b;
}

std::string shifted(const std::string &f)
{
    const size_t at = f.find('\n') + 1;
    // A comment line of 1 + 298 + 1 = 300 bytes, which a PDF reader skips as white space.
    return f.substr(0, at) + "%" + std::string(298, 'x') + "\n" + f.substr(at);
}

std::string cut_before(const std::string &f, int num)
{
    // The leading newline keeps 1 from matching inside "11 0 obj", and the + 1 keeps that newline
    // in the result. If the object is not found, npos + 1 wraps to 0 and the result is empty.
    return f.substr(0, f.find("\n" + std::to_string(num) + " 0 obj") + 1);
}

std::string encrypted_pdf(const std::string &title)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.set(5, "<< /Title (" + title + ") >>");
    b.set(7, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
    b.trailer_extra = "/Root 1 0 R /Info 5 0 R /Encrypt 7 0 R";
    return b.build();
}

TempDir::TempDir()
{
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/folionym-test-XXXXXX";
    char *p = mkdtemp(tmpl);
    if (!p) throw std::runtime_error("mkdtemp");
    path = p;
}

TempDir::~TempDir()
{
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
    std::string full = path + "/" + name;
    // Replaces an existing file of that name; the stream closes on return, so the bytes are
    // flushed before the caller uses the path.
    std::ofstream f(full, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened gives an empty string, just as an empty file does; exists() can
    // tell a missing one apart.
    ss << f.rdbuf();
    return ss.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    // lstat looks at a link itself instead of following it. Any failure counts as not existing.
    return lstat(path.c_str(), &st) == 0;
}

} // namespace pdftest
