// info_encrypted_test.cpp - "folionym info" on encrypted files (qpdf's,
// from tests/crypt/fixtures): the smart reading says whether a password is
// needed and shows the decrypted title; --plain, which cannot decrypt,
// never shows the encrypted Info strings as text.
#include <gtest/gtest.h>

#include <string>

#include "cli_support.h"

namespace {

std::string fixture(const char *name)
{
    std::string dir = __FILE__;
    dir.erase(dir.rfind('/') + 1);
    return dir + "../crypt/fixtures/" + name;
}

TEST(InfoEncrypted, SaysWhetherAPasswordIsNeeded)
{
    const struct {
        const char *file;
        bool plain;
        const char *encrypted, *title;
    } cases[] = {
        {"aes-256-objstm.pdf", false, "yes (opens without a password)",
         "Tidal Energy Report \xC2\xB7 \xC3\x89t\xC3\xA9 2023 \xF0\x9F\x9A\x80"},
        {"rc4-40-classic.pdf", false, "yes (opens without a password)",
         "Tidal Energy Report \xC2\xB7 \xC3\x89t\xC3\xA9 2023 \xF0\x9F\x9A\x80"},
        {"password-aes-256.pdf", false, "yes (needs a password)", ""},
        {"rc4-40-classic.pdf", true, "yes", "(encrypted)"},
        {"plain.pdf", true, "no", "Tidal Energy Report \xC2\xB7 \xC3\x89t\xC3\xA9 2023 \xF0\x9F\x9A\x80"},
    };
    for (const auto &c : cases) {
        clitest::tree t;
        clitest::result r = c.plain ? t.run({"info", "--plain", fixture(c.file)}) : t.run({"info", fixture(c.file)});
        EXPECT_EQ(r.status, 0) << c.file;
        EXPECT_NE(r.out.find(std::string("  encrypted:     ") + c.encrypted + "\n"), std::string::npos)
            << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("  title:         ") + c.title + "\n"), std::string::npos)
            << c.file << "\n" << r.out;
    }
}

} // namespace
