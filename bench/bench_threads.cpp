// bench_threads.cpp - what reading with several threads gains: smart
// suggestions (as the folionym command makes them) for a set of real PDF
// files, with 1, 2, 4, 8 and as many threads as cores taking the files
// from one counter, as the command's -j does.
//
// Files: the non-option arguments, else up to 300 PDFs found under
// /usr/share/doc and /usr/share/R.  The time is wall-clock time for the
// whole set; the target is several times less with many threads than
// with one on a machine with many cores.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <folionym/folionym.h>

namespace {

std::vector<std::string> g_files;

void find_default_files()
{
    for (const char *root : {"/usr/share/doc", "/usr/share/R"}) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (g_files.size() >= 300) return;
            if (it->is_regular_file(ec) && it->path().extension() == ".pdf")
                g_files.push_back(it->path().string());
        }
    }
}

void BM_SuggestAll(benchmark::State &state)
{
    if (g_files.empty()) {
        state.SkipWithError("no PDF files found");
        return;
    }
    int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::atomic<size_t> named{0};
        auto work = [&] {
            for (size_t i; (i = next.fetch_add(1)) < g_files.size();)
                if (*folionym_suggest(g_files[i].c_str(), FOLIONYM_SMART)) named++;
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; t++) pool.emplace_back(work);
        for (std::thread &t : pool) t.join();
        benchmark::DoNotOptimize(named.load());
    }
    state.counters["files"] = static_cast<double>(g_files.size());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; i++) g_files.push_back(argv[i]);
    if (g_files.empty()) find_default_files();
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    auto *b = benchmark::RegisterBenchmark("SuggestAll/threads", BM_SuggestAll);
    for (int n : {1, 2, 4, 8}) b->Arg(n);
    if (cores > 8) b->Arg(cores);
    b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
        ->ReportAggregatesOnly(false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
