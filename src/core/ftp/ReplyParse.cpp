#include "ftp/ReplyParse.h"

#include "ftp/ListingParser.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A field of decimal digits only, no sign, from 0 to nMax.
bool ParseDecimal(std::string_view str, int nMax, int& nValue) {
    int n = 0;
    if (!ParseSmallDecimal(str, 5, n) || n > nMax)
        return false;
    nValue = n;
    return true;
}

// The six numbers of a PASV reply that has no parentheses: after the code, from the first digit on,
// as long as digits, commas and blanks follow.
std::string_view ScanPasvNumbers(std::string_view strReply) {
    std::size_t i = 0;
    while (i < strReply.size() && i < 3 && IsAsciiDigit(strReply[i]))
        ++i;
    while (i < strReply.size() && !IsAsciiDigit(strReply[i]))
        ++i;
    std::size_t nEnd = i;
    while (nEnd < strReply.size() && (IsAsciiDigit(strReply[nEnd]) || strReply[nEnd] == ',' ||
                                      strReply[nEnd] == ' ' || strReply[nEnd] == '\t'))
        ++nEnd;
    return strReply.substr(i, nEnd - i);
}

} // namespace

int ReplyCode(std::string_view strReply) {
    int nCode = 0;
    for (std::size_t i = 0; i < 3 && i < strReply.size() && IsAsciiDigit(strReply[i]); ++i)
        nCode = nCode * 10 + (strReply[i] - '0');
    return nCode;
}

bool ParsePasvReply(std::string_view strReply, std::string& strHost, int& nPort) {
    std::string_view strNumbers;
    const std::size_t nOpen = strReply.find('(');
    if (nOpen != std::string_view::npos) {
        strNumbers = strReply.substr(nOpen + 1);
        const std::size_t nClose = strNumbers.find(')');
        if (nClose != std::string_view::npos)
            strNumbers = strNumbers.substr(0, nClose);
    } else {
        strNumbers = ScanPasvNumbers(strReply);
    }

    std::vector<std::string> arrFields;
    // SplitString counts one more than the pieces it found.
    if (SplitString(strNumbers, ',', arrFields) != 7)
        return false;
    int arrValues[6] = {};
    for (int i = 0; i < 6; ++i)
        if (!ParseDecimal(arrFields[static_cast<std::size_t>(i)], 255, arrValues[i]))
            return false;
    const int nDataPort = arrValues[4] * 256 + arrValues[5];
    if (nDataPort == 0)
        return false;

    char szHost[16];
    std::snprintf(szHost, sizeof szHost, "%d.%d.%d.%d", arrValues[0], arrValues[1], arrValues[2],
                  arrValues[3]);
    strHost = szHost;
    nPort = nDataPort;
    return true;
}

bool ParseEpsvReply(std::string_view strReply, int& nPort) {
    const std::size_t nOpen = strReply.find('(');
    if (nOpen == std::string_view::npos)
        return false;
    std::string_view strRest = strReply.substr(nOpen + 1);
    // "(" d d d port d ")": at least the three delimiters, one digit, the delimiter and ")".
    if (strRest.size() < 6)
        return false;
    const char chDelimiter = strRest[0];
    if (chDelimiter < 33 || chDelimiter > 126 || IsAsciiDigit(chDelimiter))
        return false;
    if (strRest[1] != chDelimiter || strRest[2] != chDelimiter)
        return false;
    strRest.remove_prefix(3);
    const std::size_t nEnd = strRest.find(chDelimiter);
    if (nEnd == std::string_view::npos || nEnd + 1 >= strRest.size() || strRest[nEnd + 1] != ')')
        return false;
    int nValue = 0;
    if (!ParseDecimal(strRest.substr(0, nEnd), 65535, nValue) || nValue == 0)
        return false;
    nPort = nValue;
    return true;
}

std::string FormatPortArgument(std::string_view strIPv4, int nPort) {
    std::string strArgument(strIPv4);
    for (char& ch : strArgument)
        if (ch == '.')
            ch = ',';
    char szPort[24];
    std::snprintf(szPort, sizeof szPort, ",%d,%d", nPort / 256, nPort % 256);
    return strArgument + szPort;
}

std::string FormatEprtArgument(int nFamily, std::string_view strAddress, int nPort) {
    char szFamily[16], szPort[16];
    std::snprintf(szFamily, sizeof szFamily, "|%d|", nFamily);
    std::snprintf(szPort, sizeof szPort, "|%d|", nPort);
    std::string strArgument(szFamily);
    strArgument.append(strAddress);
    strArgument.append(szPort);
    return strArgument;
}

bool ExtractQuotedPath(std::string_view strReply, std::string& strPath) {
    const std::size_t nOpen = strReply.find('"');
    if (nOpen == std::string_view::npos)
        return false;
    std::string strResult;
    for (std::size_t i = nOpen + 1; i < strReply.size(); ++i) {
        if (strReply[i] != '"') {
            strResult.push_back(strReply[i]);
            continue;
        }
        if (i + 1 < strReply.size() && strReply[i + 1] == '"') {
            strResult.push_back('"');
            ++i;
            continue;
        }
        break;
    }
    strPath = std::move(strResult);
    return true;
}

bool CReplyLines::Take(std::string& strLine) {
    std::size_t nEnd = m_strPending.find('\n', m_nSearched);
    if (nEnd == std::string::npos) {
        m_nSearched = m_strPending.size();
        return false;
    }
    strLine.clear();
    strLine.reserve(nEnd);
    for (std::size_t i = 0; i < nEnd; ++i)
        if (m_strPending[i] != '\r')
            strLine.push_back(m_strPending[i]);
    m_strPending.erase(0, nEnd + 1);
    m_nSearched = 0;
    return true;
}

