// encrypted_files_test.cpp - files that qpdf encrypted in every method of
// the standard security handler (fixtures/make_fixtures.sh) read through
// the smart reading exactly like the unencrypted original: title, dates,
// pages and page text; files that need a password read as locked, with no
// ciphertext passed off as text; and plain ppdf_parse keeps its flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <folionym/folionym.h>
#include "pdf/pdf_internal.h"

namespace {

// The fixtures lie beside this source file.
std::string fixture(const char *name)
{
    std::string dir = __FILE__;
    dir.erase(dir.rfind('/') + 1);
    return dir + "fixtures/" + name;
}

std::unique_ptr<ppdf_result> read(const std::string &path, bool smart)
{
    auto r = std::make_unique<ppdf_result>();
    pdf_read_opts opts{};
    opts.smart = smart ? 1 : 0;
    EXPECT_EQ(pdf_read(path.c_str(), &opts, r.get()), 1) << path;
    return r;
}

const char *const opened[] = {
    "rc4-40-classic.pdf",         "rc4-40-objstm.pdf",           "rc4-128-classic.pdf",
    "rc4-128-objstm.pdf",         "rc4-128-v4-classic.pdf",      "rc4-128-v4-objstm.pdf",
    "aes-128-classic.pdf",        "aes-128-objstm.pdf",          "aes-128-clearmeta-classic.pdf",
    "aes-128-clearmeta-objstm.pdf", "aes-256-r5-classic.pdf",    "aes-256-r5-objstm.pdf",
    "aes-256-classic.pdf",        "aes-256-objstm.pdf",          "aes-256-clearmeta-classic.pdf",
    "aes-256-clearmeta-objstm.pdf",
};

TEST(EncryptedFiles, SmartReadingMatchesTheOriginal)
{
    const auto plain = read(fixture("plain.pdf"), true);
    ASSERT_EQ(plain->encrypted, 0);
    ASSERT_STREQ(plain->title, "Tidal Energy Report \xC2\xB7 \xC3\x89t\xC3\xA9 2023 \xF0\x9F\x9A\x80");
    ASSERT_EQ(plain->line_count, 3);
    for (const char *name : opened) {
        const auto r = read(fixture(name), true);
        EXPECT_EQ(r->encrypted, 2) << name;
        EXPECT_STREQ(r->title, plain->title) << name;
        EXPECT_STREQ(r->creation_date, plain->creation_date) << name;
        EXPECT_STREQ(r->mod_date, plain->mod_date) << name;
        EXPECT_EQ(r->page_count, plain->page_count) << name;
        ASSERT_EQ(r->line_count, plain->line_count) << name;
        for (int i = 0; i < r->line_count; i++) {
            EXPECT_STREQ(r->lines[i].text, plain->lines[i].text) << name << " line " << i;
            EXPECT_EQ(r->lines[i].font_size, plain->lines[i].font_size) << name << " line " << i;
        }
    }
}

// A file whose user password is not empty: flagged 1, no title, dates or
// page text (all would be ciphertext), but the page count, which the
// unencrypted page tree gives, is still there.
TEST(EncryptedFiles, NeedsAPasswordReadsLocked)
{
    for (const char *name : {"password-rc4-40.pdf", "password-aes-256.pdf"}) {
        const auto r = read(fixture(name), true);
        EXPECT_EQ(r->encrypted, 1) << name;
        EXPECT_STREQ(r->title, "") << name;
        EXPECT_STREQ(r->creation_date, "") << name;
        EXPECT_EQ(r->line_count, 0) << name;
        EXPECT_EQ(r->page_count, 1) << name;
    }
}

// Without the smart options nothing is decrypted: the flag stays 1 and
// the title is read as the bytes it is.
TEST(EncryptedFiles, PlainReadingKeepsItsFlagAndRawStrings)
{
    const auto plain = read(fixture("plain.pdf"), false);
    for (const char *name : {"rc4-40-classic.pdf", "aes-128-objstm.pdf", "aes-256-classic.pdf", "password-aes-256.pdf"}) {
        const auto r = read(fixture(name), false);
        EXPECT_EQ(r->encrypted, 1) << name;
        EXPECT_STRNE(r->title, plain->title) << name;
        ppdf_result direct;
        ASSERT_EQ(ppdf_parse(fixture(name).c_str(), &direct), 1);
        EXPECT_EQ(direct.encrypted, 1) << name;
        EXPECT_STREQ(direct.title, r->title) << name;
    }
}

// The whole smart suggestion: every encrypted copy gets the name of the
// original, and the file that needs a password fails with its message.
TEST(EncryptedFiles, SmartSuggestionNamesThemLikeTheOriginal)
{
    const std::string want = folionym_suggest(fixture("plain.pdf").c_str(), FOLIONYM_SMART);
    ASSERT_FALSE(want.empty()) << folionym_last_error();
    for (const char *name : opened)
        EXPECT_EQ(folionym_suggest(fixture(name).c_str(), FOLIONYM_SMART), want) << name;
    const std::string locked = fixture("password-rc4-40.pdf");
    EXPECT_STREQ(folionym_suggest(locked.c_str(), FOLIONYM_SMART), "");
    EXPECT_EQ(folionym_last_error(), "PDF is encrypted and needs a password: " + locked);
    // The plain strategies refuse every encrypted file as before.
    EXPECT_STREQ(folionym_suggest(fixture("aes-128-classic.pdf").c_str(), 0), "");
}

} // namespace
