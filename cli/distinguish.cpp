// distinguish.cpp - reads the marks that tell documents of one title
// apart from the library's parse result and date strategy.
#include "distinguish.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include <set>
#include <strings.h>

#include "folionym.h"
#include "name_format.h"
#include "pdf_parse.h"

namespace {

// The words that introduce an issue, number or version on a title page.
constexpr const char *kNumberWords[] = {"issue", "no.", "no", "nr.", "number", "vol.", "volume",
                                        "version", "release", "rev.", "revision", "edition"};

// The lines of page text that are read for a number: a title page shows
// it near the title, at the top.
constexpr int kNumberLines = 12;

// A longer run of digits is no issue number.
constexpr size_t kMaxMark = 40;

bool word_start(const std::string &s, size_t i)
{
    return i == 0 || !isalnum(static_cast<unsigned char>(s[i - 1]));
}

// "Issue 7", "No. 12", "Version 2.1", or "".
std::string number_in(const std::string &line)
{
    for (size_t i = 0; i < line.size(); i++) {
        if (!word_start(line, i)) continue;
        for (const char *w : kNumberWords) {
            size_t n = strlen(w);
            if (strncasecmp(line.c_str() + i, w, n)) continue;
            size_t j = i + n;
            if (j < line.size() && isalpha(static_cast<unsigned char>(line[j]))) continue;
            size_t k = j;
            while (k < line.size() && line[k] == ' ') k++;
            if (k == j && w[n - 1] != '.') continue; // "Issue7" is no mark, "No.7" is
            size_t d = k;
            while (d < line.size() && (isdigit(static_cast<unsigned char>(line[d])) ||
                                       (line[d] == '.' && d + 1 < line.size() &&
                                        isdigit(static_cast<unsigned char>(line[d + 1])) && d > k)))
                d++;
            if (d == k) continue;
            // The word in one spelling ("ISSUE 7" is "Issue 7"), so that
            // only the numbers decide.
            std::string word = line.substr(i, j - i);
            for (size_t c = 0; c < word.size(); c++)
                word[c] = static_cast<char>(c ? tolower(static_cast<unsigned char>(word[c]))
                                              : toupper(static_cast<unsigned char>(word[c])));
            return word + " " + line.substr(k, d - k);
        }
    }
    return "";
}

// The words and numbers of a line, and each mark between them.
struct token {
    std::string text;
    bool digits = false, letters = false;
    size_t start = 0, end = 0;
};

std::vector<token> tokens_of(const std::string &line)
{
    std::vector<token> out;
    for (size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ') {
            i++;
            continue;
        }
        token t;
        t.start = i;
        t.digits = isdigit(c);
        t.letters = isalpha(c);
        size_t j = i + 1;
        while ((t.digits || t.letters) && j < line.size() &&
               (t.digits ? isdigit(static_cast<unsigned char>(line[j])) : isalpha(static_cast<unsigned char>(line[j]))))
            j++;
        t.text = line.substr(i, j - i);
        t.end = j;
        out.push_back(t);
        i = j;
    }
    return out;
}

constexpr const char *kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};

// 1 to 12 for a month's name or its first three letters ("Sept" too), else 0.
int month_of(const token &t)
{
    if (!t.letters || t.text.size() < 3) return 0;
    std::string w = t.text;
    for (char &c : w) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (int m = 0; m < 12; m++)
        if (w == kMonths[m] || (w.size() == 3 && !strncmp(kMonths[m], w.c_str(), 3)) || (m == 8 && w == "sept"))
            return m + 1;
    return 0;
}

// A number of the given digits from lo to hi, else -1.
int value_of(const token &t, size_t min_digits, size_t max_digits, int lo, int hi)
{
    if (!t.digits || t.text.size() < min_digits || t.text.size() > max_digits) return -1;
    int v = atoi(t.text.c_str());
    return v >= lo && v <= hi ? v : -1;
}

int year_of(const token &t)
{
    return value_of(t, 4, 4, 1900, 2099);
}

