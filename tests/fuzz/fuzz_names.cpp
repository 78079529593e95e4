// The conversion of a server's names to and from UTF-8, in every character set: whatever bytes a
// server sends become well-formed UTF-8, and a name that can go back to the server comes back as it
// went.
#include "util/NameCoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
    for (ECharset eCharset : {ECharset::Auto, ECharset::Utf8, ECharset::Big5, ECharset::Gbk,
                              ECharset::ShiftJis, ECharset::Latin1}) {
        CNameCoding coding(eCharset);
        const std::string strName = coding.FromServer(bytes);
        if (!IsValidUtf8(strName))
            std::abort();
        if (const std::optional<std::string> back = coding.ToServer(strName)) {
            if (coding.FromServer(*back) != strName)
                std::abort();
        }
        // The input read as a name the user typed: it goes out in the set, or is refused.
        if (IsValidUtf8(bytes))
            (void)coding.ToServer(bytes);
    }
    return 0;
}
