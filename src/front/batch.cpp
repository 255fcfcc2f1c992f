// batch.cpp - gives every PDF file of one directory its suggested name,
// in sorted order, and reports counts instead of per-file messages.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "common/grow.h"
#include <folionym/folionym.h>
#include "front/front_internal.h"
#include "front/smart_internal.h"

namespace {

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

// The names of one listing, however many: their bytes one after another,
// each with its NUL, and where each begins.  Both arrays grow by doubling,
// so a folder of 50,000 files costs some 2 MB for as long as the batch runs.
struct name_list {
    char *bytes = nullptr;
    size_t used = 0, cap = 0;
    size_t *starts = nullptr;
    size_t count = 0, starts_cap = 0;
};

void list_free(name_list *l)
{
    free(l->bytes);
    free(l->starts);
    *l = name_list{};
}

bool list_add(name_list *l, const char *name)
{
    const size_t n = strlen(name) + 1;
    if (!grow_array(&l->bytes, l->used, n, &l->cap) || !grow_array(&l->starts, l->count, 1, &l->starts_cap))
        return false;
    memcpy(l->bytes + l->used, name, n);
    l->starts[l->count++] = l->used;
    l->used += n;
    return true;
}

// Outcome of list_pdfs.
enum list_result { LIST_OK, LIST_CANNOT_OPEN, LIST_NO_MEMORY, LIST_TOO_MANY };

// Reads the whole listing before anything moves, so a renamed file is never
// met twice.  The counts the batch reports are ints: a listing of more
// names than an int holds is refused whole rather than cut.
list_result list_pdfs(const char *input_dir, name_list *l)
{
    DIR *d = opendir(input_dir);
    if (!d) return LIST_CANNOT_OPEN;
    list_result r = LIST_OK;
    while (struct dirent *e = readdir(d)) {
        if (!qualifies(e)) continue;
        if (l->count == static_cast<size_t>(INT_MAX)) r = LIST_TOO_MANY;
        else if (!list_add(l, e->d_name)) r = LIST_NO_MEMORY;
        if (r != LIST_OK) break;
    }
    closedir(d);
    return r;
}

// One file, as a single rename does it but without messages; in the
// best-name mode a file without a meaningful name fails and stays.  Only a
// regular file is parsed or moved, so a FIFO named *.pdf cannot block the
// batch; a path that does not fit its buffer is failed, never shortened.
file_outcome rename_one(const char *input_dir, const char *name, const char *target, int strategy,
                        name_memo *memo)
{
    char src[kDestSize];
    int n = snprintf(src, sizeof src, "%s%s%s", input_dir, "/", name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof src) return FILE_FAILED;
    struct stat st;
    if (stat(src, &st) != 0) return FILE_SKIPPED; // vanished since the listing
    if (!S_ISREG(st.st_mode)) return FILE_FAILED;

    // The name folionym_suggest gives, from a handle (its records on the
    // heap); the thread's last source stays as it was.
    char clean[kNameBufSize];
    folionym_doc *doc = folionym_open(src, static_cast<unsigned>(strategy), nullptr);
    snprintf(clean, sizeof clean, "%s", doc ? folionym_doc_name(doc, strategy) : "");
    folionym_close(doc);
    if (!*clean) return FILE_FAILED;
    if (ends_in_pdf(clean)) clean[strlen(clean) - 4] = '\0';

    char dest[kDestSize];
    place_result placed = move_to_free_name(target, clean, src, dest, memo);
    return placed == PLACE_MOVED || placed == PLACE_ALREADY ? FILE_RENAMED : FILE_FAILED;
}

} // namespace

int compare_entries(const void *a, const void *b)
{
    return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// The names of the listing as pointers into its bytes, in sorted order;
// null when memory runs out.
const char **sorted_names(const name_list *l)
{
    auto *names = static_cast<const char **>(malloc(l->count * sizeof(const char *)));
    if (!names) return nullptr;
    for (size_t i = 0; i < l->count; i++) names[i] = l->bytes + l->starts[i];
    qsort(names, l->count, sizeof *names, compare_entries);
    return names;
}

// g_suggest_buf is never touched here; per-file messages are overwritten by
// the summary.
int folionym_batch(const char *input_dir, const char *output_dir, int strategy)
{
    reset_error();
    if (!input_dir || !*input_dir) {
        fail(FOLIONYM_BAD_ARGUMENT, "input_dir is NULL or empty");
        return 0;
    }
    if (!strategy_valid(strategy)) {
        fail(FOLIONYM_BAD_ARGUMENT, "invalid strategy %d", strategy);
        return 0;
    }
    const char *target = output_dir && *output_dir ? output_dir : input_dir;
    if (strlen(target) >= kDirSize) {
        fail(FOLIONYM_BAD_ARGUMENT, "path too long: %s", target);
        return 0;
    }
    if (mkdir_p(target) != 0) {
        fail(FOLIONYM_WRITE_FAILED, "cannot create output directory");
        return 0;
    }
    tidy_dir(target);
    name_list list;
    const list_result listed = list_pdfs(input_dir, &list);
    const char **names = listed == LIST_OK && list.count ? sorted_names(&list) : nullptr;
    if (!names) {
        if (listed == LIST_CANNOT_OPEN) fail(FOLIONYM_NOT_LISTED, "cannot open directory: %s", input_dir);
        else if (listed == LIST_TOO_MANY) fail(FOLIONYM_OUT_OF_MEMORY, "too many PDF files in %s: more than %d", input_dir, INT_MAX);
        else if (listed == LIST_NO_MEMORY || list.count) fail(FOLIONYM_OUT_OF_MEMORY, "out of memory");
        else fail(FOLIONYM_NOT_LISTED, "no PDF files found in %s", input_dir);
        list_free(&list);
        return 0;
    }
    // Without a memo the names are found all the same, each search from
    // the plain name on.
    name_memo *memo = name_memo_new();

    int renamed = 0, failed = 0;
    for (size_t i = 0; i < list.count; i++) {
        file_outcome o = rename_one(input_dir, names[i], target, strategy, memo);
        if (o == FILE_RENAMED) renamed++;
        else if (o == FILE_FAILED) failed++;
    }
    name_memo_free(memo);
    free(names);
    list_free(&list);

    // With none renamed, the status is the last failed file's.
    const folionym_status last = g_last_status;
    if (renamed == 0) fail(last == FOLIONYM_OK ? FOLIONYM_NO_NAME : last, "no PDFs could be renamed in %s", input_dir);
    else if (failed > 0) fail(FOLIONYM_OK, "renamed %d file(s), %d failed", renamed, failed);
    else fail(FOLIONYM_OK, "renamed %d file(s)", renamed);
    return renamed;
}
