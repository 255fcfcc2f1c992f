// rename.cpp - gives one file its suggested name: the destination
// directory, a free name with a numeric suffix, and a move that never
// replaces or loses a file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "folionym.h"
#include "front/front_internal.h"
#include "front/smart_internal.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

constexpr size_t kCopyChunk = 65536;

// The exclusive rename: fails with EEXIST instead of replacing a name that
// appeared after the free-name check.  Called through syscall() so that
// the C library's wrapper is not needed.
int rename_noreplace(const char *from, const char *to)
{
#ifdef SYS_renameat2
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Removes path only when it is still the file (device, inode) this process
// created, so that a failed copy never deletes someone else's file.
void remove_own(const char *path, dev_t dev, ino_t ino)
{
    struct stat st;
    if (lstat(path, &st) == 0 && st.st_dev == dev && st.st_ino == ino) unlink(path);
}

// Flushes the directory entry of a new file (best effort: some file
// systems refuse fsync on directories).
void sync_parent(const char *path)
{
    char dir[kDestSize];
    int n = snprintf(dir, sizeof dir, "%s", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof dir) return;
    char *slash = strrchr(dir, '/');
    if (!slash) snprintf(dir, sizeof dir, ".");
    else if (slash == dir) dir[1] = '\0';
    else *slash = '\0';
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// write() may take part of a chunk (a signal, a nearly full disk); the rest
// is written until the whole chunk is out or write fails (ENOSPC, EIO).
bool write_all(int fd, const unsigned char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The copy behind copy_file; reports the identity of the file it created
// so that move_file can remove exactly that file when the source cannot be
// removed afterwards.
int copy_file_id(const char *from, const char *to, dev_t *dev, ino_t *ino)
{
    // Non-blocking, so that a FIFO swapped in for the source cannot block
    // the open; anything but a regular file is refused.
    int in = open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat st;
    errno = 0;
    bool regular = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        int err = errno ? errno : EINVAL;
        close(in);
        errno = err;
        return 0;
    }
    mode_t mode = st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    // O_EXCL: a name taken since the free-name check is never truncated.
    // Created 0600 and given the source's bits only once it is ours, so a
    // private document is never readable by others, whatever the umask.
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        int err = errno;
        close(in);
        errno = err;
        return 0;
    }
    struct stat ost;
    bool known = fstat(out, &ost) == 0;
    if (known) {
        *dev = ost.st_dev;
        *ino = ost.st_ino;
    }
    // The chunk lives on the stack: a copy needs no lasting state.
    unsigned char copy_buf[kCopyChunk];
    bool ok = known && fchmod(out, mode) == 0;
    int err = errno;
    while (ok) {
        ssize_t r = read(in, copy_buf, sizeof copy_buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        ok = write_all(out, copy_buf, static_cast<size_t>(r));
    }
    // The copy keeps the source's access and modification times, as mv
    // does: a moved document keeps its date in listings and backups.  Set
    // after the last write, which would otherwise renew the time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && futimens(out, times) == 0;
    // Flushed to disk before the caller removes the source: a crash must
    // not leave only an empty or partial copy.
    ok = ok && fsync(out) == 0;
    if (!ok) err = errno;
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (close(in) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        // No partial copy stays behind (a full disk, a read error).
        if (known) remove_own(to, ost.st_dev, ost.st_ino);
        else unlink(to);
        errno = err;
        return 0;
    }
    sync_parent(to);
    return 1;
}

} // namespace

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

// Tries dir/stem.pdf, dir/stem-2.pdf .. dir/stem-999.pdf (there is no -1).
// A name counts as taken when anything stands there, a dangling symbolic
// link included.  The search stops at the source's own name, so renaming a
// renamed file again finds it already named.
dest_result unique_dest(const char *dir, const char *stem, const char *src, char out[kDestSize])
{
    for (int counter = 1; counter < 1000; counter++) {
        int n = counter == 1 ? snprintf(out, kDestSize, "%s/%s.pdf", dir, stem)
                             : snprintf(out, kDestSize, "%s/%s-%d.pdf", dir, stem, counter);
        if (n < 0 || static_cast<size_t>(n) >= kDestSize) {
            out[0] = '\0';
            return DEST_TOO_LONG;
        }
        struct stat st;
        if (lstat(out, &st) != 0) return DEST_FOUND;
        if (src && same_file(out, src)) return DEST_FOUND;
    }
    return DEST_NONE_FREE;
}

// The exclusive rename first; where the file system refuses its flag, a
// hard link (which also never replaces) and the removal of the old name;
// across file systems a copy.  An existing destination always fails.  On
// failure errno holds the reason of the step that failed (EEXIST, EACCES,
// ENOSPC ...), whatever the clean-up did afterwards.
int move_file(const char *from, const char *to)
{
    if (rename_noreplace(from, to) == 0) return 1;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        if (link(from, to) == 0) {
            if (unlink(from) == 0) return 1;
            err = errno;
            unlink(to); // the second name of the source, not another file
            errno = err;
            return 0;
        }
        err = errno;
        // Hard links across file systems, or on file systems without them:
        // only the copy is left.
        if (err != EXDEV && err != EPERM && err != EOPNOTSUPP) {
            errno = err;
            return 0;
        }
    } else if (err != EXDEV) {
        errno = err;
        return 0;
    }
    dev_t dev = 0;
    ino_t ino = 0;
    if (!copy_file_id(from, to, &dev, &ino)) return 0;
    if (unlink(from) == 0) return 1;
    err = errno;
    remove_own(to, dev, ino);
    errno = err;
    return 0;
}

