#include "util/Format.h"

#include <algorithm>

std::string FormatNumber(std::uint64_t nValue) {
    // Digits come out last to first, so the text is built backwards and turned round at the end.
    std::string strText;
    int nDigits = 0;
    do {
        strText.push_back(static_cast<char>('0' + nValue % 10));
        nValue /= 10;
        ++nDigits;
        if (nValue != 0 && nDigits % 3 == 0)
            strText.push_back(',');
    } while (nValue != 0);
    std::reverse(strText.begin(), strText.end());
    return strText;
}

std::string FormatSizeKB(std::uint64_t nBytes) {
    std::uint64_t nKB = 1;
    if (nBytes > 1024)
        nKB = (nBytes >> 10) + ((nBytes & 0x3FF) != 0 ? 1 : 0);
    return FormatNumber(nKB) + " KB";
}
