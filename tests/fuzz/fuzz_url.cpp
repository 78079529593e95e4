// Addresses typed into the address bar or given to volmar-ftp: refused, or read into parts that never
// hold a control character, and written back to an address that reads the same.
#include "remote/RemoteAddress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool HasControl(const std::string& str) {
    for (unsigned char c : str) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    SRemoteAddress url;
    std::string strError;
    if (!ParseRemoteAddress(text, url, &strError))
        return 0;
    if (HasControl(url.strUser) || HasControl(url.strPassword) || HasControl(url.strHost) ||
        HasControl(url.strPath) || url.nPort < 1 || url.nPort > 65535)
        __builtin_trap();
    SRemoteAddress again;
    if (!ParseRemoteAddress(FormatRemoteAddress(url, true), again) || again.strHost != url.strHost ||
        again.strPath != url.strPath || again.nPort != url.nPort || again.strUser != url.strUser ||
        again.eSecurity != url.eSecurity)
        __builtin_trap();
    return 0;
}
