// layout_api_test.cpp - the exported layout entry on encrypted files (qpdf's,
// from tests/crypt/fixtures): those that open with the empty password show
// their decrypted lines like the unencrypted original; one that needs a
// password shows none; and the records it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <folionym/pdf_parse.h>

namespace {

std::string crypt_fixture(const char *name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/../crypt/fixtures/" + name;
}

TEST(LayoutApi, DecryptsFilesThatOpenWithoutAPassword)
{
    const struct {
        const char *file;
        const char *first;  // first line, empty when none is shown
    } cases[] = {
        {"plain.pdf", "Annual Report on Tidal Energy"},
        {"rc4-40-classic.pdf", "Annual Report on Tidal Energy"},
        {"aes-128-objstm.pdf", "Annual Report on Tidal Energy"},
        {"aes-256-objstm.pdf", "Annual Report on Tidal Energy"},
        {"password-aes-256.pdf", ""},
    };
    std::vector<ppdf_layout_line> lines(8);
    for (const auto &c : cases) {
        int n = ppdf_layout(crypt_fixture(c.file).c_str(), lines.data(), static_cast<int>(lines.size()));
        ASSERT_GE(n, 0) << c.file;
        EXPECT_EQ(n > 0 ? std::string(lines[0].text) : std::string(), c.first) << c.file;
    }
}

// The host's records are written whole: after each text's and font's NUL
// only zeros, whatever the buffer held and whatever longer lines an
// earlier file had, so no bytes of another file reach the host.
TEST(LayoutApi, RecordsAreZeroAfterTheirTexts)
{
    std::vector<ppdf_layout_line> lines(8);
    for (const char *file : {"plain.pdf", "rc4-40-classic.pdf"}) {
        memset(lines.data(), 'x', lines.size() * sizeof lines[0]);
        int n = ppdf_layout(crypt_fixture(file).c_str(), lines.data(), static_cast<int>(lines.size()));
        ASSERT_GT(n, 0) << file;
        for (int i = 0; i < n; i++) {
            const ppdf_layout_line &l = lines[i];
            for (size_t k = strlen(l.text); k < sizeof l.text; k++) ASSERT_EQ(l.text[k], 0) << file << " " << i;
            for (size_t k = strlen(l.font); k < sizeof l.font; k++) ASSERT_EQ(l.font[k], 0) << file << " " << i;
        }
    }
}

} // namespace
