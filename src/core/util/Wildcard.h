#pragma once

#include <string_view>

// The matcher behind the name filters, the group selection and the find dialog:
//   "*"      matches any run of characters, the empty run included, so "*.txt" matches "1.5.0.txt"
//            and "a*" matches "a";
//   "?"      matches any one character;
//   "*.*"    matches every name: those with a dot, and those without any ("README"), as users of
//            DOS-style patterns expect; in general a pattern ending in ".*" also accepts a name
//            without any dot that the rest of the pattern matches ("ab.*" matches "ab");
//   letters compare without regard to case, ASCII single bytes only and whatever the locale, so "a?c"
//   matches "ABC" and "*X" matches "abx".
// The time taken is at most proportional to the name's length times the pattern's, whatever the
// pattern: a star never makes it try more than one earlier position again.
bool MatchWildcard(std::string_view strName, std::string_view strPattern);
