#pragma once

#include "model/FileStatus.h"
#include "remote/RemoteSession.h"
#include "transfer/TransferObserver.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What happens to a file after its bytes have gone: the copy is compared with its source by what the
// server can tell of it (a checksum, else the size), and the copy gets the source's modification
// time. Used by the transfer jobs and by volmar-ftp's single-file transfers.

// "SHA-256", "SHA-1", "MD5", "CRC-32".
const char* ChecksumName(EChecksum eAlgorithm);

// The CRC-32 of XCRC (ISO 3309, the one of zip and PNG), continued from `nCrc` over the bytes; 0 starts.
std::uint32_t Crc32(const void* pData, std::size_t nSize, std::uint32_t nCrc = 0);

// The checksum of a whole local file, lower-case hexadecimal of ChecksumDigits() digits. False with
// the error code when the file cannot be read.
bool ChecksumOfFile(const std::string& strPath, EChecksum eAlgorithm, std::string& strHex, int& nError);

enum class ECheck {
    Verified,    // the copy is the same as far as the server can tell
    NotVerified, // the server offers nothing to compare, or did not answer
    Differs,     // the copy is not the source: transfer it again
};

struct SCheck {
    ECheck eResult = ECheck::NotVerified;
    // For the trace ("verified: SHA-256 matches"), or for the failure when the copy differs.
    std::string strText;
};

// The file strRemoteName (in session's current folder) against the whole local file, after a download
// or an upload either way: the best checksum the server offers, else SIZE; a checksum the server does
// not give falls back to the size.
SCheck CheckCopy(IRemoteSession& session, const std::string& strRemoteName, const std::string& strLocalPath);

// A copy that went through a stream (standard input or output), whose bytes cannot be read again:
// the bytes that passed against SIZE, where the server offers it.
SCheck CheckStreamCopy(IRemoteSession& session, const std::string& strRemoteName, std::uint64_t nBytes);

// A copy from one server to the other: the best checksum both offer, computed by each, else both
// sizes.
SCheck CheckRelayCopy(IRemoteSession& source, const std::string& strSourceName, IRemoteSession& target,
                      const std::string& strTargetName);

// What was done about a file's time, for the trace.
struct STimeNote {
    ETraceKind eKind = ETraceKind::Info;
    std::string strText;
};

// After a download: the local file gets the entry's time when it is the server's exact one (a machine
// listing), else the time MDTM tells, when the server lists MDTM; otherwise it is left as it is.
STimeNote KeepDownloadTime(IRemoteSession& session, const CFileStatus& entry,
                           const std::string& strRemoteName, const std::string& strLocalPath);
// After an upload: the server's copy gets the local file's time, by MFMT or SITE UTIME where offered.
STimeNote KeepUploadTime(IRemoteSession& session, const std::string& strRemoteName,
                         const std::string& strLocalPath);
// After a copy between servers: the target's copy gets the source's time (the entry's exact one, else
// the source's MDTM) the way KeepUploadTime() sets it.
STimeNote KeepRelayTime(IRemoteSession& source, const CFileStatus& entry, const std::string& strSourceName,
                        IRemoteSession& target, const std::string& strTargetName);
