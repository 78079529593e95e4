#include "util/StringUtil.h"

#include <cstddef>

namespace {

// The C locale's white space, without asking the locale: server replies are parsed here.
bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

} // namespace

std::string_view TrimBlanks(std::string_view str) {
    while (!str.empty() && IsBlank(str.front()))
        str.remove_prefix(1);
    while (!str.empty() && IsBlank(str.back()))
        str.remove_suffix(1);
    return str;
}

int SplitString(std::string_view strText, char chSeparator, std::vector<std::string>& arrParts) {
    int nResult = 1;
    std::size_t iStart = 0;
    for (;;) {
        const std::size_t iEnd = strText.find(chSeparator, iStart);
        const std::string_view strPiece =
            strText.substr(iStart, iEnd == std::string_view::npos ? std::string_view::npos : iEnd - iStart);
        arrParts.emplace_back(TrimBlanks(strPiece));
        ++nResult;
        if (iEnd == std::string_view::npos)
            return nResult;
        iStart = iEnd + 1;
    }
}

bool ParseSmallDecimal(std::string_view str, std::size_t nMaxDigits, int& nValue) {
    if (str.empty() || str.size() > nMaxDigits || nMaxDigits > 9)
        return false;
    int n = 0;
    for (char ch : str) {
        if (!IsAsciiDigit(ch))
            return false;
        n = n * 10 + (ch - '0');
    }
    nValue = n;
    return true;
}

bool EqualsNoCaseAscii(std::string_view str1, std::string_view str2) {
    if (str1.size() != str2.size())
        return false;
    for (std::size_t i = 0; i < str1.size(); ++i)
        if (LowerAscii(str1[i]) != LowerAscii(str2[i]))
            return false;
    return true;
}

int HexDigitValue(char ch) {
    if (IsAsciiDigit(ch))
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool PercentDecode(std::string_view str, std::string& strDecoded) {
    strDecoded.clear();
    strDecoded.reserve(str.size());
    for (std::size_t i = 0; i < str.size(); ++i) {
        if (str[i] != '%') {
            strDecoded.push_back(str[i]);
            continue;
        }
        const int nHigh = i + 1 < str.size() ? HexDigitValue(str[i + 1]) : -1;
        const int nLow = i + 2 < str.size() ? HexDigitValue(str[i + 2]) : -1;
        if (nHigh < 0 || nLow < 0)
            return false;
        strDecoded.push_back(static_cast<char>(nHigh * 16 + nLow));
        i += 2;
    }
    return true;
}
