// bench_inflate.cpp - throughput of sx_inflate against zlib on real
// FlateDecode streams taken from PDF files at run time.
//
// Files: the non-option arguments, else the colon-separated list in
// FOLIONYM_BENCH_PDFS, else up to eight PDFs spread over those found under
// /usr/share/doc and /usr/share/R (all of them when FOLIONYM_BENCH_ALL is
// set).  Streams are found with a plain scan
// for "stream" ... "endstream" and kept when zlib inflates them to the
// end; each is checked to decode to the same bytes with both decoders
// before anything is timed.  Page content streams and all other streams
// (fonts, images, cross-reference and object streams, CMaps) are timed as
// two sets.  Throughput counts decoded bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include <folionym/flate.h>

namespace {

struct Stream {
    std::string deflate; // raw DEFLATE bytes, zlib header removed
    size_t out_size;
};

struct StreamSet {
    std::vector<Stream> streams;
    size_t out_total = 0;
    size_t in_total = 0;
    size_t out_max = 0;
};

StreamSet g_content, g_other;

std::string read_all(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Inflates zlib data with zlib; false unless it reaches the stream end.
bool zlib_inflate_all(std::string_view in, std::string *out, size_t *consumed)
{
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    out->clear();
    char buf[65536];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out->append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK && out->size() < (size_t{256} << 20));
    *consumed = zs.total_in;
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

void add_stream(StreamSet *set, std::string deflate, size_t out_size)
{
    set->in_total += deflate.size();
    set->out_total += out_size;
    set->out_max = std::max(set->out_max, out_size);
    set->streams.push_back({std::move(deflate), out_size});
}

// Scans one file for zlib-compressed stream data.  The dictionary text is
// taken back to the preceding "obj"; a stream counts as page content when
// that text has no /Type, /Subtype or /LengthN and the data is no CMap.
size_t extract(const std::string &file, size_t *mismatches)
{
    size_t found = 0;
    std::string out(1, '\0');
    std::vector<uint8_t> check;
    for (size_t p = file.find("stream"); p != std::string::npos; p = file.find("stream", p + 6)) {
        if (p >= 3 && file.compare(p - 3, 3, "end") == 0) continue;
        size_t ds = p + 6;
        if (ds < file.size() && file[ds] == '\r') ds++;
        if (ds < file.size() && file[ds] == '\n') ds++;
        if (file.size() - ds < 2) continue;
        const auto b0 = static_cast<uint8_t>(file[ds]), b1 = static_cast<uint8_t>(file[ds + 1]);
        if ((b0 & 0x0F) != 8 || (b0 * 256 + b1) % 31 != 0) continue;
        const size_t es = file.find("endstream", ds);
        if (es == std::string::npos) continue;
        std::string_view raw(file.data() + ds + 2, es - ds - 2);
        size_t used = 0;
        if (!zlib_inflate_all(raw, &out, &used)) continue;

        check.assign(out.size() + 1, 0);
        const int64_t got = sx_inflate(reinterpret_cast<const uint8_t *>(raw.data()), used, check.data(), out.size());
        if (got != static_cast<int64_t>(out.size()) || memcmp(check.data(), out.data(), out.size()) != 0) {
            ++*mismatches;
            continue;
        }
        const size_t obj = file.rfind("obj", p);
        const std::string_view dict =
            obj != std::string::npos && p - obj < 4096 ? std::string_view(file).substr(obj, p - obj) : "";
        const bool content = dict.find("/Type") == std::string_view::npos &&
                             dict.find("/Subtype") == std::string_view::npos &&
                             dict.find("/Length1") == std::string_view::npos &&
                             dict.find("/Length2") == std::string_view::npos &&
                             out.find("begincmap") == std::string::npos;
        add_stream(content ? &g_content : &g_other, std::string(raw.substr(0, used)), out.size());
        found++;
    }
    return found;
}

// Up to eight of the Debian PDFs between 20 KB and 30 MB, spread over
// the sorted list; all of them (of any size) when every is set.
std::vector<std::string> default_files(bool every)
{
    std::vector<std::string> all;
    for (std::string &path : bench_debian_pdfs()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (!ec && (every || (size > 20000 && size < (size_t{30} << 20)))) all.push_back(std::move(path));
    }
    if (every) return all;
    std::vector<std::string> picked;
    const size_t want = std::min<size_t>(8, all.size());
    for (size_t i = 0; i < want; i++) picked.push_back(all[i * all.size() / want]);
    return picked;
}

void bm_sx_inflate(benchmark::State &state, const StreamSet *set)
{
    std::vector<uint8_t> out(set->out_max + 1);
    for (auto _ : state) {
        for (const Stream &s : set->streams) {
            const int64_t got = sx_inflate(reinterpret_cast<const uint8_t *>(s.deflate.data()), s.deflate.size(),
                                           out.data(), s.out_size);
            benchmark::DoNotOptimize(got);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->out_total));
}

void bm_zlib(benchmark::State &state, const StreamSet *set)
{
    std::vector<uint8_t> out(set->out_max + 1);
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) {
        state.SkipWithError("inflateInit2");
        return;
    }
    for (auto _ : state) {
        for (const Stream &s : set->streams) {
            inflateReset(&zs);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(s.deflate.data()));
            zs.avail_in = static_cast<uInt>(s.deflate.size());
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(s.out_size);
            const int rc = inflate(&zs, Z_FINISH);
            benchmark::DoNotOptimize(rc);
        }
        benchmark::ClobberMemory();
    }
    inflateEnd(&zs);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->out_total));
}

