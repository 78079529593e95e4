#include "util/Wildcard.h"

#include "util/StringUtil.h"

#include <cstddef>

namespace {

// Locale-free on purpose: a filter must give the same rows whatever LC_CTYPE the user runs under, and
// a byte of a multi-byte UTF-8 name must never be folded on its own.
} // namespace

bool MatchWildcard(std::string_view strName, std::string_view strPattern) {
    std::size_t iName = 0;
    std::size_t iPattern = 0;
    while (iName < strName.size() && iPattern < strPattern.size()) {
        const char chPattern = strPattern[iPattern];
        if (LowerAscii(chPattern) == LowerAscii(strName[iName]) || chPattern == '?') {
            ++iName;
            ++iPattern;
        } else if (chPattern == '*') {
            // A star at the end of the pattern has no character to look for and takes the rest.
            if (iPattern + 1 < strPattern.size()) {
                const char chNext = strPattern[iPattern + 1];
                while (iName < strName.size() && strName[iName] != chNext)
                    ++iName;
            } else {
                iName = strName.size();
            }
            ++iPattern;
        } else {
            return false;
        }
    }
    if (iName < strName.size())
        return false;
    const std::string_view strRest = strPattern.substr(iPattern);
    if (strRest.empty())
        return true;
    // "*.*" has to accept names without any extension, which the scan above leaves at ".*".
    if (strRest == ".*")
        return strName.find('.') == std::string_view::npos;
    return false;
}
