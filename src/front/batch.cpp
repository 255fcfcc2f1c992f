// batch.cpp - gives every PDF file of one directory its suggested name,
// in sorted order, and reports counts instead of per-file messages.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "folionym.h"
#include "front/front_internal.h"
#include "front/smart_internal.h"

namespace {

constexpr int kMaxEntries = 4096;
constexpr size_t kEntrySize = 512;

// Outcome of one file of the batch.
enum file_outcome { FILE_RENAMED, FILE_FAILED, FILE_SKIPPED };

// A name qualifies when it has at least one byte before ".pdf" (any case)
// and the listing does not call it a directory; entries of unknown type and
// symbolic links are taken and examined later.
bool qualifies(const struct dirent *e)
{
    size_t n = strlen(e->d_name);
    return n >= 5 && strcasecmp(e->d_name + n - 4, ".pdf") == 0 && e->d_type != DT_DIR;
}

// Reads the whole listing before anything moves, so a renamed file is never
// met twice.  Returns the number of names taken, or -1 when input_dir
// cannot be listed.
int list_pdfs(const char *input_dir, char (*table)[kEntrySize])
{
    DIR *d = opendir(input_dir);
    if (!d) return -1;
    int count = 0;
    while (struct dirent *e = readdir(d)) {
        if (!qualifies(e)) continue;
        if (count == kMaxEntries) break;
        snprintf(table[count++], kEntrySize, "%s", e->d_name);
    }
    closedir(d);
    return count;
}

// One file, as a single rename does it but without messages; in the
// best-name mode a file without a meaningful name fails and stays.  Only a
// regular file is parsed or moved, so a FIFO named *.pdf cannot block the
// batch; a path that does not fit its buffer is failed, never shortened.
file_outcome rename_one(const char *input_dir, const char *name, const char *target, int strategy)
{
    char src[kDestSize];
    int n = snprintf(src, sizeof src, "%s%s%s", input_dir, "/", name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof src) return FILE_FAILED;
    struct stat st;
    if (stat(src, &st) != 0) return FILE_SKIPPED; // vanished since the listing
    if (!S_ISREG(st.st_mode)) return FILE_FAILED;

    char clean[kNameBufSize];
    if (strategy_smart(strategy)) {
        if (!smart_suggest(src, strategy & kStrategyMask, clean)) return FILE_FAILED;
    } else {
        ppdf_result result;
        if (!ppdf_parse(src, &result) || result.encrypted) return FILE_FAILED;
        const char *stem = suggest_stem(&result, strategy);
        if (!*stem) return FILE_FAILED;
        snprintf(clean, sizeof clean, "%s", sanitize_name(stem));
        if (!*clean) return FILE_FAILED;
    }
    if (ends_in_pdf(clean)) clean[strlen(clean) - 4] = '\0';

    char dest[kDestSize];
    place_result placed = move_to_free_name(target, clean, src, dest);
    return placed == PLACE_MOVED || placed == PLACE_ALREADY ? FILE_RENAMED : FILE_FAILED;
}

} // namespace

int compare_entries(const void *a, const void *b)
{
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// g_suggest_buf is never touched here; per-file messages are overwritten by
// the summary.
int folionym_batch(const char *input_dir, const char *output_dir, int strategy)
{
    reset_error();
    if (!input_dir || !*input_dir) {
        set_error("input_dir is NULL or empty");
        return 0;
    }
    if (!strategy_valid(strategy)) {
        set_error("invalid strategy %d", strategy);
        return 0;
    }
    const char *target = output_dir && *output_dir ? output_dir : input_dir;
    if (strlen(target) >= kDirSize) {
        set_error("path too long: %s", target);
        return 0;
    }
    if (mkdir_p(target) != 0) {
        set_error("cannot create output directory");
        return 0;
    }
    tidy_dir(target);
    auto *table = static_cast<char (*)[kEntrySize]>(calloc(kMaxEntries, kEntrySize));
    if (!table) {
        set_error("out of memory");
        return 0;
    }
    int count = list_pdfs(input_dir, table);
    if (count < 0) {
        set_error("cannot open directory: %s", input_dir);
        free(table);
        return 0;
    }
    if (count == 0) {
        set_error("no PDF files found in %s", input_dir);
        free(table);
        return 0;
    }
    qsort(table, static_cast<size_t>(count), kEntrySize, compare_entries);

    int renamed = 0, failed = 0;
    for (int i = 0; i < count; i++) {
        file_outcome o = rename_one(input_dir, table[i], target, strategy);
        if (o == FILE_RENAMED) renamed++;
        else if (o == FILE_FAILED) failed++;
    }
    free(table);

    if (renamed == 0) set_error("no PDFs could be renamed in %s", input_dir);
    else if (failed > 0) set_error("renamed %d file(s), %d failed", renamed, failed);
    else set_error("renamed %d file(s)", renamed);
    return renamed;
}
