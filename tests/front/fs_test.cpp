// fs_test.cpp - the file-system steps of a rename on real directories:
// directory creation, the free-name search, and moves that never replace,
// truncate, expose or half-copy a file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <string>
#include <vector>
#include <dirent.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::read_file;
using pdftest::exists;
using pdftest::TempDir;

mode_t mode_of(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

struct FsTest : ::testing::Test {
    TempDir t;
    std::string at(const std::string &name) const { return t.path + "/" + name; }
};

TEST_F(FsTest, MkdirP)
{
    t.write("file", "x");
    const struct {
        std::string dir;
        int want;
    } cases[] = {
        {at("a/b/c"), 0},
        {at("d/e/"), 0},
        {at("a/b/c"), 0}, // exists already
        {"/", 0},
        {at("file"), 0},      // an existing regular file counts as there
        {at("file/sub"), -1}, // under a regular file
        {"", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(mkdir_p(c.dir.c_str()), c.want) << c.dir;
    struct stat st;
    ASSERT_EQ(stat(at("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(exists(at("d/e")));
}

// A directory text longer than the 4,096-byte buffer fails before anything
// is created: a shortened path would create a directory nobody asked for.
TEST_F(FsTest, MkdirPRefusesTooLongPathWithoutCreating)
{
    std::string dir = at("new/") + std::string(4200, 'y');
    EXPECT_EQ(mkdir_p(dir.c_str()), -1);
    EXPECT_FALSE(exists(at("new")));
}

TEST_F(FsTest, UniqueDestSuffixes)
{
    char out[kDestSize];
    const std::string d = t.path;
    ASSERT_EQ(unique_dest(d.c_str(), "Name", nullptr, out), DEST_FOUND);
    EXPECT_EQ(std::string(out), d + "/Name.pdf");

    t.write("Name.pdf", "1");
    ASSERT_EQ(unique_dest(d.c_str(), "Name", nullptr, out), DEST_FOUND);
    EXPECT_EQ(std::string(out), d + "/Name-2.pdf");

    std::string second = t.write("Name-2.pdf", "2");
    ASSERT_EQ(unique_dest(d.c_str(), "Name", nullptr, out), DEST_FOUND);
    EXPECT_EQ(std::string(out), d + "/Name-3.pdf");

    // The source itself ends the search: a renamed file keeps its suffix.
    ASSERT_EQ(unique_dest(d.c_str(), "Name", second.c_str(), out), DEST_FOUND);
    EXPECT_EQ(std::string(out), second);

    // A dangling symbolic link is a taken name, not a free one.
    ASSERT_EQ(symlink("nowhere", at("Link.pdf").c_str()), 0);
    ASSERT_EQ(unique_dest(d.c_str(), "Link", nullptr, out), DEST_FOUND);
    EXPECT_EQ(std::string(out), d + "/Link-2.pdf");

    // A directory text 'dir/' is used unchanged.
    ASSERT_EQ(unique_dest((d + "/").c_str(), "Other", nullptr, out), DEST_FOUND);
    EXPECT_EQ(std::string(out), d + "//Other.pdf");
}

TEST_F(FsTest, UniqueDestWhenEveryNameIsTaken)
{
    char out[kDestSize];
    t.write("Full.pdf", "0");
    for (int i = 2; i <= 999; i++) t.write("Full-" + std::to_string(i) + ".pdf", "x");
    EXPECT_EQ(unique_dest(t.path.c_str(), "Full", nullptr, out), DEST_NONE_FREE);
    // With -999 the source itself, it is found.
    std::string last = at("Full-999.pdf");
    ASSERT_EQ(unique_dest(t.path.c_str(), "Full", last.c_str(), out), DEST_FOUND);
    EXPECT_EQ(std::string(out), last);
}

TEST_F(FsTest, UniqueDestTooLong)
{
    char out[kDestSize];
    std::string stem(4600 - t.path.size(), 'n');
    EXPECT_EQ(unique_dest(t.path.c_str(), stem.c_str(), nullptr, out), DEST_TOO_LONG);
    EXPECT_STREQ(out, "");
}

TEST_F(FsTest, SameFile)
{
    std::string a = t.write("a", "1"), b = t.write("b", "1");
    ASSERT_EQ(link(a.c_str(), at("hard").c_str()), 0);
    EXPECT_EQ(same_file(a.c_str(), at("hard").c_str()), 1);
    EXPECT_EQ(same_file(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(same_file(at("gone").c_str(), at("gone").c_str()), 1);
    EXPECT_EQ(same_file(at("gone").c_str(), a.c_str()), 0);
}

TEST_F(FsTest, MoveWithinFileSystem)
{
    std::string a = t.write("a.pdf", "content");
    ASSERT_EQ(move_file(a.c_str(), at("b.pdf").c_str()), 1);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(read_file(at("b.pdf")), "content");
}

// The free-name check and the move are separate steps: a file that takes
// the name in between must survive, and so must the source.
TEST_F(FsTest, MoveNeverReplacesAnExistingFile)
{
    std::string src = t.write("scan.pdf", "source");
    std::string dst = t.write("Name.pdf", "someone else's document");
    EXPECT_EQ(move_file(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(read_file(src), "source");
    EXPECT_EQ(read_file(dst), "someone else's document");
}

TEST_F(FsTest, CopyNeverTruncatesAndKeepsPermissions)
{
    std::string src = t.write("src.pdf", std::string(200000, 's'));
    std::string dst = t.write("dst.pdf", "precious");
    EXPECT_EQ(copy_file(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(read_file(dst), "precious");

    ASSERT_EQ(chmod(src.c_str(), 0600), 0);
    mode_t old = umask(0);
    int ok = copy_file(src.c_str(), at("copy.pdf").c_str());
    umask(old);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(read_file(at("copy.pdf")), std::string(200000, 's'));
    EXPECT_EQ(mode_of(at("copy.pdf")), 0600u);
    EXPECT_EQ(read_file(src), std::string(200000, 's'));
}

// Makes every renameat2 of this process fail with EINVAL, as on a file
// system that refuses the exclusive flag, then moves src onto taken (must
// fail) and onto free_name (must succeed).  The exit status tells which
// step went wrong.
[[noreturn]] void moves_without_exclusive_rename(const std::string &src, const std::string &taken,
                                                 const std::string &free_name)
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                              filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        _exit(3);
    if (syscall(SYS_renameat2, AT_FDCWD, "a", AT_FDCWD, "b", 0) == 0 || errno != EINVAL) _exit(4);
    if (move_file(src.c_str(), taken.c_str()) != 0) _exit(5);
    if (move_file(src.c_str(), free_name.c_str()) != 1) _exit(6);
    _exit(0);
}

// Where a file system refuses the exclusive rename's flag, the move falls
// back to a hard link and the removal of the old name, which never
// replaces either.  The filter is installed in a child process.
TEST_F(FsTest, MoveWithoutExclusiveRenameStillNeverReplaces)
{
    std::string src = t.write("scan.pdf", "source");
    std::string taken = t.write("Taken.pdf", "other");
    std::string free_name = at("Free.pdf");
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(moves_without_exclusive_rename(src, taken, free_name),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(taken), "other");
    EXPECT_EQ(read_file(free_name), "source");
    EXPECT_FALSE(exists(src));
}

// A FIFO would block an open for reading until a writer comes; the copy
// opens without blocking and refuses what is not a regular file.
TEST_F(FsTest, CopyRefusesFifoWithoutBlocking)
{
    ASSERT_EQ(mkfifo(at("pipe.pdf").c_str(), 0644), 0);
    EXPECT_EQ(copy_file(at("pipe.pdf").c_str(), at("out.pdf").c_str()), 0);
    EXPECT_FALSE(exists(at("out.pdf")));
    EXPECT_EQ(is_regular_file(at("pipe.pdf").c_str()), 0);
}

// The names in dir other than "." and "..".
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> v;
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) v.push_back(e->d_name);
    if (d) closedir(d);
    return v;
}

// Only an unlocked regular file of the exact temporary spelling is a
// leftover of an interrupted copy; a locked one belongs to a copy still
// running, and anything else is somebody's file.
TEST_F(FsTest, TidyRemovesOnlyAbandonedCopies)
{
    const struct {
        const char *name;
        bool fifo, locked, removed;
    } cases[] = {
        {".folionym-0123456789abcdef.part", false, false, true},
        {".folionym-fedcba9876543210.part", false, true, false},
        {".folionym-00000000000000aa.part", true, false, false},
        {".folionym-0123456789ABCDEF.part", false, false, false},
        {".folionym-notes.part", false, false, false},
        {".folionym-0123456789abcdef.partial", false, false, false},
    };
    std::vector<int> held;
    for (const auto &c : cases) {
        if (c.fifo) ASSERT_EQ(mkfifo(at(c.name).c_str(), 0600), 0);
        else t.write(c.name, "partial copy");
        if (!c.locked) continue;
        int fd = open(at(c.name).c_str(), O_RDONLY);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }
    EXPECT_EQ(tidy_dir(t.path.c_str()), 1);
    for (const auto &c : cases) EXPECT_EQ(exists(at(c.name)), !c.removed) << c.name;
    for (int fd : held) close(fd);
    EXPECT_EQ(folionym_tidy(at("missing").c_str()), -1);
}

// Another process takes the free name between the search and the move: the
// rename takes the next suffix and leaves the other file alone.
void take_name_first(fs_step step, const char *path)
{
    if (step != FS_STEP_MOVE || exists(path)) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0 && write(fd, "racer", 5) == 5) close(fd);
    g_fs_hook = nullptr;
}

TEST_F(FsTest, RenameThatLosesARaceTakesTheNextSuffix)
{
    std::string src =
        t.write("scan.pdf", pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (Body) Tj ET", "/Title (Minutes)"));
    g_fs_hook = take_name_first;
    int ok = folionym_rename(src.c_str(), 0, nullptr);
    g_fs_hook = nullptr;
    ASSERT_EQ(ok, 1) << folionym_last_error();
    EXPECT_EQ(std::string(folionym_last_result_path()), at("Minutes-2.pdf"));
    EXPECT_EQ(read_file(at("Minutes.pdf")), "racer");
    EXPECT_FALSE(exists(src));
}

// A second file system: a 64 KiB tmpfs mounted under the temporary
// directory (root only; skipped otherwise).
struct OtherFsTest : FsTest {
    std::string mnt;
    bool mounted = false;
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
        mnt = at("mnt");
        ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
        if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount tmpfs: " << strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted) umount2(mnt.c_str(), MNT_DETACH);
    }
};

// Sets or clears the immutable flag of path; false when the file system
// or the missing capability refuses it.
bool set_immutable(const std::string &path, bool on)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// The copy reached the other file system but the source cannot be removed
// (its directory is immutable): the copy goes again, the source stays.
struct LockedSourceTest : OtherFsTest {
    std::string locked;
    void TearDown() override
    {
        if (!locked.empty()) set_immutable(locked, false);
        OtherFsTest::TearDown();
    }
};

TEST_F(LockedSourceTest, SourceThatCannotBeRemovedKeepsNoCopy)
{
    std::string dir = at("locked");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string src = t.write("locked/doc.pdf", "document");
    if (!set_immutable(dir, true)) GTEST_SKIP() << "cannot make a directory immutable here";
    locked = dir;
    std::string dst = mnt + "/Doc.pdf";
    EXPECT_EQ(move_file(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(read_file(src), "document");
    EXPECT_FALSE(exists(dst));
}

// A kill while the copy is being written (the hook ends the process after
// its first chunk) leaves the source, nothing under the final name and
// only the hidden temporary copy, which the next tidy removes.
[[noreturn]] void killed_during_copy(const std::string &src, const std::string &dst)
{
    g_fs_hook = [](fs_step step, const char *) {
        if (step == FS_STEP_COPY_CHUNK) _exit(9);
    };
    move_file(src.c_str(), dst.c_str());
    _exit(0);
}

TEST_F(OtherFsTest, KillDuringCopyLeavesOnlyTheTemporaryFile)
{
    std::string src = t.write("doc.pdf", std::string(40000, 'k'));
    std::string dst = mnt + "/Doc.pdf";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(killed_during_copy(src, dst), ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(read_file(src), std::string(40000, 'k'));
    EXPECT_FALSE(exists(dst));
    std::vector<std::string> left = names_in(mnt);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".folionym-", 0), 0u) << left[0];
    EXPECT_EQ(folionym_tidy(mnt.c_str()), 1);
    EXPECT_TRUE(names_in(mnt).empty());
    ASSERT_EQ(move_file(src.c_str(), dst.c_str()), 1);
    EXPECT_EQ(read_file(dst), std::string(40000, 'k'));
    EXPECT_EQ(names_in(mnt), std::vector<std::string>{"Doc.pdf"});
}

TEST_F(OtherFsTest, MoveAcrossFileSystemsKeepsPrivateMode)
{
    std::string src = t.write("private.pdf", std::string(20000, 'p'));
    ASSERT_EQ(chmod(src.c_str(), 0600), 0);
    std::string dst = mnt + "/Private.pdf";
    ASSERT_EQ(move_file(src.c_str(), dst.c_str()), 1);
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(read_file(dst), std::string(20000, 'p'));
    EXPECT_EQ(mode_of(dst), 0600u);
}

// As mv does: the copy keeps the modification and access times to the
// nanosecond (an old date, so that "now" cannot pass for it) and the mode.
TEST_F(OtherFsTest, MoveAcrossFileSystemsKeepsTimes)
{
    std::string src = t.write("dated.pdf", std::string(30000, 'd'));
    ASSERT_EQ(chmod(src.c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    std::string dst = mnt + "/Dated.pdf";
    ASSERT_EQ(move_file(src.c_str(), dst.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_atim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A refused move reports the system's reason in errno, also after the
// copy's clean-up: the command shows it.
TEST_F(OtherFsTest, FailedMoveLeavesTheReasonInErrno)
{
    std::string src = t.write("huge.pdf", std::string(300000, 'h'));
    errno = 0;
    EXPECT_EQ(folionym_move(src.c_str(), (mnt + "/Huge.pdf").c_str()), 0);
    EXPECT_EQ(errno, ENOSPC);
    t.write("a.pdf", "a");
    t.write("b.pdf", "b");
    errno = 0;
    EXPECT_EQ(folionym_move(at("a.pdf").c_str(), at("b.pdf").c_str()), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file(at("b.pdf")), "b");
}

TEST_F(OtherFsTest, FullTargetLeavesSourceAndNoPartialCopy)
{
    std::string src = t.write("big.pdf", std::string(300000, 'b'));
    std::string dst = mnt + "/Big.pdf";
    EXPECT_EQ(move_file(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(read_file(src), std::string(300000, 'b'));
    EXPECT_FALSE(exists(dst));
}

TEST_F(OtherFsTest, CopyAcrossNeverReplaces)
{
    std::string src = t.write("a.pdf", "new");
    std::string dst = mnt + "/A.pdf";
    int fd = open(dst.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "old", 3), 3);
    close(fd);
    EXPECT_EQ(move_file(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(read_file(dst), "old");
    EXPECT_EQ(read_file(src), "new");
}

} // namespace
