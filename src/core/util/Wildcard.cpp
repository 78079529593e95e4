#include "util/Wildcard.h"

#include "util/StringUtil.h"

#include <cstddef>

namespace {

// Locale-free on purpose: a filter must give the same rows whatever LC_CTYPE the user runs under, and
// a byte of a multi-byte UTF-8 name must never be folded on its own.
bool SameLetter(char chPattern, char chName) {
    return chPattern == '?' || LowerAscii(chPattern) == LowerAscii(chName);
}

// Only the last star needs to be retried: whatever an earlier star took, the later one can take the
// same characters instead, so going back to the last star's position and letting it take one more is
// enough.
bool MatchStars(std::string_view strName, std::string_view strPattern) {
    std::size_t iName = 0;
    std::size_t iPattern = 0;
    std::size_t iStar = std::string_view::npos; // the pattern position after the last star seen
    std::size_t iStarName = 0;                  // where the name stood when that star was met
    while (iName < strName.size()) {
        if (iPattern < strPattern.size() && strPattern[iPattern] == '*') {
            iStar = ++iPattern;
            iStarName = iName;
        } else if (iPattern < strPattern.size() && SameLetter(strPattern[iPattern], strName[iName])) {
            ++iName;
            ++iPattern;
        } else if (iStar != std::string_view::npos) {
            iPattern = iStar;
            iName = ++iStarName;
        } else {
            return false;
        }
    }
    while (iPattern < strPattern.size() && strPattern[iPattern] == '*')
        ++iPattern;
    return iPattern == strPattern.size();
}

} // namespace

bool MatchWildcard(std::string_view strName, std::string_view strPattern) {
    if (MatchStars(strName, strPattern))
        return true;
    // "*.*" and "name.*" stand for "any extension or none", so a name without a dot is tried against
    // the pattern without its ".*".
    constexpr std::string_view strAnyExtension = ".*";
    return strPattern.ends_with(strAnyExtension) && strName.find('.') == std::string_view::npos &&
           MatchStars(strName, strPattern.substr(0, strPattern.size() - strAnyExtension.size()));
}
