// Reply lines from a server: the code, the PASV and EPSV addresses, the quoted path of PWD/MKD.
#include "ftp/ReplyParse.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view reply(reinterpret_cast<const char*>(pData), nSize);
    (void)ReplyCode(reply);
    std::string strHost;
    int nPort = -1;
    if (ParsePasvReply(reply, strHost, nPort) && (nPort < 0 || nPort > 65535))
        __builtin_trap(); // a port that cannot be
    if (ParseEpsvReply(reply, nPort) && (nPort < 0 || nPort > 65535))
        __builtin_trap();
    std::string strPath;
    (void)ExtractQuotedPath(reply, strPath);
    return 0;
}
