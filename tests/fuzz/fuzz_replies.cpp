// Replies from a server: the code, the PASV and EPSV addresses, the quoted path of PWD/MKD, the
// features of FEAT, the values of SIZE and MDTM, and the checksums of HASH and the X commands.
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
    const CFtpFeatures features(reply);
    (void)features.Has("UTF8");
    std::uint64_t nFileSize = 0;
    (void)ParseSizeReply(reply, nFileSize);
    std::int64_t nTime = 0;
    (void)ParseMdtmReply(reply, nTime);
    for (EChecksum eAlgorithm : {EChecksum::Sha256, EChecksum::Sha1, EChecksum::Md5, EChecksum::Crc32}) {
        std::string strHex;
        if (!ParseChecksumReply(reply, eAlgorithm, strHex))
            continue;
        if (strHex.size() != ChecksumDigits(eAlgorithm))
            __builtin_trap();
        for (char ch : strHex)
            if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
                __builtin_trap(); // the digits come back in lower case
    }
    return 0;
}
