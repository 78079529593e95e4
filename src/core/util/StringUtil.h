#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the pieces of strText between the separators to arrParts, each trimmed of white space;
// empty pieces count, so "a,,b," gives "a", "", "b", "" and "" gives one empty piece. The result is
// the number of pieces appended plus one: the PASV reply parser checks for 7 (six numbers).
int SplitString(std::string_view strText, char chSeparator, std::vector<std::string>& arrParts);

// The text without the C locale's white space at either end (asked without the locale: server
// replies and pattern lists are read the same whatever LC_CTYPE is).
std::string_view TrimBlanks(std::string_view str);

// Locale-free digit test: replies and listings must parse alike whatever the user's LC_CTYPE.
inline bool IsAsciiDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// ASCII letters folded to lower case, locale-free; every other byte (those of UTF-8 letters among
// them) stays as it is.
inline char LowerAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Equal texts with ASCII letters folded; other bytes must be equal.
bool EqualsNoCaseAscii(std::string_view str1, std::string_view str2);

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char ch);

// Percent-decoding: "%" and two hexadecimal digits become that byte, everything else stays. False when
// a "%" is not followed by two hexadecimal digits (strDecoded then holds what came before it).
bool PercentDecode(std::string_view str, std::string& strDecoded);

// Appends str with every byte that keep() refuses written as "%XX" (upper-case digits).
template <typename Keep>
void AppendPercentEncoded(std::string& strOut, std::string_view str, Keep keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : str) {
        if (keep(ch)) {
            strOut.push_back(ch);
            continue;
        }
        const auto nByte = static_cast<unsigned char>(ch);
        strOut.push_back('%');
        strOut.push_back(kHex[nByte >> 4]);
        strOut.push_back(kHex[nByte & 0x0F]);
    }
}

// The value of a field of decimal digits only (no sign, no blanks), at most nMaxDigits of them (at
// most 9, so that the value fits). False, leaving nValue as it was, for anything else.
bool ParseSmallDecimal(std::string_view str, std::size_t nMaxDigits, int& nValue);
