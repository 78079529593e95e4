// Name patterns and pattern lists of the filters, the group selection and the find dialog.
#include "local/FileFilter.h"
#include "util/Wildcard.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    // A NUL byte, which no name holds, splits the input into a name and a pattern.
    const std::size_t iSplit = text.find('\0');
    const std::string_view name = text.substr(0, iSplit);
    const std::string_view patterns = iSplit == std::string_view::npos ? text : text.substr(iSplit + 1);
    (void)MatchWildcard(name, patterns);
    (void)MatchPatternList(name, patterns, false);
    (void)MatchPatternList(name, patterns, true);
    return 0;
}