void CReplyLines::Clear() {
    m_strPending.clear();
    m_nSearched = 0;
}

bool CReplyText::Add(const std::string& strLine) {
    m_strText += strLine;
    if (strLine.size() < 3)
        return false;
    const bool bDash = strLine.size() > 3 && strLine[3] == '-';
    if (!m_bMultiLine) {
        if (!bDash)
            return true;
        m_bMultiLine = true;
        m_strCode = strLine.substr(0, 3);
    } else if (strLine.compare(0, 3, m_strCode) == 0 && !bDash) {
        return true;
    }
    m_strText += '\n';
    return false;
}

namespace {

// The first line of the reply after its code and the separator, when the code is nExpected.
bool TextAfterCode(std::string_view strReply, int nExpected, std::string_view& strText) {
    if (ReplyCode(strReply) != nExpected || strReply.size() < 4)
        return false;
    strText = strReply.substr(4);
    strText = strText.substr(0, strText.find('\n'));
    return true;
}

bool IsHexDigit(char ch) {
    return HexDigitValue(ch) >= 0;
}

} // namespace

CFtpFeatures::CFtpFeatures(std::string_view strFeatReply) {
    if (ReplyCode(strFeatReply) != 211)
        return;
    while (!strFeatReply.empty()) {
        const std::size_t nEnd = strFeatReply.find('\n');
        std::string_view strLine = strFeatReply.substr(0, nEnd);
        strFeatReply = nEnd == std::string_view::npos ? std::string_view() : strFeatReply.substr(nEnd + 1);
        // Feature lines begin with a blank; the first and the last line begin with the code.
        if (strLine.empty() || strLine.front() != ' ')
            continue;
        strLine = TrimBlanks(strLine);
        if (strLine.empty())
            continue;
        const std::size_t nBlank = strLine.find(' ');
        std::string strName(strLine.substr(0, nBlank));
        for (char& ch : strName)
            ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        m_features[strName] = nBlank == std::string_view::npos
                                  ? std::string()
                                  : std::string(TrimBlanks(strLine.substr(nBlank + 1)));
    }
}

std::string CFtpFeatures::Parameters(std::string_view strName) const {
    const auto it = m_features.find(strName);
    return it == m_features.end() ? std::string() : it->second;
}

std::vector<CFtpFeatures::SMlstFact> CFtpFeatures::MlstFacts() const {
    std::vector<SMlstFact> arrFacts;
    const std::string strOffered = Parameters("MLST");
    for (std::size_t nStart = 0; nStart < strOffered.size();) {
        std::size_t nEnd = strOffered.find(';', nStart);
        if (nEnd == std::string::npos)
            nEnd = strOffered.size();
        std::string_view strFact(strOffered.data() + nStart, nEnd - nStart);
        nStart = nEnd + 1;
        const bool bSent = strFact.ends_with('*');
        if (bSent)
            strFact.remove_suffix(1);
        if (!strFact.empty())
            arrFacts.push_back({std::string(strFact), bSent});
    }
    return arrFacts;
}

bool ParseSizeReply(std::string_view strReply, std::uint64_t& nSize) {
    std::string_view strText;
    if (!TextAfterCode(strReply, 213, strText))
        return false;
    strText = TrimBlanks(strText);
    if (strText.empty() || !std::all_of(strText.begin(), strText.end(), IsAsciiDigit))
        return false;
    std::uint64_t nValue = 0;
    for (char ch : strText) {
        const auto nDigit = static_cast<std::uint64_t>(ch - '0');
        if (nValue > (UINT64_MAX - nDigit) / 10)
            return false;
        nValue = nValue * 10 + nDigit;
    }
    nSize = nValue;
    return true;
}

bool ParseMdtmReply(std::string_view strReply, std::int64_t& nTime) {
    std::string_view strText;
    return TextAfterCode(strReply, 213, strText) && ParseFtpTimestamp(TrimBlanks(strText), nTime);
}

std::size_t ChecksumDigits(EChecksum eAlgorithm) {
    switch (eAlgorithm) {
    case EChecksum::Sha256:
        return 64;
    case EChecksum::Sha1:
        return 40;
    case EChecksum::Md5:
        return 32;
    case EChecksum::Crc32:
        return 8;
    }
    return 0;
}

bool ParseChecksumReply(std::string_view strReply, EChecksum eAlgorithm, std::string& strHex) {
    const int nCode = ReplyCode(strReply);
    if (nCode < 200 || nCode > 299 || strReply.size() < 4)
        return false;
    std::string_view strText = strReply.substr(4);
    strText = strText.substr(0, strText.find('\n'));
    const std::size_t nDigits = ChecksumDigits(eAlgorithm);
    // A CRC is a number, which some servers print without its leading zeros: a shorter word counts
    // where it is the only one, so that a name of hexadecimal letters beside it is not taken for it.
    std::string_view strShort;
    int nShortWords = 0;
    while (!strText.empty()) {
        const std::size_t nBlank = strText.find(' ');
        const std::string_view strWord = strText.substr(0, nBlank);
        strText = nBlank == std::string_view::npos ? std::string_view() : strText.substr(nBlank + 1);
        if (strWord.empty() || strWord.size() > nDigits ||
            !std::all_of(strWord.begin(), strWord.end(), IsHexDigit))
            continue;
        if (strWord.size() == nDigits) {
            strShort = strWord;
            nShortWords = 1;
            break;
        }
        if (eAlgorithm == EChecksum::Crc32) {
            strShort = strWord;
            ++nShortWords;
        }
    }
    if (nShortWords != 1)
        return false;
    strHex.assign(nDigits - strShort.size(), '0');
    strHex.append(strShort);
    for (char& ch : strHex)
        ch = LowerAscii(ch);
    return true;
}
