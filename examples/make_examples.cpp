// make_examples.cpp - writes the sample PDFs of examples/ with the test-side
// builder: the kinds of file folionym is for, named as scanners and browsers
// name them.  Run: make_examples DIR
#include <cstdio>
#include <string>
#include <vector>

#include "pdf_builder.h"

using pdftest::PdfBuilder;

namespace {

// Catalog 1, Pages 2, then one page per content stream, all using font F1.
std::string document(const std::vector<std::string> &pages, const std::string &info)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string kids;
    int num = 4;
    for (const std::string &content : pages) {
        int page = num++, stream = num++;
        b.set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                    "/Resources << /Font << /F1 3 0 R >> >> /Contents " +
                        std::to_string(stream) + " 0 R >>");
        b.set(stream, pdftest::flate_stream_obj(content));
        kids += std::to_string(page) + " 0 R ";
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    b.trailer_extra = "/Root 1 0 R";
    if (!info.empty()) {
        b.set(num, "<< " + info + " /Producer (folionym make_examples) >>");
        b.trailer_extra += " /Info " + std::to_string(num) + " 0 R";
    }
    return b.build();
}

bool write(const std::string &dir, const std::string &name, const std::string &bytes)
{
    std::string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: make_examples DIR\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    bool ok = true;
    // An Info title and a creation date.
    ok &= write(dir, "scan0001.pdf",
                document({"BT /F1 11 Tf 72 720 Td (ACME Holdings plc) Tj ET\n"
                          "BT /F1 22 Tf 72 680 Td (Annual Report 2025) Tj ET\n"
                          "BT /F1 11 Tf 72 640 Td (Chairman's statement) Tj ET\n"},
                         "/Title (Annual Report 2025) /CreationDate (D:20250314093000+01'00')"));
    // No Info at all: the title comes from the line in the largest font.
    ok &= write(dir, "download(3).pdf",
                document({"BT /F1 9 Tf 72 750 Td (Northwind Traders, 12 Harbour Road) Tj ET\n"
                          "BT /F1 24 Tf 72 700 Td (Invoice 42) Tj ET\n"
                          "BT /F1 10 Tf 72 660 Td (Due within 30 days.) Tj 0 -14 Td "
                          "(Thank you for your business.) Tj ET\n"},
                         ""));
    // A title written as UTF-16 with a byte-order mark, as many producers do.
    ok &= write(dir, "scan0002.pdf",
                document({"BT /F1 18 Tf 72 700 Td (Minutes of the Board Meeting) Tj ET\n"
                          "BT /F1 11 Tf 72 670 Td (Held on 5 January 2024) Tj ET\n"},
                         "/Title <FEFF004D0069006E0075007400650073002000B700200042006F0061007200640020004D0065006500740069006E0067> "
                         "/CreationDate (D:20240105)"));
    // Two pages, no title, every line in one size: no line stands out, so
    // the title is the first line.
    ok &= write(dir, "document.pdf",
                document({"BT /F1 12 Tf 72 720 Td (Packing list for the summer trip) Tj "
                          "0 -16 Td (Tent, stove, two sleeping bags) Tj "
                          "0 -16 Td (Rain jackets and boots) Tj "
                          "0 -16 Td (First aid kit) Tj ET\n",
                          "BT /F1 12 Tf 72 720 Td (Page two: maps and tickets) Tj "
                          "0 -16 Td (Train leaves at 7:40) Tj ET\n"},
                         ""));
    if (!ok) {
        fprintf(stderr, "make_examples: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
