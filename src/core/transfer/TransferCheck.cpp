#include "transfer/TransferCheck.h"

#include "model/SystemError.h"
#include "transfer/TransferTexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <memory>

namespace T = TransferTexts;

namespace {

constexpr std::size_t kReadBlock = 1024 * 1024;

constexpr std::array<EChecksum, 4> kPreference{EChecksum::Sha256, EChecksum::Sha1, EChecksum::Md5,
                                               EChecksum::Crc32};

// The reflected table of the polynomial 0x04C11DB7.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::string Hex(const unsigned char* pBytes, std::size_t nSize) {
    static const char kDigits[] = "0123456789abcdef";
    std::string strHex;
    strHex.reserve(nSize * 2);
    for (std::size_t i = 0; i < nSize; ++i) {
        strHex += kDigits[pBytes[i] >> 4];
        strHex += kDigits[pBytes[i] & 0x0F];
    }
    return strHex;
}

const EVP_MD* DigestOf(EChecksum eAlgorithm) {
    switch (eAlgorithm) {
    case EChecksum::Sha256:
        return EVP_sha256();
    case EChecksum::Sha1:
        return EVP_sha1();
    case EChecksum::Md5:
        return EVP_md5();
    case EChecksum::Crc32:
        break;
    }
    return nullptr;
}

// Why the server gave nothing: its reply, else the silence or the lost connection.

SCheck NotVerified(const SText& text, std::initializer_list<std::string> args) {
    return {ECheck::NotVerified, FormatTextArgs(text, args)};
}

std::string FormatUtc(std::int64_t nTime) {
    const std::time_t t = static_cast<std::time_t>(nTime);
    std::tm utc{};
    char szText[32] = "";
    if (gmtime_r(&t, &utc) != nullptr)
        std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S", &utc);
    return szText;
}

// The source's time of a file copied from a server: the listed one when it is exact, else MDTM's.
bool ServerTimeOf(IRemoteSession& session, const CFileStatus& entry, const std::string& strName,
                  std::int64_t& nTime, STimeNote& failure) {
    if (entry.m_bExactTime) {
        nTime = entry.m_mtime;
        return true;
    }
    if (!session.OffersModificationTime()) {
        failure = {ETraceKind::Info, Tx(T::TimeNotKnown)};
        return false;
    }
    const SRemoteResult asked = session.GetModificationTime(strName, nTime);
    if (asked)
        return true;
    failure = {ETraceKind::Info, FormatTextArgs(T::TimeNotSet, {"MDTM: " + asked.AnswerText()})};
    return false;
}

STimeNote SendTime(IRemoteSession& session, const std::string& strName, std::int64_t nTime) {
    const std::string strCommand = session.TimeSettingCommand();
    const SRemoteResult asked = session.SetModificationTime(strName, nTime);
    if (asked)
        return {ETraceKind::Info, FormatTextArgs(T::TimeSentWith, {FormatUtc(nTime), strCommand})};
    return {ETraceKind::Info, FormatTextArgs(T::TimeNotSet, {strCommand + ": " + asked.AnswerText()})};
}

} // namespace

const char* ChecksumName(EChecksum eAlgorithm) {
    switch (eAlgorithm) {
    case EChecksum::Sha256:
        return "SHA-256";
    case EChecksum::Sha1:
        return "SHA-1";
    case EChecksum::Md5:
        return "MD5";
    case EChecksum::Crc32:
        return "CRC-32";
    }
    return "";
}

std::uint32_t Crc32(const void* pData, std::size_t nSize, std::uint32_t nCrc) {
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    nCrc = ~nCrc;
    for (std::size_t i = 0; i < nSize; ++i)
        nCrc = kCrcTable[(nCrc ^ pBytes[i]) & 0xFF] ^ (nCrc >> 8);
    return ~nCrc;
}

