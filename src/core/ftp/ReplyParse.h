#pragma once

#include "remote/Checksum.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Pure readers and writers of the FTP reply and argument texts the connection needs; no sockets.

// The code of a reply: the number formed by the leading digits of its first three characters, 0 when
// it does not begin with a digit. A reply cut short by a time-out keeps the code of what came.
int ReplyCode(std::string_view strReply);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the host "h1.h2.h3.h4" and the port p1 * 256 + p2.
// The numbers are the text inside the first "(" and the ")" after it; a reply without "(" is scanned
// from the first digit after its code to the end of the run of digits, commas and blanks (RFC 1123
// 4.1.2.6: servers need not use parentheses). False unless there are exactly six fields, each a
// decimal number from 0 to 255, and the port is not 0.
bool ParsePasvReply(std::string_view strReply, std::string& strHost, int& nPort);

// "229 Entering Extended Passive Mode (|||6446|)" (RFC 2428): the port, 1 to 65535. The delimiter is
// the character after "(", any of ASCII 33 to 126 but a digit; the address fields must be empty.
bool ParseEpsvReply(std::string_view strReply, int& nPort);

// The argument of PORT: ("10.0.0.5", 1234) -> "10,0,0,5,4,210".
std::string FormatPortArgument(std::string_view strIPv4, int nPort);

// The argument of EPRT (RFC 2428): nFamily 1 for IPv4, 2 for IPv6; (2, "::1", 1234) -> "|2|::1|1234|".
std::string FormatEprtArgument(int nFamily, std::string_view strAddress, int nPort);

// The folder of a PWD reply ('257 "/pub" is current'): the text after the first double quote up to
// the next one, or to the end when there is none. Inside it a doubled quote stands for one (RFC 959,
// appendix II), as servers quote names that hold quotes. False when the reply has no double quote.
bool ExtractQuotedPath(std::string_view strReply, std::string& strPath);

// The features a FEAT reply lists (RFC 2389 3.2): the lines between the first and the last, each
// begun with a blank. A feature's name is upper-cased; what follows its first blank is its
// parameter text, as sent ("HASH SHA-256*;SHA-1;MD5" gives "HASH" with "SHA-256*;SHA-1;MD5").
class CFtpFeatures {
public:
    CFtpFeatures() = default;
    explicit CFtpFeatures(std::string_view strFeatReply);

    bool Has(std::string_view strName) const { return m_features.find(strName) != m_features.end(); }
    // The parameter text of a feature; empty when it has none or is not listed.
    std::string Parameters(std::string_view strName) const;

    // The facts MLST offers (RFC 3659 7.8: "type*;size*;unique;"), as sent, each with whether the
    // server sends it now (the "*").
    struct SMlstFact {
        std::string strName;
        bool bSent = false;
    };
    std::vector<SMlstFact> MlstFacts() const;

private:
    std::map<std::string, std::string, std::less<>> m_features;
};

// The size of "213 1234" (SIZE, RFC 3659 4). False for any other reply.
bool ParseSizeReply(std::string_view strReply, std::uint64_t& nSize);
// The time of "213 20240105103000" (MDTM, RFC 3659 3), seconds since 1970 UTC. False otherwise.
bool ParseMdtmReply(std::string_view strReply, std::int64_t& nTime);

// The number of hexadecimal digits a checksum of the algorithm has: 64, 40, 32, 8.
std::size_t ChecksumDigits(EChecksum eAlgorithm);

// The checksum a positive reply to HASH, XSHA256, XSHA1, XMD5 or XCRC carries, in lower case: the
// first word after the code that is exactly ChecksumDigits() hexadecimal digits; for a CRC-32 without
// one, the only word of fewer hexadecimal digits, with the leading zeros put back. A HASH reply
// ("213 SHA-256 0-1234 <digits> name") names the algorithm and byte range before it; an X command's
// reply is "250 <digits>" or "213 <digits>", sometimes with the name before or after. False for a
// negative reply or one without such a word.
bool ParseChecksumReply(std::string_view strReply, EChecksum eAlgorithm, std::string& strHex);

// The reading of replies from the bytes of the control connection, without the socket. Bytes go in as
// they arrive; lines come out when their LF has come, without the LF and without any CR in them.
class CReplyLines {
public:
    // More than this many bytes without a line end is not a reply line but a server gone astray.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    void Append(std::string_view bytes) { m_strPending.append(bytes); }
    // Takes the next whole line; false when none has come whole yet.
    bool Take(std::string& strLine);
    // The bytes after the last line end are longer than a line may be.
    bool LineTooLong() const { return m_strPending.size() > kMaxLine; }
    // Whether bytes have come that no Take() has returned yet.
    bool HasPending() const { return !m_strPending.empty(); }
    void Clear();

private:
    std::string m_strPending;
    std::size_t m_nSearched = 0; // the bytes of m_strPending already known to hold no LF
};

// The lines of one reply gathered by the multi-line rules (RFC 959 4.2): a reply is one line, or
// runs from a line "nnn-" to the next line that begins with the same code and no "-". The lines are
// joined with "\n"; a line shorter than three characters is joined to the next without one.
class CReplyText {
public:
    // A whole reply longer than this is a server sending endless lines.
    static constexpr std::size_t kMaxReply = 1024 * 1024;

    // Adds the next line; true when it ends the reply.
    bool Add(const std::string& strLine);
    bool TooLong() const { return m_strText.size() > kMaxReply; }
    const std::string& Text() const { return m_strText; }

private:
    std::string m_strText;
    bool m_bMultiLine = false;
    std::string m_strCode; // the code that ends a multi-line reply
};
