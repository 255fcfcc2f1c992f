// fs_move.cpp - moves a file without ever replacing, truncating or losing
// one: the exclusive rename, else a hard link; across file systems a copy
// made under a hidden temporary name in the destination folder, flushed to
// disk and only then linked into place.  Also removes the temporaries that
// an interrupted copy left behind.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

constinit thread_local fs_hook_fn g_fs_hook = nullptr;

namespace {

constexpr size_t kCopyChunk = 65536;

// A temporary copy is called ".folionym-" + 16 hexadecimal digits +
// ".part": hidden, and spelled so that no file of anyone else's is
// mistaken for one.
constexpr char kTempPrefix[] = ".folionym-";
constexpr char kTempSuffix[] = ".part";
constexpr size_t kTempDigits = 16;
constexpr size_t kTempNameLen = sizeof kTempPrefix - 1 + kTempDigits + sizeof kTempSuffix - 1;

void hook(fs_step step, const char *path)
{
    if (g_fs_hook) g_fs_hook(step, path);
}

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

// Puts the file from under the new name to, never replacing anything: the
// exclusive rename, or where the file system refuses its flag a hard link
// and the removal of the old name.  1/0 with errno; *need_copy tells that
// no name of this file system can be given (other file systems, or no hard
// links), so only a copy is left.
int rename_or_link(const char *from, const char *to, bool *need_copy)
{
    *need_copy = false;
    if (rename_noreplace(from, to) == 0) return 1;
    int err = errno;
    if (err != EINVAL && err != ENOSYS) {
        *need_copy = err == EXDEV;
        return 0;
    }
    if (link(from, to) != 0) {
        err = errno;
        *need_copy = err == EXDEV || err == EPERM || err == EOPNOTSUPP;
        return 0;
    }
    if (unlink(from) == 0) return 1;
    err = errno;
    unlink(to); // the second name of the source, not another file
    errno = err;
    return 0;
}

// Removes path only when it is still the file (device, inode) this process
// created, so that a failed copy never deletes someone else's file.
void remove_own(const char *path, dev_t dev, ino_t ino)
{
    struct stat st;
    if (lstat(path, &st) == 0 && st.st_dev == dev && st.st_ino == ino) unlink(path);
}

// The folder part of path: "." without a "/", "/" for a path in the root.
// False when it does not fit.
bool folder_of(const char *path, char dir[kDestSize])
{
    int n = snprintf(dir, kDestSize, "%s", path);
    if (n < 0 || static_cast<size_t>(n) >= kDestSize) return false;
    char *slash = strrchr(dir, '/');
    if (!slash) snprintf(dir, kDestSize, ".");
    else if (slash == dir) dir[1] = '\0';
    else *slash = '\0';
    return true;
}

// Flushes the directory entries of dir (best effort: some file systems
// refuse fsync on directories).
void sync_dir(const char *dir)
{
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

// 16 hexadecimal digits, from the kernel's random source, else from the
// clock and the process id.
void random_digits(char out[kTempDigits + 1])
{
    unsigned long long v = 0;
    if (getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        v = (static_cast<unsigned long long>(ts.tv_nsec) << 20) ^
            static_cast<unsigned long long>(ts.tv_sec) ^
            (static_cast<unsigned long long>(getpid()) << 40) ^ reinterpret_cast<uintptr_t>(out);
    }
    snprintf(out, kTempDigits + 1, "%016llx", v);
}

// A new temporary file in dir, created 0600 (a private document is never
// readable by others, whatever the umask) and locked for as long as it is
// open: the lock tells tidy_dir that its copy is still running.  A tidy
// that removed the name between the create and the lock is noticed, and
// another name taken.  -1 with errno on failure.
int make_temp(const char *dir, char path[kDestSize], struct stat *st)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        char digits[kTempDigits + 1];
        random_digits(digits);
        int n = snprintf(path, kDestSize, "%s/%s%s%s", dir, kTempPrefix, digits, kTempSuffix);
        if (n < 0 || static_cast<size_t>(n) >= kDestSize) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, st) == 0 && lstat(path, &named) == 0 &&
            named.st_dev == st->st_dev && named.st_ino == st->st_ino)
            return fd;
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Copies the open source into the open temporary file: contents, mode and
// times (as mv does, so that a moved document keeps its date in listings
// and backups), then flushes it to disk.
bool fill_copy(int in, const struct stat &src, int out, const char *temp)
{
    mode_t mode = src.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    if (fchmod(out, mode) != 0) return false;
    // The chunk lives on the stack: a copy needs no lasting state.
    unsigned char copy_buf[kCopyChunk];
    for (;;) {
        ssize_t r = read(in, copy_buf, sizeof copy_buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        if (!write_all(out, copy_buf, static_cast<size_t>(r))) return false;
        hook(FS_STEP_COPY_CHUNK, temp);
    }
    // Set after the last write, which would otherwise renew the time.
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    return futimens(out, times) == 0 && fsync(out) == 0;
}

// The copy behind copy_file and a move across file systems.  The copy is
// written under a temporary name beside to and takes the name to only once
// it is whole on disk, by a rename or link that never replaces a file: a
// crash or kill at any moment leaves to either absent or complete, and at
// most the temporary file, which tidy_dir removes.  Reports the identity
// of the new file.
int copy_file_id(const char *from, const char *to, dev_t *dev, ino_t *ino)
{
    // Non-blocking, so that a FIFO swapped in for the source cannot block
    // the open; anything but a regular file is refused.
    int in = open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat st;
    errno = 0;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno ? errno : EINVAL;
        close(in);
        errno = err;
        return 0;
    }
    char dir[kDestSize], temp[kDestSize];
    struct stat tst;
    int out = folder_of(to, dir) ? make_temp(dir, temp, &tst) : (errno = ENAMETOOLONG, -1);
    if (out < 0) {
        int err = errno;
        close(in);
        errno = err;
        return 0;
    }
    bool ok = fill_copy(in, st, out, temp);
    int err = errno;
    // The lock is held until the copy has its name.
    bool need_copy = false;
    ok = ok && rename_or_link(temp, to, &need_copy);
    if (!ok) err = errno;
    // Whatever happened, the temporary name goes (a no-op after a rename).
    remove_own(temp, tst.st_dev, tst.st_ino);
    close(out); // the data is on disk already (fsync)
    close(in);
    if (!ok) {
        errno = err;
        return 0;
    }
    sync_dir(dir);
    *dev = tst.st_dev;
    *ino = tst.st_ino;
    return 1;
}

