// pdf_builder.h - builds PDF files in memory for tests: numbered objects,
// streams (optionally zlib-compressed), a classic cross-reference table
// with correct offsets, a trailer and startxref.  Each test shows its input.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pdftest {

// zlib (RFC 1950) compression of data with the given level and strategy.
std::string zlib_compress(const std::string &data, int level = 6, int strategy = 0);
// Raw DEFLATE (RFC 1951, no header) compression.
std::string deflate_raw(const std::string &data, int level = 6, int strategy = 0);

// "<< /Length n extra >>\nstream\n" data "\nendstream"
std::string stream_obj(const std::string &data, const std::string &extra_dict = "");
// The same with the data zlib-compressed and /Filter /FlateDecode.
std::string flate_stream_obj(const std::string &data, const std::string &extra_dict = "");

struct PdfBuilder {
    std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Object number -> body (the text between "N 0 obj\n" and "\nendobj").
    std::map<int, std::string> objects;
    // Entries of the trailer dictionary other than /Size, e.g. "/Root 1 0 R".
    std::string trailer_extra;

    // Adds an object with the next free number and returns that number.
    int add(const std::string &body);
    // Sets the body of object num.
    void set(int num, const std::string &body);

    // The file with a classic cross-reference table (20-byte entries) of
    // all objects, the trailer and startxref.  offsets() gives where each
    // object starts in it.
    std::string build();
    // Only the header and the objects, no cross-reference data.
    std::string build_body();

    const std::map<int, size_t> &offsets() const { return offsets_; }
    size_t xref_offset() const { return xref_offset_; }

  private:
    std::map<int, size_t> offsets_;
    size_t xref_offset_ = 0;
};

// A one-page document: catalog 1, pages 2, page 3, content 4 (the given
// content stream, compressed), Info 5 when info is not empty (the text
// between << and >>, e.g. "/Title (Report)"), font 6 named /F1.
std::string simple_pdf(const std::string &content, const std::string &info = "");

// Three pages showing the texts in Helvetica: Info 1, page 2 (content 4),
// font 3, page 5 (content 6), page 7 (content 8), the page tree 9 and the
// catalog 10.  Info comes first and the tree and catalog last, as Chromium
// and many other writers order them, so that a cut-off tail takes the tree
// but leaves the pages.
PdfBuilder pages_last(const std::string (&texts)[3]);
// 300 bytes inserted after the header line: every offset is 300 short,
// and a reader rebuilds the object table from the objects themselves.
std::string shifted(const std::string &f);
// The file cut right before object num: the objects after it, the table
// and the trailer are gone.
std::string cut_before(const std::string &f, int num);

// A one-page document whose trailer names an /Encrypt dictionary that no
// password opens; the Info title stays readable, as in many real
// encrypted files.
std::string encrypted_pdf(const std::string &title);

// A file under a fresh temporary directory that the test removes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path;
    // Writes bytes to path/name and returns the full path.
    std::string write(const std::string &name, const std::string &bytes) const;
};

std::string read_file(const std::string &path);
// True when something (a dangling symbolic link included) has this name.
bool exists(const std::string &path);

} // namespace pdftest
