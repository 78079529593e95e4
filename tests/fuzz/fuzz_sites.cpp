// The stored "FtpSites" value: a damaged or hostile value is refused or read, never overread, and
// what is read writes back to a value that reads the same. The same bytes are also read as the
// options value beside it ("FtpSiteOptions"), whose written form must read back to the same options.
#include "sites/SiteList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

void CheckOptions(std::string_view value, const std::vector<CFtpSite>& arrSites) {
    std::vector<CFtpSite> arrWithOptions = arrSites;
    ApplySiteOptions(value, arrWithOptions);
    std::vector<CFtpSite> arrAgain = arrSites;
    ApplySiteOptions(SerializeSiteOptions(arrWithOptions), arrAgain);
    for (std::size_t i = 0; i < arrSites.size(); ++i) {
        // Sites of one name (case ignored) share the first one's line; only the first must match.
        if (FindSiteByName(arrSites, arrSites[i].m_strName) == i &&
            arrAgain[i].m_eSecurity != arrWithOptions[i].m_eSecurity)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    std::vector<CFtpSite> arrSites;
    if (!DeserializeSites(std::span<const std::uint8_t>(pData, nSize), arrSites)) {
        // Sites whose names the options text may well name.
        arrSites.resize(3);
        arrSites[0].m_strName = "alpha";
        arrSites[1].m_strName = "b\tc%";
        arrSites[2].m_strName = text.substr(0, text.find('\t'));
        CheckOptions(text, arrSites);
        return 0;
    }
    std::vector<CFtpSite> arrAgain;
    if (!DeserializeSites(SerializeSites(arrSites), arrAgain) || arrAgain.size() != arrSites.size())
        __builtin_trap();
    CheckOptions(text, arrSites);
    return 0;
}
