// distinguish.cpp - tells documents of one title apart by the marks the
// library read from each (its handle's facts, gathered with the name).
#include "distinguish.h"

#include <map>
#include <set>
#include <vector>

#include "name_format.h"

namespace {

// A longer mark (a run of digits) tells nothing a person would read.
constexpr size_t kMaxMark = 40;

size_t distinct(const std::vector<std::string> &values)
{
    std::set<std::string> seen;
    for (const std::string &v : values)
        if (!v.empty()) seen.insert(v);
    return seen.size();
}

void mark_group(std::vector<suggestion> &all, const std::vector<size_t> &group)
{
    std::vector<std::string> numbers, printed_dates, years, dates;
    for (size_t i : group) {
        numbers.push_back(all[i].number_mark);
        printed_dates.push_back(all[i].printed_date);
    }
    std::vector<std::string> *marks = distinct(numbers) >= 2 ? &numbers : &printed_dates;
    if (distinct(*marks) < 2) {
        for (size_t i : group) {
            dates.push_back(all[i].date);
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

void distinguish(std::vector<suggestion> &all, const std::vector<std::string> &dirs)
{
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> groups;
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].ok && all[i].name.size() > 4) groups[{dirs[i], all[i].name}].push_back(i);
    for (const auto &[key, group] : groups)
        if (group.size() > 1) mark_group(all, group);
}
