// journal.cpp - writes and reads the undo journal.
#include "journal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "config.h"
#include "plan.h"

namespace {

// Tab and newline are the journal's field and record separators, so neither may appear raw inside
// a field. The backslash is doubled as well, so that a real backslash followed by "t" in a path is
// not read back as a tab.
void escape_into(std::string &out, const std::string &s)
{
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
}

// Undoes escape_into while splitting: only a raw tab starts a new field, since an escaped one
// arrives as two characters. An empty line gives one empty field.
std::vector<std::string> split_fields(const std::string &line)
{
    std::vector<std::string> f(1);
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c == '\t') {
            f.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // Any character other than "t" or "n" stands for itself, which turns a doubled
            // backslash back into one. A lone backslash at the end of the line is kept as it is.
            char n = line[++i];
            f.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            f.back() += c;
        }
    }
    return f;
}

// Appends one record with a single write, then flushes it to disk.
bool append(int fd, const std::vector<std::string> &fields)
{
    std::string rec;
    for (size_t i = 0; i < fields.size(); i++) {
        if (i) rec += '\t';
        escape_into(rec, fields[i]);
    }
    rec += '\n';
    const char *p = rec.data();
    size_t n = rec.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is simply repeated.
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    // A failed flush counts as a failed record, so intent reports false even though the bytes were
    // written.
    return fsync(fd) == 0;
}

