#include "ssh/KnownHosts.h"

#include "ssh/SshTexts.h"
#include "util/Texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kHashMagic = "|1|";
constexpr std::size_t kSha1Size = 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLower(std::string_view text) {
    std::string strResult(text);
    for (char& c : strResult)
        c = Lower(c);
    return strResult;
}

// The next field of a line, separated by spaces or tabs; empty at the end.
std::string_view NextField(std::string_view& rest) {
    std::size_t nStart = 0;
    while (nStart < rest.size() && IsBlank(rest[nStart]))
        ++nStart;
    std::size_t nEnd = nStart;
    while (nEnd < rest.size() && !IsBlank(rest[nEnd]))
        ++nEnd;
    const std::string_view field = rest.substr(nStart, nEnd - nStart);
    rest.remove_prefix(nEnd);
    return field;
}

// OpenSSH's host pattern: "*" any run, "?" any one character, letters without regard to case. Not the
// name filters' MatchWildcard, whose "*.*" and ".*" rules are for file names. Greedy with one
// backtrack point, so the time is at most the name's length times the pattern's.
bool MatchPattern(std::string_view name, std::string_view pattern) {
    std::size_t nName = 0, nPattern = 0;
    std::size_t nStarPattern = std::string_view::npos, nStarName = 0;
    while (nName < name.size()) {
        if (nPattern < pattern.size() && pattern[nPattern] == '*') {
            nStarPattern = nPattern++;
            nStarName = nName;
        } else if (nPattern < pattern.size() &&
                   (pattern[nPattern] == '?' || Lower(pattern[nPattern]) == Lower(name[nName]))) {
            ++nPattern;
            ++nName;
        } else if (nStarPattern != std::string_view::npos) {
            nPattern = nStarPattern + 1;
            nName = ++nStarName;
        } else {
            return false;
        }
    }
    while (nPattern < pattern.size() && pattern[nPattern] == '*')
        ++nPattern;
    return nPattern == pattern.size();
}

std::string HmacSha1(std::string_view key, std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> arrDigest{};
    unsigned int nSize = 0;
    if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), arrDigest.data(),
             &nSize) == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(arrDigest.data()), nSize);
}

// "|1|salt|hmac" names strName.
bool MatchHashedName(std::string_view hashed, std::string_view strName) {
    hashed.remove_prefix(kHashMagic.size());
    const auto nBar = hashed.find('|');
    if (nBar == std::string_view::npos)
        return false;
    const auto salt = Base64Decode(hashed.substr(0, nBar));
    const auto hmac = Base64Decode(hashed.substr(nBar + 1));
    if (!salt || !hmac || salt->size() != kSha1Size || hmac->size() != kSha1Size)
        return false;
    return HmacSha1(*salt, strName) == *hmac;
}

bool IsWellFormedHashedName(std::string_view hashed) {
    hashed.remove_prefix(kHashMagic.size());
    const auto nBar = hashed.find('|');
    if (nBar == std::string_view::npos)
        return false;
    const auto salt = Base64Decode(hashed.substr(0, nBar));
    const auto hmac = Base64Decode(hashed.substr(nBar + 1));
    return salt && hmac && salt->size() == kSha1Size && hmac->size() == kSha1Size;
}

std::string ErrnoText() {
    return std::strerror(errno);
}

} // namespace

std::string Base64Encode(std::string_view data, bool bPad) {
    std::string strResult;
    strResult.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        strResult += kBase64Alphabet[(n >> 18) & 63];
        strResult += kBase64Alphabet[(n >> 12) & 63];
        strResult += kBase64Alphabet[(n >> 6) & 63];
        strResult += kBase64Alphabet[n & 63];
    }
    const std::size_t nLeft = data.size() - i;
    if (nLeft > 0) {
        unsigned n = static_cast<unsigned char>(data[i]) << 16;
        if (nLeft == 2)
            n |= static_cast<unsigned char>(data[i + 1]) << 8;
        strResult += kBase64Alphabet[(n >> 18) & 63];
        strResult += kBase64Alphabet[(n >> 12) & 63];
        if (nLeft == 2)
            strResult += kBase64Alphabet[(n >> 6) & 63];
        if (bPad)
            strResult.append(3 - nLeft, '=');
    }
    return strResult;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    std::size_t nPadding = 0;
    while (!text.empty() && text.back() == '=' && nPadding < 2) {
        text.remove_suffix(1);
        ++nPadding;
    }
    if (text.size() % 4 == 1 || (nPadding > 0 && (text.size() + nPadding) % 4 != 0))
        return std::nullopt;
    std::string strResult;
    strResult.reserve(text.size() * 3 / 4);
    unsigned nBits = 0;
    int nCount = 0;
    for (const char c : text) {
        const auto nValue = kBase64Alphabet.find(c);
        if (nValue == std::string_view::npos)
            return std::nullopt;
        nBits = (nBits << 6) | static_cast<unsigned>(nValue);
        nCount += 6;
        if (nCount >= 8) {
            nCount -= 8;
            strResult += static_cast<char>((nBits >> nCount) & 0xff);
        }
    }
    // The bits left over must be zero, or the text is not what an encoder writes.
    if ((nBits & ((1u << nCount) - 1)) != 0)
        return std::nullopt;
    return strResult;
}

