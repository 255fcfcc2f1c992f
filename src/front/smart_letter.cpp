// smart_letter.cpp - the subject of a letter or memo, which names it: the
// line after a subject label ("Subject:", "Betreff:", "Objet :"), or the
// line that stands above the salutation ("Dear Ms Brown,") without one,
// as DIN and many business letters set it.
#include <cstring>
#include <string_view>

#include "common/chars.h"
#include "front/smart_internal.h"

namespace {

constexpr std::string_view kLabels[] = {"subject:", "re:", "betreff:", "objet:",
                                        "asunto:", "oggetto:", "onderwerp:", "ref.:"};

// How letters greet their reader, compared without ASCII case; the line
// ends in a comma, a colon or an exclamation mark.
constexpr std::string_view kSalutations[] = {
    "dear ", "sehr geehrte", "liebe ", "lieber ", "madame", "monsieur", "cher ", "chère ", "chers ",
    "estimado", "estimada", "geachte ", "gentile ", "egregio", "caro ", "cara ", "querido", "querida",
    "szanown", "to whom it may concern",
};

constexpr int kSubjectWords = 2;

} // namespace

const char *subject_of(const char *s)
{
    for (std::string_view label : kLabels) {
        if (!starts_folded(s, label)) continue;
        s += label.size();
        while (*s == ' ') s++;
        return *s ? s : nullptr;
    }
    return nullptr;
}

bool is_salutation(const char *s)
{
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ') n--;
    if (n == 0 || (s[n - 1] != ',' && s[n - 1] != ':' && s[n - 1] != '!')) return false;
    for (std::string_view w : kSalutations)
        if (n >= w.size() && starts_folded(s, w)) return true;
    return false;
}

// A subject above the salutation: words (two at least) that begin with a
// capital, without the digits of a date, an address or a reference, and
// not ending like a line of an address block or of a sentence.
bool is_unlabelled_subject(const char *s)
{
    const uint8_t first = static_cast<uint8_t>(s[0]);
    if (!(first >= 'A' && first <= 'Z') && first < 0x80) return false;
    int words = 1;
    for (const char *p = s; *p; p++) {
        if (ch_digit(static_cast<uint8_t>(*p))) return false;
        words += *p == ' ' && p[1] && p[1] != ' ';
    }
    size_t n = strlen(s);
    return words >= kSubjectWords && n > 0 && s[n - 1] != ',' && s[n - 1] != '.';
}
