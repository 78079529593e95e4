#include "sites/ArchiveBytes.h"

namespace {
constexpr std::uint8_t kByteEscape = 0xFF;
constexpr std::uint16_t kWordEscape = 0xFFFF;
// In a 2-byte string length: the string that follows is of 2-byte characters.
constexpr std::uint16_t kWideMarker = 0xFFFE;
} // namespace

void CArchiveWriter::WriteUInt16(std::uint16_t nValue) {
    m_arrBytes.push_back(static_cast<std::uint8_t>(nValue & 0xFF));
    m_arrBytes.push_back(static_cast<std::uint8_t>(nValue >> 8));
}

void CArchiveWriter::WriteUInt32(std::uint32_t nValue) {
    for (int nShift = 0; nShift < 32; nShift += 8)
        m_arrBytes.push_back(static_cast<std::uint8_t>((nValue >> nShift) & 0xFF));
}

void CArchiveWriter::WriteCount(std::size_t nCount) {
    if (nCount < kWordEscape) {
        WriteUInt16(static_cast<std::uint16_t>(nCount));
        return;
    }
    WriteUInt16(kWordEscape);
    WriteUInt32(static_cast<std::uint32_t>(nCount));
}

void CArchiveWriter::WriteString(std::string_view str) {
    const std::size_t nLength = str.size();
    if (nLength < kByteEscape) {
        m_arrBytes.push_back(static_cast<std::uint8_t>(nLength));
    } else if (nLength < kWideMarker) {
        m_arrBytes.push_back(kByteEscape);
        WriteUInt16(static_cast<std::uint16_t>(nLength));
    } else {
        m_arrBytes.push_back(kByteEscape);
        WriteUInt16(kWordEscape);
        WriteUInt32(static_cast<std::uint32_t>(nLength));
    }
    m_arrBytes.insert(m_arrBytes.end(), str.begin(), str.end());
}

bool CArchiveReader::Fail() {
    m_bFailed = true;
    return false;
}

bool CArchiveReader::Take(std::size_t nBytes, const std::uint8_t*& pBytes) {
    if (m_bFailed || nBytes > Remaining())
        return Fail();
    pBytes = m_value.data() + m_nPos;
    m_nPos += nBytes;
    return true;
}

bool CArchiveReader::ReadUInt16(std::uint16_t& nValue) {
    const std::uint8_t* p = nullptr;
    if (!Take(2, p))
        return false;
    nValue = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return true;
}

bool CArchiveReader::ReadUInt32(std::uint32_t& nValue) {
    const std::uint8_t* p = nullptr;
    if (!Take(4, p))
        return false;
    nValue = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
             (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return true;
}

bool CArchiveReader::ReadCount(std::size_t nMinElementBytes, std::size_t& nCount) {
    std::uint16_t nShort = 0;
    if (!ReadUInt16(nShort))
        return false;
    std::size_t nRead = nShort;
    if (nShort == kWordEscape) {
        std::uint32_t nLong = 0;
        if (!ReadUInt32(nLong))
            return false;
        nRead = nLong;
    }
    if (nMinElementBytes != 0 && nRead > Remaining() / nMinElementBytes)
        return Fail();
    nCount = nRead;
    return true;
}

bool CArchiveReader::ReadString(std::string& str) {
    const std::uint8_t* p = nullptr;
    if (!Take(1, p))
        return false;
    std::size_t nLength = p[0];
    if (p[0] == kByteEscape) {
        std::uint16_t nShort = 0;
        if (!ReadUInt16(nShort))
            return false;
        nLength = nShort;
        if (nShort == kWideMarker)
            return Fail();
        if (nShort == kWordEscape) {
            std::uint32_t nLong = 0;
            if (!ReadUInt32(nLong))
                return false;
            nLength = nLong;
        }
    }
    const std::uint8_t* pChars = nullptr;
    if (!Take(nLength, pChars))
        return false;
    str.assign(reinterpret_cast<const char*>(pChars), nLength);
    return true;
}
