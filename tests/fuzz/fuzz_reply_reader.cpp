// The control connection's reply reading: bytes from a server, cut into the pieces a socket may
// deliver, split into lines and gathered into replies by the multi-line rules.
#include "ftp/ReplyParse.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    // The first byte chooses how the rest arrives: in pieces of 1 to 256 bytes.
    const std::size_t nPiece = static_cast<std::size_t>(pData[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(pData + 1), nSize - 1);

    CReplyLines lines;
    CReplyText reply;
    std::string strLine;
    for (std::size_t nAt = 0; nAt < bytes.size(); nAt += nPiece) {
        lines.Append(bytes.substr(nAt, nPiece));
        while (lines.Take(strLine)) {
            if (strLine.find_first_of("\r\n") != std::string::npos)
                __builtin_trap(); // a line end left inside a line
            if (reply.Add(strLine) || reply.TooLong()) {
                if (ReplyCode(reply.Text()) > 999)
                    __builtin_trap();
                reply = CReplyText();
            }
        }
        if (lines.LineTooLong())
            return 0; // the connection would be closed here
    }
    if (reply.Text().size() > CReplyText::kMaxReply + CReplyLines::kMaxLine)
        __builtin_trap(); // the bound did not hold
    return 0;
}
