#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The byte forms of the archive format "FtpSites" is written in: little-endian integers, counts of
// 2 bytes with an escape to 4, strings with a 1-, 3- or 7-byte length prefix and no terminator. The
// value was written this way by the program's first versions, so these forms are kept byte for byte.

// Appends to a growing buffer; cannot fail.
class CArchiveWriter {
public:
    void WriteUInt16(std::uint16_t nValue);
    void WriteUInt32(std::uint32_t nValue);

    // An element count: 2 bytes below 0xFFFF, else 0xFFFF and 4 bytes. A count beyond 4 bytes cannot
    // be represented; no list in memory comes near it.
    void WriteCount(std::size_t nCount);

    // The length prefix, then the bytes as they are (UTF-8 in this program). Prefix: 1 byte below 255;
    // else 0xFF and 2 bytes below 0xFFFE; else 0xFF, 0xFFFF and 4 bytes. 0xFFFE is not used as a
    // 2-byte length because the format reserves it to announce a string of 2-byte characters.
    void WriteString(std::string_view str);

    const std::vector<std::uint8_t>& Bytes() const { return m_arrBytes; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(m_arrBytes); }

private:
    std::vector<std::uint8_t> m_arrBytes;
};

// Reads over a byte range it does not own. The first read that cannot be satisfied marks the reader
// failed, and every read after it fails too, so a caller may read a whole record and check once.
// Nothing is allocated for a length or count the remaining bytes could not hold.
class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const std::uint8_t> value) : m_value(value) {}

    bool ReadUInt16(std::uint16_t& nValue);
    bool ReadUInt32(std::uint32_t& nValue);

    // A count in the form WriteCount writes; also accepts the 4-byte form for small counts, which the
    // format allows. Fails when the count exceeds Remaining() / nMinElementBytes, that is when the
    // elements it announces could not fit even at their smallest.
    bool ReadCount(std::size_t nMinElementBytes, std::size_t& nCount);

    // A string in the form WriteString writes (longer prefixes than needed are accepted, as the format
    // allows). Fails on the 2-byte-character marker: this program stores only byte strings.
    bool ReadString(std::string& str);

    bool Failed() const { return m_bFailed; }
    std::size_t Remaining() const { return m_value.size() - m_nPos; }
    bool AtEnd() const { return !m_bFailed && m_nPos == m_value.size(); }

private:
    bool Take(std::size_t nBytes, const std::uint8_t*& pBytes);
    bool Fail();

    std::span<const std::uint8_t> m_value;
    std::size_t m_nPos = 0;
    bool m_bFailed = false;
};
