// utf8_test.cpp - the shared UTF-8 encoder and UTF-16 joiner: pairs join,
// every unpaired surrogate (high or low, within or at the end) gives U+FFFD,
// and the encoder writes only whole sequences that leave room for a NUL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.h"

namespace {

// The units joined and written as UTF-8.
std::string joined(const std::vector<uint32_t> &units)
{
    char out[64];
    size_t pos = 0;
    utf16_joiner j;
    const auto put = [&](uint32_t cp) { pos = utf8_append(out, pos, sizeof out, cp); };
    for (uint32_t u : units) utf16_take(&j, u, put);
    utf16_end(&j, put);
    return std::string(out, pos);
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf16, SurrogatesJoinOrBecomeReplacementCharacters)
{
    const struct {
        const char *name;
        std::vector<uint32_t> units;
        std::string want;
    } cases[] = {
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lowest and highest pairs", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"high before a character", {0xD800, 0x41}, kFffd + "A"},
        {"high at the end", {0x41, 0xDBFF}, "A" + kFffd},
        {"low alone", {0xDC00, 0x41}, kFffd + "A"},
        {"low before high", {0xDE00, 0xD83D}, kFffd + kFffd},
        {"two highs, then a low", {0xD83D, 0xD83D, 0xDE00}, kFffd + "\xF0\x9F\x98\x80"},
        {"high before a written U+FFFD", {0xD800, 0xFFFD}, kFffd + kFffd},
        {"characters around", {0x20AC, 0xDFFF, 0x7FF}, "\xE2\x82\xAC" + kFffd + "\xDF\xBF"},
    };
    for (const auto &c : cases) EXPECT_EQ(joined(c.units), c.want) << c.name;
}

TEST(Utf8, WholeSequencesWithRoomForTheNul)
{
    const struct {
        uint32_t cp;
        size_t cap;
        std::string want;
    } cases[] = {
        {0x41, 2, "A"},      {0x41, 1, ""},         {0x0, 2, std::string(1, '\0')},
        {0xE9, 3, "\xC3\xA9"}, {0xE9, 2, ""},      {0xD800, 4, kFffd},
        {0xDFFF, 3, ""},     {0x10FFFF, 5, "\xF4\x8F\xBF\xBF"}, {0x10FFFF, 4, ""},
    };
    for (const auto &c : cases) {
        char out[8];
        const size_t n = utf8_append(out, 0, c.cap, c.cp);
        EXPECT_EQ(std::string(out, n), c.want) << std::hex << c.cp << " cap " << c.cap;
    }
}

} // namespace
