#pragma once

#include <string_view>

// The matcher behind the name filters and group selection. It is a single forward scan without
// backtracking, and users' saved patterns depend on exactly what it accepts, so it keeps these
// consequences:
//   "*"      matches every non-empty name;
//   "*.*"    matches names with a dot and names without any ("README"), but not "abc.";
//   "*.txt"  does not match "a.b.txt": a star stops at the first occurrence of the next character;
//   "*X"     does not match "abx": that search is byte for byte, case-sensitive;
//   ""       is matched only by "" and ".*";
//   "a?c"    matches "ABC": other comparisons fold ASCII letters (single bytes only, no locale).
bool MatchWildcard(std::string_view strName, std::string_view strPattern);
