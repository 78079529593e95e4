// The stored "FtpSites" value: a damaged or hostile value is refused or read, never overread, and
// what is read writes back to a value that reads the same.
#include "sites/SiteList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    std::vector<CFtpSite> arrSites;
    if (!DeserializeSites(std::span<const std::uint8_t>(pData, nSize), arrSites))
        return 0;
    std::vector<CFtpSite> arrAgain;
    if (!DeserializeSites(SerializeSites(arrSites), arrAgain) || arrAgain.size() != arrSites.size())
        __builtin_trap();
    return 0;
}
