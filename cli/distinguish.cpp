// distinguish.cpp - reads the marks that tell documents of one title
// apart from the library's parse result and date strategy.
#include "distinguish.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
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

// English month names, as a pattern and in their order.
#define MONTH "(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?" \
              "|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)"
#define YEAR "((?:19|20)\\d\\d)"
constexpr const char *kMonthStarts[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};

std::string two_digits(int v)
{
    char buf[8];
    snprintf(buf, sizeof buf, "%02d", v % 100);
    return buf;
}

std::string month_number(const std::string &name)
{
    for (int m = 0; m < 12; m++)
        if (!strncasecmp(name.c_str(), kMonthStarts[m], 3)) return two_digits(m + 1);
    return "";
}

// The date a line prints, as sortable text: "1997-03-05" for 1997-03-05,
// "5 March 1997" or "March 5, 1997"; "1997-03" for "March 1997"; "1997"
// for a year alone.  "" when it prints none.
std::string printed_date_in(const std::string &line)
{
    static const std::regex iso("\\b" YEAR "-(\\d\\d)-(\\d\\d)\\b");
    static const std::regex day_month("\\b(\\d{1,2})\\.?\\s+" MONTH "\\.?,?\\s+" YEAR "\\b", std::regex::icase);
    static const std::regex month_day("\\b" MONTH "\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?,?\\s+" YEAR "\\b",
                                      std::regex::icase);
    static const std::regex month_year("\\b" MONTH "\\.?,?\\s+" YEAR "\\b", std::regex::icase);
    static const std::regex year("\\b" YEAR "\\b");
    std::smatch m;
    if (std::regex_search(line, m, iso)) return m[1].str() + "-" + m[2].str() + "-" + m[3].str();
    if (std::regex_search(line, m, day_month))
        return m[3].str() + "-" + month_number(m[2]) + "-" + two_digits(std::stoi(m[1]));
    if (std::regex_search(line, m, month_day))
        return m[3].str() + "-" + month_number(m[1]) + "-" + two_digits(std::stoi(m[2]));
    if (std::regex_search(line, m, month_year)) return m[2].str() + "-" + month_number(m[1]);
    if (std::regex_search(line, m, year)) return m[1];
    return "";
}

#undef MONTH
#undef YEAR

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
