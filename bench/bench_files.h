// bench_files.h - the PDF files a benchmark reads: those named on the
// command line or in FOLIONYM_BENCH_PDFS, and the Debian documentation
// PDFs to pick from when none are named.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The non-option arguments (benchmark::Initialize has taken its own), else
// the colon-separated list in FOLIONYM_BENCH_PDFS; empty when neither
// names a file.
inline std::vector<std::string> bench_named_files(int argc, char **argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        if (argv[i][0] != '-') files.emplace_back(argv[i]);
    if (!files.empty()) return files;
    if (const char *env = getenv("FOLIONYM_BENCH_PDFS")) {
        std::string list = env;
        for (size_t at = 0; at <= list.size();) {
            size_t colon = list.find(':', at);
            if (colon == std::string::npos) colon = list.size();
            if (colon > at) files.push_back(list.substr(at, colon - at));
            at = colon + 1;
        }
    }
    return files;
}

// Every regular *.pdf under /usr/share/doc and /usr/share/R, sorted.
inline std::vector<std::string> bench_debian_pdfs()
{
    std::vector<std::string> all;
    for (const char *root : {"/usr/share/doc", "/usr/share/R"}) {
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied,
                                                         ec),
            end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (it->path().extension() == ".pdf" && it->is_regular_file(fec)) all.push_back(it->path().string());
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}