bool ChecksumOfFile(const std::string& strPath, EChecksum eAlgorithm, std::string& strHex, int& nError) {
    nError = 0;
    const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) {
        nError = errno;
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> pContext(nullptr, &EVP_MD_CTX_free);
    if (const EVP_MD* pDigest = DigestOf(eAlgorithm)) {
        pContext.reset(EVP_MD_CTX_new());
        if (!pContext || EVP_DigestInit_ex(pContext.get(), pDigest, nullptr) != 1) {
            close(nFd);
            nError = ENOMEM;
            return false;
        }
    }
    std::uint32_t nCrc = 0;
    std::unique_ptr<unsigned char[]> pBuffer(new unsigned char[kReadBlock]);
    for (;;) {
        const ssize_t nRead = read(nFd, pBuffer.get(), kReadBlock);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0) {
            nError = errno;
            close(nFd);
            return false;
        }
        if (nRead == 0)
            break;
        if (pContext)
            EVP_DigestUpdate(pContext.get(), pBuffer.get(), static_cast<std::size_t>(nRead));
        else
            nCrc = Crc32(pBuffer.get(), static_cast<std::size_t>(nRead), nCrc);
    }
    close(nFd);
    if (!pContext) {
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(nCrc >> 24), static_cast<unsigned char>(nCrc >> 16),
            static_cast<unsigned char>(nCrc >> 8), static_cast<unsigned char>(nCrc)};
        strHex = Hex(bytes, sizeof bytes);
        return true;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    if (EVP_DigestFinal_ex(pContext.get(), digest, &nDigest) != 1) {
        nError = EIO;
        return false;
    }
    strHex = Hex(digest, nDigest);
    return true;
}

SCheck CheckCopy(IRemoteSession& session, const std::string& strRemoteName, const std::string& strLocalPath) {
    std::optional<SCheck> noChecksum;
    if (std::optional<EChecksum> algorithm = session.OfferedChecksum()) {
        const char* pszName = ChecksumName(*algorithm);
        std::string strRemote;
        const SRemoteResult asked = session.GetChecksum(strRemoteName, *algorithm, strRemote);
        if (asked) {
            std::string strLocal;
            int nError = 0;
            if (!ChecksumOfFile(strLocalPath, *algorithm, strLocal, nError))
                return NotVerified(T::NotVerifiedLocal, {strLocalPath, ErrorText(nError)});
            if (strLocal == strRemote)
                return {ECheck::Verified, FormatTextArgs(T::VerifiedChecksum, {pszName})};
            return {ECheck::Differs, FormatTextArgs(T::ChecksumDiffers, {pszName})};
        }
        noChecksum = NotVerified(T::NotVerifiedNoAnswer, {pszName, asked.AnswerText()});
        if (!session.IsConnected())
            return *noChecksum;
    }
    if (!session.OffersSize())
        return noChecksum ? *noChecksum : SCheck{ECheck::NotVerified, Tx(T::NotVerifiedNothingOffered)};
    std::uint64_t nRemote = 0;
    if (const SRemoteResult asked = session.GetSize(strRemoteName, nRemote); !asked)
        return NotVerified(T::NotVerifiedNoAnswer, {Tx(T::SizeWord), asked.AnswerText()});
    struct stat info {};
    if (stat(strLocalPath.c_str(), &info) != 0)
        return NotVerified(T::NotVerifiedLocal, {strLocalPath, ErrorText(errno)});
    const auto nLocal = static_cast<std::uint64_t>(info.st_size);
    if (nLocal == nRemote)
        return {ECheck::Verified, FormatTextArgs(T::VerifiedSize, {std::to_string(nLocal)})};
    return {ECheck::Differs,
            FormatTextArgs(T::SizeDiffers, {std::to_string(nRemote), std::to_string(nLocal)})};
}

SCheck CheckStreamCopy(IRemoteSession& session, const std::string& strRemoteName, std::uint64_t nBytes) {
    if (!session.OffersSize())
        return {ECheck::NotVerified, Tx(T::NotVerifiedNothingOffered)};
    std::uint64_t nRemote = 0;
    if (const SRemoteResult asked = session.GetSize(strRemoteName, nRemote); !asked)
        return NotVerified(T::NotVerifiedNoAnswer, {Tx(T::SizeWord), asked.AnswerText()});
    if (nRemote == nBytes)
        return {ECheck::Verified, FormatTextArgs(T::VerifiedSize, {std::to_string(nBytes)})};
    return {ECheck::Differs,
            FormatTextArgs(T::StreamSizeDiffers, {std::to_string(nRemote), std::to_string(nBytes)})};
}