int copy_file(const char *from, const char *to)
{
    dev_t dev = 0;
    ino_t ino = 0;
    return copy_file_id(from, to, &dev, &ino);
}

int folionym_move(const char *from, const char *to)
{
    reset_error();
    if (!from || !*from || !to || !*to) {
        set_error("path is NULL or empty");
        errno = EINVAL;
        return 0;
    }
    if (move_file(from, to)) return 1;
    int err = errno;
    set_error("failed to move %s -> %s: %s", from, to, strerror(err));
    errno = err;
    return 0;
}

// After a failure past the suggestion, g_suggest_buf keeps the bare
// suggested name; after success it holds the destination path.
int folionym_rename(const char *input_path, int strategy, const char *output_dir)
{
    reset_error();
    if (!input_path || !*input_path) {
        set_error("input_path is NULL or empty");
        return 0;
    }
    if (!strategy_valid(strategy)) {
        set_error("invalid strategy %d", strategy);
        return 0;
    }
    if (!*folionym_suggest(input_path, strategy)) return 0;

    char dir[kDirSize];
    if (output_dir && *output_dir) {
        if (strlen(output_dir) >= sizeof dir) {
            set_error("path too long: %s", output_dir);
            return 0;
        }
        snprintf(dir, sizeof dir, "%s", output_dir);
    } else {
        const char *slash = strrchr(input_path, '/');
        size_t len = !slash ? 1 : slash == input_path ? 1 : static_cast<size_t>(slash - input_path);
        if (len >= sizeof dir) {
            set_error("path too long: %.*s", static_cast<int>(len), input_path);
            return 0;
        }
        if (!slash) snprintf(dir, sizeof dir, ".");
        else if (slash == input_path) snprintf(dir, sizeof dir, "/");
        else snprintf(dir, sizeof dir, "%.*s", static_cast<int>(len), input_path);
    }
    if (mkdir_p(dir) != 0) {
        set_error("cannot create output directory: %s", dir);
        return 0;
    }

    char stem[kNameBufSize];
    size_t sl = strnlen(g_suggest_buf, sizeof stem - 1); // a suggestion is at most 204 bytes
    memcpy(stem, g_suggest_buf, sl);
    stem[sl] = '\0';
    if (ends_in_pdf(stem)) stem[strlen(stem) - 4] = '\0';

    char dest[kDestSize];
    dest_result found = unique_dest(dir, stem, input_path, dest);
    if (found == DEST_TOO_LONG) {
        set_error("path too long: %s/%s.pdf", dir, stem);
        return 0;
    }
    if (found == DEST_NONE_FREE) {
        set_error("no free name for %s.pdf in %s: it and the suffixes -2 to -999 are taken", stem,
                  dir);
        return 0;
    }
    if (same_file(dest, input_path)) {
        snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", dest);
        set_error("already named correctly");
        return 1;
    }
    if (!move_file(input_path, dest)) {
        set_error("failed to move %s -> %s", input_path, dest);
        return 0;
    }
    snprintf(g_suggest_buf, sizeof g_suggest_buf, "%s", dest);
    return 1;
}