// True for a name of the form kTempPrefix, 16 hexadecimal digits,
// kTempSuffix.
bool is_temp_name(const char *name)
{
    if (strlen(name) != kTempNameLen || strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) != 0)
        return false;
    const char *digits = name + sizeof kTempPrefix - 1;
    for (size_t i = 0; i < kTempDigits; i++) {
        char c = digits[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return strcmp(digits + kTempDigits, kTempSuffix) == 0;
}

} // namespace

int tidy_dir(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d) return -1;
    int removed = 0;
    while (struct dirent *e = readdir(d)) {
        if (!is_temp_name(e->d_name)) continue;
        char path[kDestSize];
        int n = snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) continue;
        // Only a regular file that no running copy holds locked is a
        // leftover; a FIFO or a link of that name is nobody's copy.
        int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st, named;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(path, &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
            unlink(path) == 0)
            removed++;
        close(fd);
    }
    closedir(d);
    return removed;
}

// The exclusive rename (or its hard-link fallback); across file systems,
// or on file systems without hard links, the copy and then the removal of
// the source.  An existing destination always fails.  On failure errno
// holds the reason of the step that failed (EEXIST, EACCES, ENOSPC ...),
// whatever the clean-up did afterwards.
int move_file(const char *from, const char *to)
{
    hook(FS_STEP_MOVE, to);
    bool need_copy = false;
    if (rename_or_link(from, to, &need_copy)) return 1;
    if (!need_copy) return 0;
    dev_t dev = 0;
    ino_t ino = 0;
    if (!copy_file_id(from, to, &dev, &ino)) return 0;
    if (unlink(from) == 0) return 1;
    int err = errno;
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
        fail(FOLIONYM_BAD_ARGUMENT, "path is NULL or empty");
        errno = EINVAL;
        return 0;
    }
    if (move_file(from, to)) return 1;
    int err = errno;
    const folionym_status status = err == ENOENT ? FOLIONYM_NOT_FOUND : err == EEXIST ? FOLIONYM_NAME_TAKEN : FOLIONYM_WRITE_FAILED;
    fail(status, "failed to move %s -> %s: %s", from, to, strerror(err));
    errno = err;
    return 0;
}

int folionym_tidy(const char *dir)
{
    reset_error();
    if (!dir || !*dir) {
        fail(FOLIONYM_BAD_ARGUMENT, "dir is NULL or empty");
        return -1;
    }
    int n = tidy_dir(dir);
    if (n < 0) fail(FOLIONYM_NOT_LISTED, "cannot open directory: %s", dir);
    return n;
}
