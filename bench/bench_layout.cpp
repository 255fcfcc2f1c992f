// bench_layout.cpp - what the layout reading of the first pages costs on
// top of "folionym suggest" over a set of real PDF files.
//
// Files: the non-option arguments, else the colon-separated list in
// FOLIONYM_BENCH_PDFS, else up to 120 PDFs spread over those found under
// /usr/share/doc and /usr/share/R.  Three timings over the whole set: the
// plain suggestion (folionym_suggest, strategy 0), the reader alone
// (pdf_read without layout, as the suggestion reads) and the reader with
// the layout reading.  After the benchmarks a summary gives the layout
// reading's share: (with layout - without) / suggest, each the sum over
// the files of the best round in processor time, the rounds of the three
// kinds taken in blocks and cycles (see main).  The target is at most
// 10 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include <folionym/folionym.h>
#include "layout/layout.h"
#include "pdf/pdf_internal.h"

namespace {

std::vector<std::string> g_files;

// Up to 120 of the Debian PDFs, spread over the sorted list.
void find_default_files()
{
    const std::vector<std::string> all = bench_debian_pdfs();
    size_t want = 120, step = all.size() > want ? all.size() / want : 1;
    for (size_t i = 0; i < all.size() && g_files.size() < want; i += step) g_files.push_back(all[i]);
}

struct records {
    std::unique_ptr<ppdf_result> r = std::make_unique<ppdf_result>();
    std::unique_ptr<lay_text> t = std::make_unique<lay_text>();
};

void suggest_all()
{
    for (const auto &f : g_files) benchmark::DoNotOptimize(folionym_suggest(f.c_str(), 0));
}

void read_all(records &rec, bool layout)
{
    for (const auto &f : g_files) benchmark::DoNotOptimize(layout ? layout_read_file(f.c_str(), nullptr, rec.r.get(), rec.t.get())
                                                                        : pdf_read(f.c_str(), nullptr, rec.r.get()));
}

void BM_SuggestPlain(benchmark::State &state)
{
    for (auto _ : state) suggest_all();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * g_files.size()));
}

void BM_ReadWithoutLayout(benchmark::State &state)
{
    records rec;
    for (auto _ : state) read_all(rec, false);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * g_files.size()));
}

void BM_ReadWithLayout(benchmark::State &state)
{
    records rec;
    for (auto _ : state) read_all(rec, true);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * g_files.size()));
}

BENCHMARK(BM_SuggestPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWithoutLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWithLayout)->Unit(benchmark::kMillisecond);

// Processor time of the process in milliseconds: other work on a busy
// machine does not count.
double cpu_ms()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    g_files = bench_named_files(argc, argv);
    if (g_files.empty()) find_default_files();
    if (g_files.empty()) {
        fputs("bench_layout: no PDF files found\n", stderr);
        return 1;
    }
    folionym_init();
    benchmark::RunSpecifiedBenchmarks();
    // Per file, blocks of three rounds of one kind (suggest, read, read
    // with layout) in turn, three cycles of the three blocks, and the best
    // round of each kind: a busy spell of the machine then spoils one round
    // of one file, not a whole measurement.  Blocks rather than single
    // calls in turn: the allocator's state after one kind of call (whether
    // the multi-megabyte buffers of a large file come from pages already
    // mapped) changes the next call's time by up to a third on the largest
    // files, and in turn it would be charged to whichever call follows; in
    // a block only the first round follows another kind.  Cycles rather
    // than one block of each: the time of a large file drifts from one
    // block to the next by about as much as the layout reading of thirty
    // small files costs, and taken in a row that drift went to the last
    // block alone.  The few files whose reading takes more than 5 ms, half
    // of the whole time, run eight cycles.  The sums over the files count.
    // As a check, the median over the cycles of (best round with layout -
    // best round without) of each file is summed too.
    records rec;
    double suggest = 0, without = 0, with = 0, median_sum = 0;
    auto best_of = [](int rounds, auto &&call) {
        double best = 1e300;
        for (int round = 0; round < rounds; round++) {
            double t0 = cpu_ms();
            call();
            best = std::min(best, cpu_ms() - t0);
        }
        return best;
    };
    for (const auto &f : g_files) {
        const char *path = f.c_str();
        auto read_plain = [&] { benchmark::DoNotOptimize(pdf_read(path, nullptr, rec.r.get())); };
        auto read_layout = [&] { benchmark::DoNotOptimize(layout_read_file(path, nullptr, rec.r.get(), rec.t.get())); };
        const int cycles = best_of(1, read_plain) > 5 ? 8 : 3;
        double s = 1e300, a = 1e300, b = 1e300;
        std::vector<double> diff;
        for (int c = 0; c < cycles; c++) {
            s = std::min(s, best_of(3, [&] { benchmark::DoNotOptimize(folionym_suggest(path, 0)); }));
            const double ac = best_of(3, read_plain), bc = best_of(3, read_layout);
            a = std::min(a, ac);
            b = std::min(b, bc);
            diff.push_back(bc - ac);
        }
        std::sort(diff.begin(), diff.end());
        suggest += s;
        without += a;
        with += b;
        median_sum += cycles % 2 ? diff[cycles / 2] : (diff[cycles / 2 - 1] + diff[cycles / 2]) / 2;
    }
    printf("files: %zu\nsuggest: %.1f ms, read: %.1f ms, read with layout: %.1f ms\n", g_files.size(), suggest, without,
           with);
    printf("layout reading adds %.1f %% to suggest (target: at most 10 %%)\n", 100.0 * (with - without) / suggest);
    printf("check: the medians of the per-cycle differences add %.1f %%\n", 100.0 * median_sum / suggest);
    folionym_cleanup();
    benchmark::Shutdown();
    return 0;
}