// Opens the journal only when it is a regular file: without blocking, so
// that a FIFO or a device put in its place cannot hang the run (a FIFO
// without a reader refuses a non-blocking open for writing with ENXIO).
// -1 with the reason in err otherwise.
int open_regular(const std::string &path, int flags, std::string &err)
{
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    // Saved at once, because fstat may overwrite errno.
    int e = errno;
    struct stat st;
    bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // ENXIO falls through to the "not a regular file" answer below.
    if (fd < 0 && e != ENXIO) {
        err = strerror(e);
        errno = e;
        return -1;
    }
    if (!regular) {
        if (fd >= 0) ::close(fd);
        err = "not a regular file";
        // Callers read errno after a failure: journal_read takes ENOENT as "no journal yet", so
        // this case needs a different value.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

std::string journal_path(std::string &err)
{
    std::string base = xdg_base("XDG_STATE_HOME", "/.local/state");
    if (base.empty()) {
        err = "no home directory and no XDG_STATE_HOME to keep the undo journal in";
        return "";
    }
    return base + "/folionym/journal";
}

std::string journal_writer::open(const std::string &what)
{
    std::string err;
    std::string path = journal_path(err);
    if (path.empty()) return err;
    std::string problem = make_dir(source_dir(path), false);
    if (!problem.empty()) return "cannot create " + source_dir(path) + ": " + problem;
    std::string why;
    fd = open_regular(path, O_WRONLY | O_APPEND | O_CREAT, why);
    if (fd < 0) return "cannot open " + path + ": " + why;
    char id[64];
    // Start time in seconds and process id, as in "1700000000-4242": two processes starting in the
    // same second still get different ids.
    snprintf(id, sizeof id, "%lld-%ld", static_cast<long long>(time(nullptr)),
             static_cast<long>(getpid()));
    run = id;
    command = what;
    return "";
}

bool journal_writer::intent(const std::string &old_abs, const std::string &new_abs,
                            const struct stat &st)
{
    if (fd < 0) return false;
    // The R record waits for the first move, so a run that moves nothing leaves no trace. begun is
    // set only after the write succeeds, so a failed one is tried again at the next move.
    if (!begun) {
        char when[32];
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        if (!append(fd, {"R", run, when, absolute_path("."), command})) return false;
        begun = true;
    }
    // Counted before writing, so the first move is 1 and seq keeps naming the latest announced
    // move.
    seq++;
    return append(fd, {"M", run, std::to_string(seq), old_abs, new_abs,
                       std::to_string(static_cast<unsigned long long>(st.st_dev)),
                       std::to_string(static_cast<unsigned long long>(st.st_ino)),
                       std::to_string(static_cast<long long>(st.st_size)),
                       std::to_string(static_cast<long long>(st.st_mtim.tv_sec)),
                       std::to_string(static_cast<long long>(st.st_mtim.tv_nsec))});
}

// Refers to the move by the current seq, so it must be called before the next intent.
void journal_writer::failed()
{
    if (fd >= 0) append(fd, {"F", run, std::to_string(seq)});
}

void journal_writer::close()
{
    if (fd >= 0) ::close(fd);
    // Makes a second close harmless and later intents return false.
    fd = -1;
}

bool journal_read(const std::string &path, std::vector<journal_run> &runs, int &corrupt,
                  std::string &err)
{
    corrupt = 0;
    std::string why;
    int fd = open_regular(path, O_RDONLY, why);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        err = "cannot read " + path + ": " + why;
        return false;
    }
    FILE *f = fdopen(fd, "r");
    if (!f) {
        err = "cannot read " + path + ": " + strerror(errno);
        ::close(fd);
        return false;
    }
    // Maps a run's id to its position in runs; a position stays valid when the vector grows, a
    // pointer would not.
    std::map<std::string, size_t> index;
    std::string line;
    // An int, so that EOF differs from the byte 0xFF.
    int c;
    // A last line without its newline was cut by a crash: it is ignored.
    while ((c = fgetc(f)) != EOF) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // A NUL byte belongs in no record (the writer escapes none, and a
        // path cannot hold one): such a line is damaged, and a path cut at
        // its NUL would name another file than the one shown.
        if (line.find('\0') != std::string::npos) {
            corrupt++;
            line.clear();
            continue;
        }
        std::vector<std::string> fl = split_fields(line);
        line.clear();
        if (fl.size() < 2) continue;
        const std::string &kind = fl[0];
        auto it = index.find(fl[1]);
        // Only the first R of an id opens a run; a repeated one matches no branch and is ignored.
        if (kind == "R" && fl.size() >= 5 && it == index.end()) {
            index[fl[1]] = runs.size();
            runs.push_back({fl[1], fl[2], fl[3], fl[4], false, {}});
        } else if (it == index.end()) {
            // Records whose run was never opened are skipped without being counted as corrupt.
            continue;
        } else if (kind == "M" && fl.size() >= 10) {
            journal_move m;
            m.seq = atoi(fl[2].c_str());
            m.old_path = fl[3];
            m.new_path = fl[4];
            m.dev = strtoull(fl[5].c_str(), nullptr, 10);
            m.ino = strtoull(fl[6].c_str(), nullptr, 10);
            m.size = strtoll(fl[7].c_str(), nullptr, 10);
            m.mtime_s = strtoll(fl[8].c_str(), nullptr, 10);
            m.mtime_ns = strtoll(fl[9].c_str(), nullptr, 10);
            runs[it->second].moves.push_back(m);
        } else if (kind == "F" && fl.size() >= 3) {
            // Matched by number within the run; the move stays in the list, only flagged.
            int seq = atoi(fl[2].c_str());
            for (journal_move &m : runs[it->second].moves)
                if (m.seq == seq) m.failed = true;
        } else if (kind == "U") {
            runs[it->second].undone = true;
        }
    }
    // fgetc returns EOF for a read error too; ferror tells the two apart.
    bool ok = !ferror(f);
    if (!ok) err = "cannot read " + path + ": " + strerror(errno);
    fclose(f);
    return ok;
}

bool journal_mark_undone(const std::string &path, const std::string &run)
{
    std::string why;
    // Without O_CREAT, a missing journal is a failure here rather than a new file.
    int fd = open_regular(path, O_WRONLY | O_APPEND, why);
    if (fd < 0) return false;
    bool ok = append(fd, {"U", run});
    ::close(fd);
    return ok;
}
