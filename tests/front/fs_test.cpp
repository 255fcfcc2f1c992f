// fs_test.cpp - the file-system steps of a rename on real directories:
// directory creation, the free-name search, and moves that never replace,
// truncate, expose or half-copy a file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "front/front_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::read_file;
using pdftest::TempDir;

bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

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

// A FIFO would block an open for reading until a writer comes; the copy
// opens without blocking and refuses what is not a regular file.
TEST_F(FsTest, CopyRefusesFifoWithoutBlocking)
{
    ASSERT_EQ(mkfifo(at("pipe.pdf").c_str(), 0644), 0);
    EXPECT_EQ(copy_file(at("pipe.pdf").c_str(), at("out.pdf").c_str()), 0);
    EXPECT_FALSE(exists(at("out.pdf")));
    EXPECT_EQ(is_regular_file(at("pipe.pdf").c_str()), 0);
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