// Console output as usual, plus the rates kept for the summary.
struct SummaryReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> files = bench_named_files(argc, argv);
    if (files.empty()) files = default_files(getenv("FOLIONYM_BENCH_ALL") != nullptr);
    size_t mismatches = 0;
    for (const std::string &f : files) {
        const size_t n = extract(read_all(f), &mismatches);
        printf("%-70s %zu streams\n", f.c_str(), n);
    }
    printf("content streams: %zu (%.2f MB -> %.2f MB), other streams: %zu (%.2f MB -> %.2f MB), "
           "sx_inflate/zlib mismatches: %zu\n",
           g_content.streams.size(), g_content.in_total / 1e6, g_content.out_total / 1e6, g_other.streams.size(),
           g_other.in_total / 1e6, g_other.out_total / 1e6, mismatches);
    if (g_content.streams.empty() && g_other.streams.empty()) {
        fprintf(stderr, "no FlateDecode streams found; name PDF files on the command line\n");
        return 1;
    }
    const std::pair<const char *, const StreamSet *> sets[] = {{"content", &g_content}, {"other", &g_other}};
    for (const auto &[name, set] : sets) {
        if (set->streams.empty()) continue;
        benchmark::RegisterBenchmark((std::string("sx_inflate/") + name).c_str(), bm_sx_inflate, set);
        benchmark::RegisterBenchmark((std::string("zlib/") + name).c_str(), bm_zlib, set);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Per set, and over all streams: the time each decoder needs for
    // both sets, as the bytes of each at its rate.
    double sx_time = 0, z_time = 0, bytes = 0;
    for (const auto &[name, set] : sets) {
        const double sx = reporter.rate[std::string("sx_inflate/") + name];
        const double z = reporter.rate[std::string("zlib/") + name];
        if (sx > 0 && z > 0) {
            printf("%-8s sx_inflate %8.1f MB/s   zlib %8.1f MB/s   sx_inflate/zlib %.2fx\n", name, sx / 1e6, z / 1e6,
                   sx / z);
            sx_time += set->out_total / sx;
            z_time += set->out_total / z;
            bytes += set->out_total;
        }
    }
    if (sx_time > 0 && z_time > 0)
        printf("%-8s sx_inflate %8.1f MB/s   zlib %8.1f MB/s   sx_inflate/zlib %.2fx\n", "all", bytes / sx_time / 1e6,
               bytes / z_time / 1e6, z_time / sx_time);
    benchmark::Shutdown();
    return mismatches == 0 ? 0 : 2;
}