std::string HostKeyFingerprint(std::string_view keyBlob) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> arrDigest{};
    unsigned int nSize = 0;
    if (EVP_Digest(keyBlob.data(), keyBlob.size(), arrDigest.data(), &nSize, EVP_sha256(), nullptr) != 1)
        return {};
    return "SHA256:" +
           Base64Encode(std::string_view(reinterpret_cast<const char*>(arrDigest.data()), nSize), false);
}

std::string HostKeyTypeName(std::string_view keyBlob) {
    // The blob begins with the type as an SSH string: a 32-bit big-endian length and its bytes.
    if (keyBlob.size() < 4)
        return {};
    const std::size_t nLength = (static_cast<std::size_t>(static_cast<unsigned char>(keyBlob[0])) << 24) |
                                (static_cast<std::size_t>(static_cast<unsigned char>(keyBlob[1])) << 16) |
                                (static_cast<std::size_t>(static_cast<unsigned char>(keyBlob[2])) << 8) |
                                static_cast<std::size_t>(static_cast<unsigned char>(keyBlob[3]));
    if (nLength == 0 || nLength > keyBlob.size() - 4)
        return {};
    return std::string(keyBlob.substr(4, nLength));
}

std::string KnownHostsName(std::string_view strHost, int nPort) {
    const std::string strLower = ToLower(strHost);
    if (nPort == 22)
        return strLower;
    return "[" + strLower + "]:" + std::to_string(nPort);
}

bool MatchHostPatterns(std::string_view strPatterns, std::string_view strName) {
    if (strPatterns.starts_with(kHashMagic))
        return MatchHashedName(strPatterns, strName);
    bool bPositive = false;
    while (!strPatterns.empty()) {
        const auto nComma = strPatterns.find(',');
        std::string_view pattern = strPatterns.substr(0, nComma);
        strPatterns.remove_prefix(nComma == std::string_view::npos ? strPatterns.size() : nComma + 1);
        const bool bNegated = pattern.starts_with('!');
        if (bNegated)
            pattern.remove_prefix(1);
        if (pattern.empty() || !MatchPattern(strName, pattern))
            continue;
        // A negated name that matches rules the line out, whatever else in it matches.
        if (bNegated)
            return false;
        bPositive = true;
    }
    return bPositive;
}

CKnownHosts::CKnownHosts(std::string_view text) {
    std::size_t nLine = 0;
    while (!text.empty()) {
        ++nLine;
        const auto nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        text.remove_prefix(nEnd == std::string_view::npos ? text.size() : nEnd + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        ParseLine(line, nLine);
    }
}

void CKnownHosts::ParseLine(std::string_view line, std::size_t nLine) {
    std::string_view rest = line;
    std::string_view field = NextField(rest);
    if (field.empty() || field.starts_with('#'))
        return;
    SEntry entry;
    entry.nLine = nLine;
    if (field.starts_with('@')) {
        if (field == "@revoked")
            entry.eMarker = EMarker::Revoked;
        else if (field == "@cert-authority")
            entry.eMarker = EMarker::CertAuthority;
        else {
            m_arrSkipped.push_back(nLine);
            return;
        }
        field = NextField(rest);
    }
    const std::string_view hosts = field;
    const std::string_view type = NextField(rest);
    const std::string_view key = NextField(rest);
    const auto blob = Base64Decode(key);
    // Old SSH-1 lines ("host bits exponent modulus") fail here too: their type field is a number.
    if (hosts.empty() || type.empty() || !blob || HostKeyTypeName(*blob) != type ||
        (hosts.starts_with(kHashMagic) && !IsWellFormedHashedName(hosts))) {
        m_arrSkipped.push_back(nLine);
        return;
    }
    entry.strHosts = hosts;
    entry.strKeyType = type;
    entry.keyBlob = *blob;
    m_arrEntries.push_back(std::move(entry));
}

bool CKnownHosts::Load(const std::filesystem::path& path, std::string& strError) {
    *this = CKnownHosts();
    const auto Fail = [&] {
        strError = FormatTextArgs(SshTexts::CannotReadKnownHosts, {path.string(), ErrnoText()});
        return false;
    };
    // POSIX calls, not a stream: a stream "opens" a folder and reads nothing from it, which would pass
    // for an empty file.
    const int nFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0)
        return errno == ENOENT ? true : Fail();
    std::string strText;
    std::array<char, 65536> arrBuffer{};
    for (;;) {
        const ssize_t nRead = ::read(nFd, arrBuffer.data(), arrBuffer.size());
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0) {
            const int nError = errno;
            ::close(nFd);
            errno = nError;
            return Fail();
        }
        if (nRead == 0)
            break;
        strText.append(arrBuffer.data(), static_cast<std::size_t>(nRead));
    }
    ::close(nFd);
    *this = CKnownHosts(strText);
    return true;
}

