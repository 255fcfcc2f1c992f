// distinguish.h - files of one run that would get one name in one folder
// (ten issues of a newsletter all called "LaTeX News") are told apart by
// what their documents show: an issue, number or version beside the
// title, else the date printed there, else their dates; only what stays
// alike gets the -2 suffix.
#pragma once

#include <string>
#include <vector>

#include "suggest_pool.h"

// For each group of successful suggestions whose names and folders
// (dirs[i], the folder each file moves into) are equal, finds the first
// mark that tells at least two of them apart - the number printed beside
// the title ("Issue 7", "No. 12", "Version 2.1"), then the date printed
// there ("2021-03-05", "2021-06", "2018"), then the document's year, or
// its date when that tells more of them apart - and appends " (mark)"
// before ".pdf" to each member that has one.  The marks are those the
// suggestions carry, read with their names.
void distinguish(std::vector<suggestion> &all, const std::vector<std::string> &dirs);