// A month or day, 1 to 31, in two digits.
std::string digits2(int v)
{
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// The date a line prints, as sortable text: "1997-03-05" for 1997-03-05,
// "5 March 1997" or "March 5, 1997"; "1997-03" for "March 1997"; "1997"
// for a year alone.  "" when it prints none.
std::string printed_date_in(const std::string &line)
{
    std::vector<token> t = tokens_of(line);
    size_t n = t.size();
    auto is = [&](size_t i, const char *text) { return i < n && t[i].text == text; };
    // Past an optional mark ("." after an abbreviation, "," before a year).
    auto past = [&](size_t i, const char *text) { return is(i, text) ? i + 1 : i; };
    auto year_at = [&](size_t i) { return i < n ? year_of(t[i]) : -1; };
    auto touching = [&](size_t a, size_t b) { return t[a].end == t[b].start; };
    for (size_t i = 0; i + 4 < n; i++) {
        int y = year_of(t[i]), m = value_of(t[i + 2], 2, 2, 1, 12), d = value_of(t[i + 4], 2, 2, 1, 31);
        if (y > 0 && m > 0 && d > 0 && is(i + 1, "-") && is(i + 3, "-") && touching(i, i + 1) &&
            touching(i + 1, i + 2) && touching(i + 2, i + 3) && touching(i + 3, i + 4))
            return t[i].text + "-" + digits2(m) + "-" + digits2(d);
    }
    for (size_t i = 0; i < n; i++) {
        int d = value_of(t[i], 1, 2, 1, 31);
        size_t j = past(i + 1, ".");
        int m = j < n ? month_of(t[j]) : 0;
        size_t k = past(past(j + 1, "."), ",");
        if (d > 0 && m > 0 && year_at(k) > 0) return t[k].text + "-" + digits2(m) + "-" + digits2(d);
    }
    for (size_t i = 0; i < n; i++) {
        int m = month_of(t[i]);
        size_t j = past(i + 1, ".");
        int d = j < n ? value_of(t[j], 1, 2, 1, 31) : -1;
        size_t k = j + 1;
        if (k < n && (is(k, "st") || is(k, "nd") || is(k, "rd") || is(k, "th"))) k++;
        k = past(k, ",");
        if (m > 0 && d > 0 && year_at(k) > 0) return t[k].text + "-" + digits2(m) + "-" + digits2(d);
    }
    for (size_t i = 0; i < n; i++) {
        int m = month_of(t[i]);
        size_t k = past(past(i + 1, "."), ",");
        if (m > 0 && year_at(k) > 0) return t[k].text + "-" + digits2(m);
    }
    // A year alone, not part of a word ("A1997").
    for (size_t i = 0; i < n; i++) {
        bool joined = (i > 0 && touching(i - 1, i) && (t[i - 1].letters || t[i - 1].digits)) ||
                      (i + 1 < n && touching(i, i + 1) && (t[i + 1].letters || t[i + 1].digits));
        if (year_of(t[i]) > 0 && !joined) return t[i].text;
    }
    return "";
}

// What the top of page 1 prints: a number beside the title and a date.
struct printed {
    std::string number, date;
};

printed printed_of(const std::string &path, int strategy)
{
    printed p;
    auto *r = static_cast<ppdf_result *>(malloc(sizeof(ppdf_result)));
    if (!r) return p;
    bool read = (strategy & FOLIONYM_SMART) ? ppdf_parse_smart(path.c_str(), r) : ppdf_parse(path.c_str(), r);
    for (int i = 0; read && i < r->line_count && i < kNumberLines; i++) {
        if (p.number.empty()) p.number = number_in(r->lines[i].text);
        if (p.date.empty()) p.date = printed_date_in(r->lines[i].text);
    }
    free(r);
    return p;
}

// The document's date as the date+title strategy reads it, or "".
std::string date_of(const std::string &path, int strategy)
{
    const char *name = folionym_suggest(path.c_str(), (strategy & FOLIONYM_SMART) | FOLIONYM_DATE_TITLE);
    return date_in(name, folionym_last_source());
}

size_t distinct(const std::vector<std::string> &values)
{
    std::set<std::string> seen;
    for (const std::string &v : values)
        if (!v.empty()) seen.insert(v);
    return seen.size();
}

void mark_group(std::vector<suggestion> &all, const std::vector<size_t> &group, int strategy)
{
    std::vector<std::string> numbers, printed_dates, years, dates;
    for (size_t i : group) {
        printed p = printed_of(all[i].path, strategy);
        numbers.push_back(p.number);
        printed_dates.push_back(p.date);
    }
    std::vector<std::string> *marks = distinct(numbers) >= 2 ? &numbers : &printed_dates;
    if (distinct(*marks) < 2) {
        for (size_t i : group) {
            dates.push_back(date_of(all[i].path, strategy));
            years.push_back(dates.back().substr(0, 4));
        }
        // The year reads best; the date when it tells more files apart.
        marks = distinct(dates) > distinct(years) ? &dates : &years;
        if (distinct(dates) < 2) return;
    }
    for (size_t k = 0; k < group.size(); k++) {
        const std::string &m = (*marks)[k];
        if (m.empty() || m.size() > kMaxMark) continue;
        suggestion &s = all[group[k]];
        std::string stem = s.name.substr(0, s.name.size() - 4);
        s.name = cut_name(stem, kFormatMaxBytes - m.size() - 3) + " (" + m + ")" + s.name.substr(s.name.size() - 4);
    }
}

} // namespace

void distinguish(std::vector<suggestion> &all, const std::vector<std::string> &dirs, int strategy)
{
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> groups;
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].ok && all[i].name.size() > 4) groups[{dirs[i], all[i].name}].push_back(i);
    for (const auto &[key, group] : groups)
        if (group.size() > 1) mark_group(all, group, strategy);
}