SHostKeyCheck CKnownHosts::Check(std::string_view strHost, int nPort, std::string_view strKeyType,
                                 std::string_view keyBlob) const {
    const std::string strName = KnownHostsName(strHost, nPort);
    const SEntry* pKnown = nullptr;
    const SEntry* pChanged = nullptr;
    const SEntry* pOtherType = nullptr;
    for (const auto& entry : m_arrEntries) {
        if (entry.eMarker == EMarker::CertAuthority || !MatchHostPatterns(entry.strHosts, strName))
            continue;
        const bool bSameKey = entry.strKeyType == strKeyType && entry.keyBlob == keyBlob;
        if (entry.eMarker == EMarker::Revoked) {
            // A revoked key is refused whatever other lines say of it.
            if (bSameKey)
                return {EHostKeyStatus::Revoked, entry.nLine, entry.strKeyType};
            continue;
        }
        if (bSameKey)
            pKnown = pKnown ? pKnown : &entry;
        else if (entry.strKeyType == strKeyType)
            pChanged = pChanged ? pChanged : &entry;
        else
            pOtherType = pOtherType ? pOtherType : &entry;
    }
    // As OpenSSH: a line trusting this key wins over another line with an older key of its type (the
    // user may have added the new key without removing the old one).
    if (pKnown)
        return {EHostKeyStatus::Known, pKnown->nLine, pKnown->strKeyType};
    if (pChanged)
        return {EHostKeyStatus::Changed, pChanged->nLine, pChanged->strKeyType};
    if (pOtherType)
        return {EHostKeyStatus::Unknown, pOtherType->nLine, pOtherType->strKeyType};
    return {};
}

std::string KnownHostsLine(std::string_view strHost, int nPort, std::string_view strKeyType,
                           std::string_view keyBlob, bool bHash) {
    std::string strName = KnownHostsName(strHost, nPort);
    if (bHash) {
        std::array<unsigned char, kSha1Size> arrSalt{};
        RAND_bytes(arrSalt.data(), static_cast<int>(arrSalt.size()));
        const std::string_view salt(reinterpret_cast<const char*>(arrSalt.data()), arrSalt.size());
        strName = std::string(kHashMagic) + Base64Encode(salt) + "|" + Base64Encode(HmacSha1(salt, strName));
    }
    return strName + " " + std::string(strKeyType) + " " + Base64Encode(keyBlob) + "\n";
}

bool AppendKnownHost(const std::filesystem::path& path, std::string_view line, std::string& strError) {
    const auto Fail = [&] {
        strError = FormatTextArgs(SshTexts::CannotWriteKnownHosts, {path.string(), ErrnoText()});
        return false;
    };
    const auto folder = path.parent_path();
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail();
    const int nFd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (nFd < 0)
        return Fail();
    std::string strText;
    // A last line without its line end would run into ours.
    struct stat info {};
    if (::fstat(nFd, &info) == 0 && info.st_size > 0) {
        char cLast = '\n';
        if (::pread(nFd, &cLast, 1, info.st_size - 1) == 1 && cLast != '\n')
            strText = "\n";
    }
    strText += line;
    if (!strText.ends_with('\n'))
        strText += '\n';
    std::string_view rest = strText;
    while (!rest.empty()) {
        const ssize_t nWritten = ::write(nFd, rest.data(), rest.size());
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0) {
            const int nError = errno;
            ::close(nFd);
            errno = nError;
            return Fail();
        }
        rest.remove_prefix(static_cast<std::size_t>(nWritten));
    }
    if (::fsync(nFd) != 0) {
        const int nError = errno;
        ::close(nFd);
        errno = nError;
        return Fail();
    }
    if (::close(nFd) != 0)
        return Fail();
    return true;
}
