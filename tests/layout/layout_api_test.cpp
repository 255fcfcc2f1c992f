// layout_api_test.cpp - the exported layout entry on encrypted files (qpdf's,
// from tests/crypt/fixtures): those that open with the empty password show
// their decrypted lines like the unencrypted original; one that needs a
// password shows none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_parse.h"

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

} // namespace
