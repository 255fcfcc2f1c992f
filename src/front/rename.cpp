// rename.cpp - gives one file its suggested name: the destination
// directory, created when missing, and the move to a free name there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"
#include "front/smart_internal.h"

int is_regular_file(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Creates dir and its parents with mode 0755.  A text that does not fit the
// 4,096-byte buffer fails before anything is created: creating a shortened
// path would put files where nobody asked for them.
int mkdir_p(const char *dir)
{
    char path[kDirSize];
    if (!dir || !*dir) return -1;
    size_t len = strlen(dir);
    if (len >= sizeof path) return -1;
    memcpy(path, dir, len + 1);
    if (path[len - 1] == '/') path[--len] = '\0';
    if (len == 0) return 0; // "/" alone: the root always exists
    for (size_t i = 1; i < len; i++) {
        if (path[i] != '/') continue;
        path[i] = '\0';
        if (mkdir(path, 0755) != 0 && errno != EEXIST) return -1;
        path[i] = '/';
    }
    if (mkdir(path, 0755) != 0 && errno != EEXIST) return -1;
    return 0;
}

int same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (stat(a, &sa) == 0 && stat(b, &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return strcmp(a, b) == 0;
}

// After a failure past the suggestion, g_suggest_buf keeps the bare
// suggested name; after success it holds the destination path.
int folionym_rename(const char *input_path, int strategy, const char *output_dir)
{
    reset_error();
    if (!input_path || !*input_path) {
        fail(FOLIONYM_BAD_ARGUMENT, "input_path is NULL or empty");
        return 0;
    }
    if (!strategy_valid(strategy)) {
        fail(FOLIONYM_BAD_ARGUMENT, "invalid strategy %d", strategy);
        return 0;
    }
    if (!*folionym_suggest(input_path, strategy)) return 0;

    char dir[kDirSize];
    if (output_dir && *output_dir) {
        if (strlen(output_dir) >= sizeof dir) {
            fail(FOLIONYM_BAD_ARGUMENT, "path too long: %s", output_dir);
            return 0;
        }
        snprintf(dir, sizeof dir, "%s", output_dir);
    } else {
        const char *slash = strrchr(input_path, '/');
        size_t len = !slash ? 1 : slash == input_path ? 1 : static_cast<size_t>(slash - input_path);
        if (len >= sizeof dir) {
            fail(FOLIONYM_BAD_ARGUMENT, "path too long: %.*s", static_cast<int>(len), input_path);
            return 0;
        }
        if (!slash) snprintf(dir, sizeof dir, ".");
        else if (slash == input_path) snprintf(dir, sizeof dir, "/");
        else snprintf(dir, sizeof dir, "%.*s", static_cast<int>(len), input_path);
    }
    if (mkdir_p(dir) != 0) {
        fail(FOLIONYM_WRITE_FAILED, "cannot create output directory: %s", dir);
        return 0;
    }

    char stem[kNameBufSize];
    size_t sl = strnlen(g_suggest_buf, sizeof stem - 1); // a suggestion is at most 204 bytes
    memcpy(stem, g_suggest_buf, sl);
    stem[sl] = '\0';
    if (ends_in_pdf(stem)) stem[strlen(stem) - 4] = '\0';

    tidy_dir(dir);
    char dest[kDestSize];
    place_result placed = move_to_free_name(dir, stem, input_path, dest, nullptr);
    if (placed == PLACE_TOO_LONG) {
        fail(FOLIONYM_BAD_ARGUMENT, "path too long: %s/%s.pdf", dir, stem);
        return 0;
    }
    if (placed == PLACE_NONE_FREE) {
        fail(FOLIONYM_NAME_TAKEN, "no free name for %s.pdf in %s: it and the suffixes -2 to -999 are taken", stem,
                  dir);
        return 0;
    }
    if (placed == PLACE_ALREADY) {
        snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", dest);
        set_error("already named correctly");
        return 1;
    }
    if (placed == PLACE_FAILED) {
        fail(FOLIONYM_WRITE_FAILED, "failed to move %s -> %s", input_path, dest);
        return 0;
    }
    snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", dest);
    return 1;
}
