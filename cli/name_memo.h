// name_memo.h - the free-name search of one run in constant time per file:
// per folder and stem, how far the candidates (Name.pdf, Name-2.pdf ..)
// are known to be taken, and which of those the run's own moves may have
// freed since, so that a thousand files of one title cost a thousand
// looks, not half a million.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_map>

// What stands at a candidate name.
enum probe_result { PROBE_FREE, PROBE_SOURCE, PROBE_TAKEN, PROBE_TOO_LONG };

// One look at candidate k: what stands there, and whether it is a file
// whose identity stays while it stands there (examined, and no symbolic
// link: a move elsewhere can change where a link leads).
struct probe_seen {
    probe_result what = PROBE_FREE;
    bool steady = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

struct file_id {
    dev_t dev;
    ino_t ino;
    bool operator==(const file_id &o) const { return dev == o.dev && ino == o.ino; }
};

struct file_id_hash {
    size_t operator()(const file_id &f) const
    {
        return std::hash<unsigned long long>{}(static_cast<unsigned long long>(f.ino) * 0x9E3779B97F4A7C15ull ^
                                               static_cast<unsigned long long>(f.dev));
    }
};

struct name_memo {
    // The answer of the search that looks at candidates 1, 2 .. last one at
    // a time and stops at the first that probe finds free, leading to the
    // source (src, when it could be examined), or too long: that result
    // and its k, or PROBE_TAKEN and 0 when all are taken.  key names the
    // folder and stem.  The answer is the same as long as only the run's
    // own moves, told through left, change the folder.
    struct pick {
        probe_result what;
        int k;
    };
    pick first(const std::string &key, int last, const file_id *src,
               const std::function<probe_seen(int)> &probe);

    // The file src, examined before it moved, has left its name: the names
    // it was seen at may be free now.
    void left(const file_id &src);

  private:
    // Candidates 1 .. next - 1 were seen taken; of those, again are looked
    // at anew: names the run's moves may have freed, and those that are
    // not steady.
    struct stem_names {
        int next = 1;
        std::set<int> again;
    };
    // A steady file seen standing at candidate k of a stem.
    struct sighting {
        stem_names *stem;
        int k;
    };
    void note_taken(stem_names &s, int k, const probe_seen &p);

    std::unordered_map<std::string, stem_names> stems_;
    std::unordered_multimap<file_id, sighting, file_id_hash> seen_;
};