SCheck CheckRelayCopy(IRemoteSession& source, const std::string& strSourceName, IRemoteSession& target,
                      const std::string& strTargetName) {
    std::optional<SCheck> noChecksum;
    for (EChecksum eAlgorithm : kPreference) {
        if (!source.OffersChecksum(eAlgorithm) || !target.OffersChecksum(eAlgorithm))
            continue;
        const char* pszName = ChecksumName(eAlgorithm);
        std::string strSource;
        std::string strTarget;
        if (const SRemoteResult asked = source.GetChecksum(strSourceName, eAlgorithm, strSource); !asked) {
            noChecksum = NotVerified(T::NotVerifiedNoAnswer, {pszName, asked.AnswerText()});
        } else if (const SRemoteResult answer = target.GetChecksum(strTargetName, eAlgorithm, strTarget);
                   !answer) {
            noChecksum = NotVerified(T::NotVerifiedNoAnswer, {pszName, answer.AnswerText()});
        } else if (strSource == strTarget) {
            return {ECheck::Verified, FormatTextArgs(T::VerifiedChecksum, {pszName})};
        } else {
            return {ECheck::Differs, FormatTextArgs(T::RelayChecksumDiffers, {pszName})};
        }
        break; // the best common one was refused: the sizes decide
    }
    if (noChecksum && (!source.IsConnected() || !target.IsConnected()))
        return *noChecksum;
    if (!source.OffersSize() || !target.OffersSize())
        return noChecksum ? *noChecksum : SCheck{ECheck::NotVerified, Tx(T::NotVerifiedRelayNothingOffered)};
    std::uint64_t nSource = 0;
    std::uint64_t nTarget = 0;
    if (const SRemoteResult asked = source.GetSize(strSourceName, nSource); !asked)
        return NotVerified(T::NotVerifiedNoAnswer, {Tx(T::SizeWord), asked.AnswerText()});
    if (const SRemoteResult asked = target.GetSize(strTargetName, nTarget); !asked)
        return NotVerified(T::NotVerifiedNoAnswer, {Tx(T::SizeWord), asked.AnswerText()});
    if (nSource == nTarget)
        return {ECheck::Verified, FormatTextArgs(T::VerifiedSize, {std::to_string(nSource)})};
    return {ECheck::Differs,
            FormatTextArgs(T::RelaySizeDiffers, {std::to_string(nSource), std::to_string(nTarget)})};
}

STimeNote KeepDownloadTime(IRemoteSession& session, const CFileStatus& entry,
                           const std::string& strRemoteName, const std::string& strLocalPath) {
    std::int64_t nTime = 0;
    STimeNote failure;
    if (!ServerTimeOf(session, entry, strRemoteName, nTime, failure))
        return failure;
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT; // the access time is the reader's
    times[1].tv_sec = static_cast<time_t>(nTime);
    if (utimensat(AT_FDCWD, strLocalPath.c_str(), times, 0) != 0)
        return {ETraceKind::Error, FormatTextArgs(T::TimeNotSet, {strLocalPath + ": " + ErrorText(errno)})};
    return {ETraceKind::Info,
            FormatTextArgs(entry.m_bExactTime ? T::TimeFromListing : T::TimeFromMdtm, {FormatUtc(nTime)})};
}

STimeNote KeepUploadTime(IRemoteSession& session, const std::string& strRemoteName,
                         const std::string& strLocalPath) {
    if (session.TimeSettingCommand().empty())
        return {ETraceKind::Info, Tx(T::TimeNoCommand)};
    struct stat info {};
    if (stat(strLocalPath.c_str(), &info) != 0)
        return {ETraceKind::Error, FormatTextArgs(T::TimeNotSet, {strLocalPath + ": " + ErrorText(errno)})};
    return SendTime(session, strRemoteName, static_cast<std::int64_t>(info.st_mtime));
}

STimeNote KeepRelayTime(IRemoteSession& source, const CFileStatus& entry, const std::string& strSourceName,
                        IRemoteSession& target, const std::string& strTargetName) {
    // Asked in this order so that the source is not asked a time the target cannot take.
    if (target.TimeSettingCommand().empty())
        return {ETraceKind::Info, Tx(T::TimeNoCommand)};
    std::int64_t nTime = 0;
    STimeNote failure;
    if (!ServerTimeOf(source, entry, strSourceName, nTime, failure))
        return failure;
    return SendTime(target, strTargetName, nTime);
}
