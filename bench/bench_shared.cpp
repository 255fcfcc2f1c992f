// bench_shared.cpp - parse time of documents whose pages share work: 20,000
// pages sharing one font with a large /Differences array, the same pages
// sharing one large ToUnicode CMap, and 20,000 pages inheriting one 1 MB
// /Resources dictionary.  Read per page, each of them is quadratic.
//
// The documents are generated in memory.  "bench_shared --write DIR"
// writes them to DIR instead (shared-differences.pdf, shared-tounicode.pdf,
// inherited-resources.pdf), so that other readers can be timed on them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>

#include "pdf/pdf_internal.h"

namespace {

constexpr int kPages = 20000;

// Concatenation by appending (g++ 12 reports false overlaps in chains of
// std::string operator+ at -O3).
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

std::string num(long long v) { return std::to_string(v); }

// A classic file of the given objects, /Root 1 0 R.
std::string build(const std::map<int, std::string> &objects)
{
    std::string out = "%PDF-1.7\n";
    std::map<int, size_t> offs;
    int top = 0;
    for (const auto &[num, body] : objects) {
        offs[num] = out.size();
        out += cat({std::to_string(num), " 0 obj\n", body, "\nendobj\n"});
        top = num;
    }
    const size_t x = out.size();
    out += cat({"xref\n0 ", std::to_string(top + 1), "\n"});
    char e[32];
    for (int n = 0; n <= top; n++) {
        auto it = offs.find(n);
        snprintf(e, sizeof e, "%010zu 00000 %c\r\n", it == offs.end() ? size_t{0} : it->second,
                 it == offs.end() ? 'f' : 'n');
        out += e;
    }
    out += cat({"trailer\n<< /Size ", std::to_string(top + 1), " /Root 1 0 R >>\nstartxref\n", std::to_string(x),
                "\n%%EOF\n"});
    return out;
}

std::string stream(const std::string &data)
{
    return cat({"<< /Length ", std::to_string(data.size()), " >>\nstream\n", data, "\nendstream"});
}

// Catalog, page tree, one shared content stream and kPages pages; the
// caller adds the font (object 5) and whatever resources it needs.  The
// root has two kids of kPages / 2 pages each (a Kids array counts at most
// 10,000 entries).
std::map<int, std::string> pages(const std::string &page_resources, const std::string &tree_resources)
{
    std::map<int, std::string> o;
    o[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids[2];
    for (int k = 0; k < kPages; k++) {
        const int n = 100 + k, parent = 10 + k % 2;
        kids[k % 2] += cat({num(n), " 0 R "});
        o[n] = cat({"<< /Type /Page /Parent ", num(parent), " 0 R ", page_resources, " /Contents 3 0 R >>"});
    }
    for (int i = 0; i < 2; i++)
        o[10 + i] = cat({"<< /Type /Pages /Parent 2 0 R /Kids [", kids[i], "] /Count ", num(kPages / 2), " >>"});
    o[2] = cat({"<< /Type /Pages ", tree_resources, " /Kids [10 0 R 11 0 R] /Count ", num(kPages), " >>"});
    // Blank text: no page stores a line, so the result never fills up and
    // every page loads its fonts.
    o[3] = stream("BT /F1 12 Tf 72 700 Td ( ) Tj ET");
    return o;
}

std::string shared_differences()
{
    auto o = pages("/Resources << /Font << /F1 5 0 R >> >>", "");
    std::string diff = "[";
    for (int i = 0; i < 100000; i++) diff += cat({" ", num(i % 256), " /uni", num(4000 + i % 5000)});
    o[5] = cat({"<< /Type /Font /Subtype /Type1 /Encoding << /Differences ", diff, " ] >> >>"});
    return build(o);
}

std::string shared_tounicode()
{
    auto o = pages("/Resources << /Font << /F1 5 0 R >> >>", "");
    std::string cmap = "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    char e[48];
    for (int block = 0; block < 200; block++) {
        cmap += "100 beginbfchar\n";
        for (int i = 0; i < 100; i++) {
            const int code = block * 100 + i;
            snprintf(e, sizeof e, "<%04X> <%04X>\n", code, 0x4E00 + code);
            cmap += e;
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\n";
    o[6] = stream(cmap);
    o[5] = "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /ToUnicode 6 0 R >>";
    return build(o);
}

std::string inherited_resources()
{
    std::string big = "/ExtGState <<";
    for (int i = 0; big.size() < (1u << 20); i++) big += cat({" /GS", num(i), " << /LW 1 /CA 0.5 >>"});
    auto o = pages("", cat({"/Resources << ", big, " >> /Font << /F1 5 0 R >> >>"}));
    o[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return build(o);
}

void parse(benchmark::State &state, std::string (*make)())
{
    const std::string pdf = make();
    auto r = std::make_unique<ppdf_result>();
    for (auto _ : state) {
        if (ppdf_parse_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), r.get()) != 1 ||
            r->page_count != kPages) {
            state.SkipWithError("the document did not parse");
            return;
        }
    }
    state.counters["pages"] = r->page_count;
    state.counters["MB"] = static_cast<double>(pdf.size()) / 1e6;
}

BENCHMARK_CAPTURE(parse, shared_differences, shared_differences)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, shared_tounicode, shared_tounicode)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, inherited_resources, inherited_resources)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--write") == 0) {
        const std::string dir = argv[2];
        std::ofstream(cat({dir, "/shared-differences.pdf"}), std::ios::binary) << shared_differences();
        std::ofstream(cat({dir, "/shared-tounicode.pdf"}), std::ios::binary) << shared_tounicode();
        std::ofstream(cat({dir, "/inherited-resources.pdf"}), std::ios::binary) << inherited_resources();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
