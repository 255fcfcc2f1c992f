// bench_ocr.cpp - what naming a scanned document costs: folionym_suggest
// in the best-name mode on image-only PDFs, whose page 1 is read with OCR.
//
// Files: the arguments, else the scan fixtures of the tests.  The OCR
// part is the one built beside the library (or $FOLIONYM_OCR_PLUGIN).
// One benchmark per file, then a summary of the processor and wall time
// per scanned page.  The target is at most 2 s of wall time per page on
// one thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <folionym/folionym.h>
#include "ocr/ocr_plugin.h"

namespace {

std::vector<std::string> g_files;

void suggest_scan(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) benchmark::DoNotOptimize(folionym_suggest(path.c_str(), FOLIONYM_SMART));
    state.SetLabel(folionym_suggest(path.c_str(), FOLIONYM_SMART));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (!getenv(FOLIONYM_OCR_ENV) && BENCH_OCR_PLUGIN[0]) setenv(FOLIONYM_OCR_ENV, BENCH_OCR_PLUGIN, 1);
    for (int i = 1; i < argc; i++) g_files.push_back(argv[i]);
    if (g_files.empty())
        for (const auto &e : std::filesystem::directory_iterator(BENCH_OCR_FIXTURES))
            if (e.path().extension() == ".pdf") g_files.push_back(e.path().string());
    for (const auto &f : g_files)
        benchmark::RegisterBenchmark(std::filesystem::path(f).filename().c_str(), suggest_scan, f)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    // One more round over every file, timed whole.
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    for (const auto &f : g_files) benchmark::DoNotOptimize(folionym_suggest(f.c_str(), FOLIONYM_SMART));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    if (!g_files.empty())
        printf("%zu scans: %.2f s wall, %.2f s processor per page\n", g_files.size(), wall / g_files.size(),
               cpu / g_files.size());
    benchmark::Shutdown();
    return 0;
}
