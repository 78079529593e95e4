// What the transfer jobs do after each file: the copy checked against its source (HASH, the X
// checksum commands, SIZE) and transferred once more when it differs; the copy given the source's
// modification time (machine listing, MDTM, MFMT). The scripted server pins the commands and plays
// the checksums real servers here do not offer; pyftpdlib and vsftpd show the real thing and its
// fall-backs (pyftpdlib: MLSD, MDTM, MFMT, SIZE; vsftpd: MDTM and SIZE only).

#include "TransferJobHarness.h"

#include "FakeFtpServer.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "VsftpdServer.h"

#include "ftp/ReplyParse.h"
#include "transfer/DownloadThread.h"
#include "transfer/DownloadUploadThread.h"
#include "transfer/TransferCheck.h"
#include "transfer/TransferTexts.h"
#include "transfer/UploadThread.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <openssl/evp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using namespace transfer_test;
namespace T = TransferTexts;

namespace {

// The check value of every CRC-32 and digest: the nine digits "123456789".
constexpr const char* kCheckData = "123456789";
constexpr const char* kSha256 = "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225";
constexpr const char* kSha1 = "f7c3bc1d808e04732adf679965ccc34ca7ae3441";
constexpr const char* kMd5 = "25f9e794323b453885f5181f1b624d0b";
constexpr const char* kCrc32 = "cbf43926";

// A time well in the past, in UTC: 2001-02-03 04:05:06.
constexpr std::time_t kPastTime = 981173106;

const std::vector<std::string> kLoginCommands = {"USER bob", "PASS secret", "SYST", "FEAT"};

// A command the check sends and the server's answer.
struct SExchange {
    std::string strCommand;
    std::string strReply;
};

CFakeFtpServer& Play(CFakeFtpServer& server, const std::vector<SExchange>& exchanges) {
    for (const SExchange& exchange : exchanges)
        server.Expect(exchange.strCommand).Reply(exchange.strReply);
    return server;
}

std::vector<std::string> CommandsOf(const std::vector<SExchange>& exchanges) {
    std::vector<std::string> commands;
    for (const SExchange& exchange : exchanges)
        commands.push_back(exchange.strCommand);
    return commands;
}

std::time_t ModifiedTime(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mtime;
}

void SetModified(const fs::path& path, std::time_t nTime) {
    const timespec times[2] = {{nTime, 0}, {nTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string UtcText(std::time_t nTime) {
    std::tm utc{};
    gmtime_r(&nTime, &utc);
    char szText[32] = "";
    std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S", &utc);
    return szText;
}

bool HasCommandStartingWith(const CScriptedObserver& observer, const std::string& strPrefix) {
    const std::vector<std::string> commands = observer.Trace(ETraceKind::Command);
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& strCommand) { return strCommand.starts_with(strPrefix); });
}

// The same after the transfer of the file: an upload may ask SIZE before its STOR, to see whether the
// file is there; a check comes after it.
bool HasCommandAfterTheTransfer(const CScriptedObserver& observer, const std::string& strPrefix) {
    const std::vector<std::string> commands = observer.Trace(ETraceKind::Command);
    const auto transfer = std::find_if(commands.begin(), commands.end(), [](const std::string& strCommand) {
        return strCommand.starts_with("STOR ") || strCommand.starts_with("RETR ");
    });
    return std::any_of(transfer, commands.end(),
                       [&](const std::string& strCommand) { return strCommand.starts_with(strPrefix); });
}

// CRC-32 a bit at a time, without a table: a second way to the same value.
std::uint32_t BitwiseCrc32(const std::string& strData) {
    std::uint32_t nCrc = 0xFFFFFFFFU;
    for (unsigned char ch : strData) {
        nCrc ^= ch;
        for (int k = 0; k < 8; ++k)
            nCrc = (nCrc >> 1) ^ (0xEDB88320U & (0U - (nCrc & 1U)));
    }
    return ~nCrc;
}

std::string HexOf(std::uint32_t nValue) {
    char szHex[16];
    std::snprintf(szHex, sizeof szHex, "%08x", nValue);
    return szHex;
}

std::string OneShotDigest(const EVP_MD* pDigest, const std::string& strData) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    EXPECT_EQ(EVP_Digest(strData.data(), strData.size(), digest, &nDigest, pDigest, nullptr), 1);
    std::string strHex;
    for (unsigned int i = 0; i < nDigest; ++i) {
        char szByte[4];
        std::snprintf(szByte, sizeof szByte, "%02x", digest[i]);
        strHex += szByte;
    }
    return strHex;
}

class TransferChecks : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(ELanguage::English); }

    void PrepareDownload(STransferJob& record, CFakeFtpServer& server, CFileStatusArray entries) {
        AimAt(record, server);
        record.timeouts = ShortTimeouts();
        record.RemoteFolder() = "/";
        record.LocalFolder() = m_local.Path().string();
        record.entries = std::move(entries);
        record.bConfirmReplace = false;
    }

    void PrepareUpload(STransferJob& record, CFakeFtpServer& server, const fs::path& file) {
        AimAt(record, server);
        record.timeouts = ShortTimeouts();
        record.RemoteFolder() = "/";
        record.entries = {LocalEntry(file)};
    }

    // One download of "a.bin" (kCheckData) from a server listing strFeatures, whose check goes as
    // `check` has it: the job succeeds with the file, the trace has strTrace, and the server sees the
    // login, the download, the check and QUIT, nothing else.
    void ExpectCheckedDownload(const std::string& strFeatures, const std::vector<SExchange>& check,
                               const std::string& strTrace);

    CTempFolder m_local{"bivane-transfer-checks"};
};

// The steps of a download of one file from "/" up to its data, as the job sends them.
CFakeFtpServer& DownloadSteps(CFakeFtpServer& server, const std::string& strName,
                              const std::string& strData) {
    return server.Expect("CWD /")
        .Reply("250 ok")
        .Expect("CWD /")
        .Reply("250 ok")
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR " + strName)
        .SendData(strData);
}

const std::vector<std::string> kDownloadCommands = {"CWD /", "CWD /", "TYPE I", "PASV", "RETR a.bin"};
const std::vector<std::string> kAgainCommands = {"TYPE I", "PASV", "RETR a.bin"};
const std::vector<std::string> kUploadCommands = {"CWD /",  "TYPE A", "PASV",      "LIST",
                                                  "TYPE I", "PASV",   "STOR a.bin"};

void TransferChecks::ExpectCheckedDownload(const std::string& strFeatures,
                                           const std::vector<SExchange>& check, const std::string& strTrace) {
    CFakeFtpServer server;
    DownloadSteps(LoginListing(server, strFeatures), "a.bin", kCheckData);
    Play(server, check).Expect("QUIT").Reply("221 bye");
    ASSERT_TRUE(server.Start());
    CTempFolder local("bivane-transfer-check");
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    PrepareDownload(jobRecord, server, {FileEntry("a.bin", 9)});
    jobRecord.LocalFolder() = local.Path().string();
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    server.Stop();
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_EQ(ReadLocal(local.Path() / "a.bin"), kCheckData);
    EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(strTrace));
    EXPECT_THAT(server.Commands(),
                ElementsAreArray(Joined({kLoginCommands, kDownloadCommands, CommandsOf(check), {"QUIT"}})));
    EXPECT_THAT(server.Errors(), IsEmpty());
}

} // namespace

// The same local checksums as computed otherwise: the published check values of "123456789", and
// for a file of several read blocks a one-shot digest and a CRC without a table.
TEST_F(TransferChecks, LocalChecksumsAreTheStandardOnes) {
    const std::string strLarge = RandomBytes(2 * 1024 * 1024 + 11, 5);
    WriteLocal(m_local.Path() / "check.txt", kCheckData);
    WriteLocal(m_local.Path() / "large.bin", strLarge);
    WriteLocal(m_local.Path() / "empty.bin", "");
    struct SCase {
        const char* pszFile;
        EChecksum eAlgorithm;
        std::string strExpected;
    };
    const SCase cases[] = {
        {"check.txt", EChecksum::Sha256, kSha256},
        {"check.txt", EChecksum::Sha1, kSha1},
        {"check.txt", EChecksum::Md5, kMd5},
        {"check.txt", EChecksum::Crc32, kCrc32},
        {"empty.bin", EChecksum::Crc32, "00000000"},
        {"empty.bin", EChecksum::Md5, "d41d8cd98f00b204e9800998ecf8427e"},
        {"large.bin", EChecksum::Sha256, OneShotDigest(EVP_sha256(), strLarge)},
        {"large.bin", EChecksum::Sha1, OneShotDigest(EVP_sha1(), strLarge)},
        {"large.bin", EChecksum::Md5, OneShotDigest(EVP_md5(), strLarge)},
        {"large.bin", EChecksum::Crc32, HexOf(BitwiseCrc32(strLarge))},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.pszFile) + " " + ChecksumName(c.eAlgorithm));
        std::string strHex;
        int nError = 0;
        ASSERT_TRUE(ChecksumOfFile((m_local.Path() / c.pszFile).string(), c.eAlgorithm, strHex, nError));
        EXPECT_EQ(strHex, c.strExpected);
        EXPECT_EQ(strHex.size(), ChecksumDigits(c.eAlgorithm));
    }
    std::string strHex;
    int nError = 0;
    EXPECT_FALSE(ChecksumOfFile((m_local.Path() / "missing").string(), EChecksum::Sha1, strHex, nError));
    EXPECT_EQ(nError, ENOENT);
}

// Each server's offer leads to its best checksum, asked with exactly these commands after the data,
// and to the trace line of what was verified.
TEST_F(TransferChecks, DownloadIsVerifiedByTheBestChecksumTheServerOffers) {
    struct SCase {
        const char* pszName;
        std::string strFeatures;
        std::vector<SExchange> check;
        std::string strVerified;
    };
    const std::string strSha256Reply = std::string("213 SHA-256 0-9 ") + kSha256 + " a.bin";
    const SCase cases[] = {
        {"HASH with SHA-256 current",
         " HASH SHA-256*;SHA-1;MD5\r\n",
         {{"HASH a.bin", strSha256Reply}},
         "SHA-256"},
        {"HASH with SHA-1 current: SHA-256 chosen",
         " HASH SHA-1*;SHA-256;MD5\r\n",
         {{"OPTS HASH SHA-256", "200 SHA-256"}, {"HASH a.bin", strSha256Reply}},
         "SHA-256"},
        {"HASH with MD5 alone",
         " HASH MD5*\r\n",
         {{"HASH a.bin", std::string("213 MD5 0-9 ") + kMd5 + " a.bin"}},
         "MD5"},
        {"HASH before the X commands",
         " XSHA256\r\n HASH SHA-1*\r\n",
         {{"HASH a.bin", std::string("213 SHA-1 0-9 ") + kSha1 + " a.bin"}},
         "SHA-1"},
        {"the strongest X command",
         " XCRC\r\n XMD5\r\n XSHA1\r\n",
         {{"XSHA1 a.bin", std::string("250 ") + kSha1}},
         "SHA-1"},
        {"XSHA256 with the name after the digits",
         " XSHA256\r\n SIZE\r\n",
         {{"XSHA256 a.bin", std::string("213 ") + kSha256 + " a.bin"}},
         "SHA-256"},
        {"XCRC in upper case", " XCRC\r\n", {{"XCRC a.bin", "250 CBF43926"}}, "CRC-32"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ExpectCheckedDownload(c.strFeatures, c.check, FormatTextArgs(T::VerifiedChecksum, {c.strVerified}));
    }
}

// OPTS HASH holds for the rest of the login: two files, one choice.
TEST_F(TransferChecks, HashAlgorithmIsChosenOncePerLogin) {
    CFakeFtpServer server;
    const std::string strReply = std::string("213 SHA-256 0-9 ") + kSha256 + " f";
    DownloadSteps(LoginListing(server, " HASH MD5*;SHA-256\r\n"), "a.bin", kCheckData)
        .Expect("OPTS HASH SHA-256")
        .Reply("200 SHA-256")
        .Expect("HASH a.bin")
        .Reply(strReply)
        .Expect("TYPE I")
        .Reply("200 ok")
        .Expect("PASV")
        .Passive()
        .Expect("RETR b.bin")
        .SendData(kCheckData)
        .Expect("HASH b.bin")
        .Reply(strReply)
        .Expect("QUIT")
        .Reply("221 bye");
    ASSERT_TRUE(server.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    PrepareDownload(jobRecord, server, {FileEntry("a.bin", 9), FileEntry("b.bin", 9)});
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    server.Stop();
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "OPTS HASH SHA-256"), 1);
    EXPECT_THAT(server.Errors(), IsEmpty());
}

// A checksum the server does not give is no verdict: the size decides where the server lists SIZE,
// in the binary type the transfer left; without SIZE the file stays, not verified, and the trace
// says why.
TEST_F(TransferChecks, ChecksumRefusedFallsBackToTheSize) {
    struct SCase {
        const char* pszName;
        std::string strFeatures;
        std::vector<SExchange> check;
        std::string strTrace;
    };
    const SCase cases[] = {
        {"SIZE listed",
         " XCRC\r\n SIZE\r\n",
         {{"XCRC a.bin", "502 not here"}, {"SIZE a.bin", "213 9"}},
         FormatTextArgs(T::VerifiedSize, {"9"})},
        {"no SIZE",
         " XCRC\r\n",
         {{"XCRC a.bin", "550 cannot"}},
         FormatTextArgs(T::NotVerifiedNoAnswer, {"CRC-32", "550 cannot"})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ExpectCheckedDownload(c.strFeatures, c.check, c.strTrace);
    }
}

// A copy whose checksum differs is fetched once more from the start. A second bad copy fails the
// file with the reason, and the file that was there before is left as it was, with no partial file
// beside it; a good second copy replaces it.
TEST_F(TransferChecks, DownloadThatDiffersIsFetchedAgainAndNeverReplacesTheOldFile) {
    const std::string strOld = "the old local file";
    const std::string strWrong = "250 00000000";
    for (bool bSecondGood : {false, true}) {
        SCOPED_TRACE(bSecondGood ? "the second copy is good" : "both copies differ");
        CFakeFtpServer server;
        DownloadSteps(LoginListing(server, " XCRC\r\n"), "a.bin", kCheckData)
            .Expect("XCRC a.bin")
            .Reply(strWrong)
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR a.bin")
            .SendData(kCheckData)
            .Expect("XCRC a.bin")
            .Reply(bSecondGood ? std::string("250 ") + kCrc32 : strWrong)
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        CTempFolder local("bivane-transfer-differs");
        WriteLocal(local.Path() / "a.bin", strOld);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        PrepareDownload(jobRecord, server, {FileEntry("a.bin", 9)});
        jobRecord.LocalFolder() = local.Path().string();
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();

        const std::string strDiffers = FormatTextArgs(T::ChecksumDiffers, {"CRC-32"});
        EXPECT_THAT(observer.Trace(ETraceKind::Error),
                    Contains(FormatTextArgs(T::TransferringAgain, {strDiffers})));
        if (bSecondGood) {
            EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
            EXPECT_EQ(ReadLocal(local.Path() / "a.bin"), kCheckData);
            EXPECT_THAT(observer.m_failed, IsEmpty());
        } else {
            EXPECT_FALSE(observer.m_bSuccess);
            EXPECT_EQ(observer.m_strResult, FormatTextArgs(T::DownloadFailedFiles, {"1"}));
            EXPECT_THAT(observer.m_failed,
                        ElementsAreArray({std::pair<std::string, std::string>("a.bin", strDiffers)}));
            EXPECT_EQ(ReadLocal(local.Path() / "a.bin"), strOld);
        }
        EXPECT_FALSE(fs::exists(local.Path() / ".a.bin.volmar-part"));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A download cancelled while its copy is being checked has not been found good: the file that was
// there before stays, and the copy is removed.
TEST_F(TransferChecks, DownloadCancelledDuringTheCheckKeepsTheOldFile) {
    const std::string strOld = "the old local file";
    CFakeFtpServer server;
    DownloadSteps(LoginListing(server, " XCRC\r\n"), "a.bin", kCheckData)
        .Expect("XCRC a.bin")
        .Delay(5s)
        .Reply(std::string("250 ") + kCrc32);
    ASSERT_TRUE(server.Start());
    WriteLocal(m_local.Path() / "a.bin", strOld);
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    PrepareDownload(jobRecord, server, {FileEntry("a.bin", 9)});
    jobRecord.timeouts = {10000ms, 3000ms, 1000ms}; // the check's reply would be in time
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    job.m_pObserver = &observer;
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(observer.WaitUntil(
        [&] {
            return std::any_of(observer.m_trace.begin(), observer.m_trace.end(),
                               [](const auto& line) { return line.second == "XCRC a.bin"; });
        },
        10s));
    job.Cancel();
    ASSERT_TRUE(observer.WaitDone(4s)) << "the check was not cut short";
    job.Wait();
    server.Stop();
    EXPECT_EQ(observer.m_strResult, Tx(T::DownloadCancelled));
    EXPECT_EQ(ReadLocal(m_local.Path() / "a.bin"), strOld);
    EXPECT_FALSE(fs::exists(m_local.Path() / ".a.bin.volmar-part"));
}

// A resumed download is checked over the whole file, its old bytes with the new. When the whole
// differs (the bytes kept were not the server's), the file is fetched again from its first byte.
TEST_F(TransferChecks, ResumedDownloadIsCheckedWhole) {
    for (bool bKeptBytesGood : {true, false}) {
        SCOPED_TRACE(bKeptBytesGood ? "the kept bytes are the server's" : "the kept bytes are not");
        CFakeFtpServer server;
        LoginListing(server, " XCRC\r\n")
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("REST 5")
            .Reply("350 Restarting at 5")
            .Expect("RETR a.bin")
            .SendData("6789")
            .Expect("XCRC a.bin")
            .Reply(std::string("250 ") + kCrc32);
        if (!bKeptBytesGood)
            server.Expect("TYPE I")
                .Reply("200 ok")
                .Expect("PASV")
                .Passive()
                .Expect("RETR a.bin")
                .SendData(kCheckData)
                .Expect("XCRC a.bin")
                .Reply(std::string("250 ") + kCrc32);
        server.Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(server.Start());
        CTempFolder local("bivane-transfer-resume");
        WriteLocal(local.Path() / "a.bin", bKeptBytesGood ? "12345" : "abcde");
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        PrepareDownload(jobRecord, server, {FileEntry("a.bin", 9)});
        jobRecord.LocalFolder() = local.Path().string();
        CScriptedObserver observer;
        observer.m_resumeAnswers = {EResumeAnswer::Yes};
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();

        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_EQ(ReadLocal(local.Path() / "a.bin"), kCheckData);
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    Contains(FormatTextArgs(T::VerifiedChecksum, {"CRC-32"})));
        EXPECT_EQ(observer.Trace(ETraceKind::Error).empty(), bKeptBytesGood);
        EXPECT_FALSE(fs::exists(local.Path() / ".a.bin.volmar-part"));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// An upload is checked the same way; a server that stored the wrong bytes gets the file again, and a
// second wrong copy fails it.
TEST_F(TransferChecks, UploadThatDiffersIsStoredAgain) {
    struct SCase {
        const char* pszName;
        std::string strFeatures;
        std::vector<SExchange> firstCheck;
        std::vector<SExchange> secondCheck; // empty: the first check passes
        bool bSucceeds;
        std::string strTrace; // of the last check
    };
    const SCase cases[] = {
        {"HASH matches",
         " HASH SHA-256*\r\n",
         {{"HASH a.bin", std::string("213 SHA-256 0-9 ") + kSha256 + " a.bin"}},
         {},
         true,
         FormatTextArgs(T::VerifiedChecksum, {"SHA-256"})},
        {"the size differs once",
         " SIZE\r\n",
         {{"SIZE a.bin", "213 8"}},
         {{"SIZE a.bin", "213 9"}},
         true,
         FormatTextArgs(T::VerifiedSize, {"9"})},
        {"the checksum differs twice",
         " XMD5\r\n",
         {{"XMD5 a.bin", "250 00000000000000000000000000000000"}},
         {{"XMD5 a.bin", "250 00000000000000000000000000000000"}},
         false,
         FormatTextArgs(T::ChecksumDiffers, {"MD5"})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteLocal(m_local.Path() / "a.bin", kCheckData);
        CFakeFtpServer server;
        LoginListing(server, c.strFeatures).Expect("CWD /").Reply("250 ok");
        MissingTarget(server, c.strFeatures, "a.bin")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR a.bin")
            .ReceiveData();
        Play(server, c.firstCheck);
        std::vector<std::string> expected = Joined({kLoginCommands,
                                                    {"CWD /"},
                                                    MissingTargetCommands(c.strFeatures, "a.bin"),
                                                    {"TYPE I", "PASV", "STOR a.bin"},
                                                    CommandsOf(c.firstCheck)});
        if (!c.secondCheck.empty()) {
            server.Expect("TYPE I")
                .Reply("200 ok")
                .Expect("PASV")
                .Passive()
                .Expect("STOR a.bin")
                .ReceiveData();
            Play(server, c.secondCheck);
            expected = Joined({expected, {"TYPE I", "PASV", "STOR a.bin"}, CommandsOf(c.secondCheck)});
        }
        if (!c.bSucceeds) {
            // The file was new: what is left of it is no good and goes.
            server.Expect("DELE a.bin").Reply("250 ok");
            expected.push_back("DELE a.bin");
        }
        server.Expect("QUIT").Reply("221 bye");
        expected.push_back("QUIT");
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
        PrepareUpload(jobRecord, server, m_local.Path() / "a.bin");
        CScriptedObserver observer;
        CUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();

        EXPECT_EQ(observer.m_bSuccess, c.bSucceeds) << observer.m_strResult;
        if (c.bSucceeds) {
            EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(c.strTrace));
            EXPECT_EQ(observer.NewEntryNames().size(), 1U);
        } else {
            EXPECT_THAT(observer.m_failed, Contains(std::pair<std::string, std::string>(
                                               (m_local.Path() / "a.bin").string(), c.strTrace)));
            EXPECT_THAT(observer.NewEntryNames(), IsEmpty()) << "a copy that differs is no new entry";
        }
        for (const std::string& strUpload : server.Uploads())
            EXPECT_EQ(strUpload, kCheckData);
        EXPECT_THAT(server.Commands(), ElementsAreArray(expected));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// A server that lists no feature is sent nothing beyond the transfer, with both switches on, and the
// trace says what was not done.
TEST_F(TransferChecks, ServerListingNothingIsAskedNothingMore) {
    {
        CFakeFtpServer server;
        DownloadSteps(FakeLogin(server), "a.bin", kCheckData).Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        PrepareDownload(jobRecord, server, {FileEntry("a.bin", 9)});
        ASSERT_TRUE(jobRecord.bVerify && jobRecord.bKeepTimes) << "both are on unless switched off";
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();
        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_THAT(server.Commands(),
                    ElementsAreArray(Joined({kLoginCommands, kDownloadCommands, {"QUIT"}})));
        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(Tx(T::NotVerifiedNothingOffered)));
        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(Tx(T::TimeNotKnown)));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
    {
        WriteLocal(m_local.Path() / "a.bin", kCheckData);
        CFakeFtpServer server;
        FakeLogin(server).Expect("CWD /").Reply("250 ok");
        EmptyTargetListing(server)
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR a.bin")
            .ReceiveData()
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
        PrepareUpload(jobRecord, server, m_local.Path() / "a.bin");
        CScriptedObserver observer;
        CUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();
        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_THAT(server.Commands(), ElementsAreArray(Joined({kLoginCommands, kUploadCommands, {"QUIT"}})));
        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(Tx(T::NotVerifiedNothingOffered)));
        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(Tx(T::TimeNoCommand)));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// The time of a download: the exact time of a machine listing's entry needs no command; MDTM is asked
// otherwise; an upload sends the local time in UTC.
TEST_F(TransferChecks, FileTimesComeFromTheListingOrMdtmAndGoByMfmtOrSiteUtime) {
    {
        CFakeFtpServer server;
        DownloadSteps(LoginListing(server, " MDTM\r\n"), "a.bin", kCheckData)
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR b.bin")
            .SendData(kCheckData)
            .Expect("MDTM b.bin")
            .Reply("213 20010203040506")
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        CFileStatus exact = FileEntry("a.bin", 9);
        exact.m_mtime = kPastTime - 3600;
        exact.m_bExactTime = true;
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        PrepareDownload(jobRecord, server, {exact, FileEntry("b.bin", 9)});
        CScriptedObserver observer;
        CDownloadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();
        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_EQ(ModifiedTime(m_local.Path() / "a.bin"), kPastTime - 3600);
        EXPECT_EQ(ModifiedTime(m_local.Path() / "b.bin"), kPastTime);
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    Contains(FormatTextArgs(T::TimeFromListing, {UtcText(kPastTime - 3600)})));
        EXPECT_THAT(observer.Trace(ETraceKind::Info),
                    Contains(FormatTextArgs(T::TimeFromMdtm, {UtcText(kPastTime)})));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
    // After an upload: MFMT before SITE UTIME, which is used only where the FEAT reply names it; a
    // refusal is told and fails nothing.
    struct SCase {
        const char* pszName;
        std::string strFeatures;
        SExchange exchange;
        std::string strTrace;
    };
    const std::string strStamp = "20010203040506";
    const SCase cases[] = {
        {"MFMT",
         " SITE UTIME\r\n MFMT\r\n",
         {"MFMT " + strStamp + " up.bin", "213 Modify=" + strStamp + "; up.bin"},
         FormatTextArgs(T::TimeSentWith, {UtcText(kPastTime), "MFMT"})},
        {"SITE UTIME",
         " SITE CHMOD;UTIME\r\n",
         {"SITE UTIME up.bin " + strStamp + " " + strStamp + " " + strStamp + " UTC", "200 ok"},
         FormatTextArgs(T::TimeSentWith, {UtcText(kPastTime), "SITE UTIME"})},
        {"MFMT refused",
         " MFMT\r\n",
         {"MFMT " + strStamp + " up.bin", "550 not allowed"},
         FormatTextArgs(T::TimeNotSet, {"MFMT: 550 not allowed"})},
    };
    WriteLocal(m_local.Path() / "up.bin", kCheckData);
    SetModified(m_local.Path() / "up.bin", kPastTime);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer server;
        LoginListing(server, c.strFeatures).Expect("CWD /").Reply("250 ok");
        EmptyTargetListing(server)
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR up.bin")
            .ReceiveData()
            .Expect(c.exchange.strCommand)
            .Reply(c.exchange.strReply)
            .Expect("QUIT")
            .Reply("221 bye");
        ASSERT_TRUE(server.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
        PrepareUpload(jobRecord, server, m_local.Path() / "up.bin");
        CScriptedObserver observer;
        CUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        server.Stop();
        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(c.strTrace));
        EXPECT_THAT(server.Commands(), ElementsAreArray(Joined({kLoginCommands,
                                                                {"CWD /"},
                                                                kTargetListingCommands,
                                                                {"TYPE I", "PASV", "STOR up.bin"},
                                                                {c.exchange.strCommand, "QUIT"}})));
        EXPECT_THAT(server.Errors(), IsEmpty());
    }
}

// Between two servers: the checksum both offer, asked of each; else both sizes. A difference sends
// the file again.
TEST_F(TransferChecks, RelayComparesTheSameChecksumOnBothServers) {
    struct SCase {
        const char* pszName;
        std::string strSourceFeatures;
        std::string strTargetFeatures;
        std::vector<SExchange> sourceCheck;
        std::vector<SExchange> targetCheck;
        std::string strTrace;
    };
    const SCase cases[] = {
        {"a common checksum below the best of one",
         " HASH SHA-256*;MD5\r\n",
         " XMD5\r\n XCRC\r\n",
         {{"OPTS HASH MD5", "200 MD5"}, {"HASH a.bin", std::string("213 MD5 0-9 ") + kMd5 + " a.bin"}},
         {{"XMD5 a.bin", std::string("250 ") + kMd5}},
         FormatTextArgs(T::VerifiedChecksum, {"MD5"})},
        {"no common checksum: the sizes",
         " XCRC\r\n SIZE\r\n",
         " XMD5\r\n SIZE\r\n",
         {{"SIZE a.bin", "213 9"}},
         {{"SIZE a.bin", "213 9"}},
         FormatTextArgs(T::VerifiedSize, {"9"})},
        {"a size on one side only", " SIZE\r\n", "", {}, {}, Tx(T::NotVerifiedRelayNothingOffered)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CFakeFtpServer source;
        CFakeFtpServer target;
        LoginListing(target, c.strTargetFeatures).Expect("CWD /").Reply("250 ok");
        MissingTarget(target, c.strTargetFeatures, "a.bin")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("STOR a.bin")
            .ReceiveData();
        Play(target, c.targetCheck).Expect("QUIT").Reply("221 bye");
        LoginListing(source, c.strSourceFeatures)
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("CWD /")
            .Reply("250 ok")
            .Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR a.bin")
            .SendData(kCheckData);
        Play(source, c.sourceCheck).Expect("QUIT").Reply("221 bye");
        ASSERT_TRUE(source.Start());
        ASSERT_TRUE(target.Start());
        STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
        jobRecord.timeouts = ShortTimeouts();
        jobRecord.source.login.strHost = source.Host();
        jobRecord.source.login.nPort = source.Port();
        jobRecord.source.login.user = jobRecord.target.login.user = "bob";
        jobRecord.source.login.password = jobRecord.target.login.password = "secret";
        jobRecord.source.login.bPassive = jobRecord.target.login.bPassive = true;
        jobRecord.source.strFolder = jobRecord.target.strFolder = "/";
        jobRecord.target.login.strHost = target.Host();
        jobRecord.target.login.nPort = target.Port();
        jobRecord.entries = {FileEntry("a.bin", 9)};
        CScriptedObserver observer;
        CDownloadUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 30s));
        source.Stop();
        target.Stop();
        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(c.strTrace));
        EXPECT_THAT(source.Errors(), IsEmpty());
        EXPECT_THAT(target.Errors(), IsEmpty());
    }
}

// A relay whose two checksums differ copies the file once more, and is then compared again.
TEST_F(TransferChecks, RelayThatDiffersIsCopiedAgain) {
    CFakeFtpServer source;
    CFakeFtpServer target;
    auto relaySource = [&] {
        source.Expect("TYPE I")
            .Reply("200 ok")
            .Expect("PASV")
            .Passive()
            .Expect("RETR a.bin")
            .SendData(kCheckData);
        source.Expect("XCRC a.bin").Reply(std::string("250 ") + kCrc32);
    };
    auto relayTarget = [&](const std::string& strCrc) {
        target.Expect("TYPE I").Reply("200 ok").Expect("PASV").Passive().Expect("STOR a.bin").ReceiveData();
        target.Expect("XCRC a.bin").Reply("250 " + strCrc);
    };
    LoginListing(target, " XCRC\r\n").Expect("CWD /").Reply("250 ok");
    EmptyTargetListing(target);
    relayTarget("0badc0de");
    relayTarget(kCrc32);
    target.Expect("QUIT").Reply("221 bye");
    LoginListing(source, " XCRC\r\n").Expect("CWD /").Reply("250 ok").Expect("CWD /").Reply("250 ok");
    relaySource();
    relaySource();
    source.Expect("QUIT").Reply("221 bye");
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(target.Start());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
    jobRecord.timeouts = ShortTimeouts();
    jobRecord.source.login.strHost = source.Host();
    jobRecord.source.login.nPort = source.Port();
    jobRecord.target.login.strHost = target.Host();
    jobRecord.target.login.nPort = target.Port();
    jobRecord.source.login.user = jobRecord.target.login.user = "bob";
    jobRecord.source.login.password = jobRecord.target.login.password = "secret";
    jobRecord.source.login.bPassive = jobRecord.target.login.bPassive = true;
    jobRecord.source.strFolder = jobRecord.target.strFolder = "/";
    jobRecord.entries = {FileEntry("a.bin", 9)};
    CScriptedObserver observer;
    CDownloadUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 30s));
    source.Stop();
    target.Stop();
    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_THAT(observer.Trace(ETraceKind::Error),
                Contains(FormatTextArgs(T::TransferringAgain,
                                        {FormatTextArgs(T::RelayChecksumDiffers, {"CRC-32"})})));
    EXPECT_THAT(observer.Trace(ETraceKind::Info), Contains(FormatTextArgs(T::VerifiedChecksum, {"CRC-32"})));
    EXPECT_EQ(target.Uploads().size(), 2U);
    EXPECT_THAT(source.Errors(), IsEmpty());
    EXPECT_THAT(target.Errors(), IsEmpty());
}

// ---- Real servers -------------------------------------------------------------------------------------

namespace {

enum class EServer { Pyftpd, Vsftpd };

std::unique_ptr<CRealFtpServer> MakeServer(EServer eServer) {
    if (eServer == EServer::Pyftpd)
        return std::make_unique<CPyftpdServer>();
    return std::make_unique<CVsftpdServer>();
}

[[maybe_unused]] void PrintTo(EServer eServer, std::ostream* pOut) {
    *pOut << (eServer == EServer::Pyftpd ? "pyftpdlib" : "vsftpd");
}

std::string ServerName(const ::testing::TestParamInfo<EServer>& info) {
    return info.param == EServer::Pyftpd ? "pyftpd" : "vsftpd";
}

class RealServerChecks : public ::testing::TestWithParam<EServer> {
protected:
    void SetUp() override {
        SetTextLanguage(ELanguage::English);
        m_pServer = MakeServer(GetParam());
    }

    bool IsPyftpd() const { return GetParam() == EServer::Pyftpd; }

    std::unique_ptr<CRealFtpServer> m_pServer;
    CTempFolder m_local{"bivane-real-checks"};
};

#define START_SERVER_OR_SKIP(server, eServer)                                                                \
    do {                                                                                                     \
        if ((eServer) == EServer::Vsftpd)                                                                    \
            BIVANE_START_VSFTPD_OR_SKIP(server);                                                             \
        else                                                                                                 \
            ASSERT_TRUE((server).Start()) << (server).Error();                                               \
    } while (false)

} // namespace

// A file of a folder comes with the time of pyftpdlib's machine listing, and vsftpd's through MDTM; a
// file selected alone (no exact time known) through MDTM on both. Each copy is verified by its size.
TEST_P(RealServerChecks, DownloadGetsTheServersTimeAndIsCheckedBySize) {
    const std::string strData = RandomBytes(300 * 1024 + 3, 21);
    SetModified(m_pServer->MakeFile("tree/in.bin", strData), kPastTime);
    SetModified(m_pServer->MakeFile("alone.bin", "alone"), kPastTime + 60);
    START_SERVER_OR_SKIP(*m_pServer, GetParam());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
    AimAt(jobRecord, *m_pServer, true);
    jobRecord.RemoteFolder() = "/";
    jobRecord.LocalFolder() = m_local.Path().string();
    jobRecord.entries = {FolderEntry("tree"), FileEntry("alone.bin", 5)};
    CScriptedObserver observer;
    CDownloadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 60s));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_EQ(ReadLocal(m_local.Path() / "tree/in.bin"), strData);
    EXPECT_EQ(ModifiedTime(m_local.Path() / "tree/in.bin"), kPastTime);
    EXPECT_EQ(ModifiedTime(m_local.Path() / "alone.bin"), kPastTime + 60);
    const std::vector<std::string> info = observer.Trace(ETraceKind::Info);
    EXPECT_THAT(info, Contains(FormatTextArgs(IsPyftpd() ? T::TimeFromListing : T::TimeFromMdtm,
                                              {UtcText(kPastTime)})));
    EXPECT_THAT(info, Contains(FormatTextArgs(T::TimeFromMdtm, {UtcText(kPastTime + 60)})));
    EXPECT_THAT(info, Contains(FormatTextArgs(T::VerifiedSize, {std::to_string(strData.size())})));
    EXPECT_THAT(info, Contains(FormatTextArgs(T::VerifiedSize, {"5"})));
    EXPECT_THAT(observer.Trace(ETraceKind::Command), Contains("SIZE in.bin"));
}

// pyftpdlib takes the local file's time by MFMT; vsftpd offers no way to set it, is sent none, and the
// upload still succeeds. Both copies are verified by their size.
TEST_P(RealServerChecks, UploadSendsTheTimeWhereTheServerTakesIt) {
    const std::string strData = RandomBytes(200 * 1024 + 1, 22);
    WriteLocal(m_local.Path() / "up.bin", strData);
    SetModified(m_local.Path() / "up.bin", kPastTime);
    START_SERVER_OR_SKIP(*m_pServer, GetParam());
    STransferJob jobRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(jobRecord, *m_pServer, true);
    jobRecord.RemoteFolder() = "/";
    jobRecord.entries = {LocalEntry(m_local.Path() / "up.bin")};
    CScriptedObserver observer;
    CUploadThread job(std::move(jobRecord));
    ASSERT_TRUE(RunJob(job, observer, 60s));

    EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
    EXPECT_TRUE(m_pServer->ReadFile("up.bin") == strData);
    const std::vector<std::string> info = observer.Trace(ETraceKind::Info);
    EXPECT_THAT(info, Contains(FormatTextArgs(T::VerifiedSize, {std::to_string(strData.size())})));
    if (IsPyftpd()) {
        EXPECT_EQ(ModifiedTime(m_pServer->PathOf("up.bin")), kPastTime);
        EXPECT_THAT(info, Contains(FormatTextArgs(T::TimeSentWith, {UtcText(kPastTime), "MFMT"})));
    } else {
        EXPECT_NE(ModifiedTime(m_pServer->PathOf("up.bin")), kPastTime);
        EXPECT_THAT(info, Contains(Tx(T::TimeNoCommand)));
        EXPECT_FALSE(HasCommandStartingWith(observer, "MFMT") || HasCommandStartingWith(observer, "SITE") ||
                     HasCommandStartingWith(observer, "MDTM"));
    }
    EXPECT_THAT(observer.Trace(ETraceKind::Error), IsEmpty());
}

// Switched off, neither is done: no SIZE, MDTM or MFMT after the transfer, and the copies keep the
// time of their writing.
TEST_P(RealServerChecks, SwitchedOffNothingIsCheckedOrTimed) {
    SetModified(m_pServer->MakeFile("down.bin", "down"), kPastTime);
    WriteLocal(m_local.Path() / "up/up.bin", "up");
    SetModified(m_local.Path() / "up/up.bin", kPastTime);
    START_SERVER_OR_SKIP(*m_pServer, GetParam());
    STransferJob downloadRecord = STransferJob::Of(EJobKind::Download);
    AimAt(downloadRecord, *m_pServer, true);
    downloadRecord.RemoteFolder() = "/";
    downloadRecord.LocalFolder() = m_local.Path().string();
    downloadRecord.entries = {FileEntry("down.bin", 4)};
    downloadRecord.bVerify = downloadRecord.bKeepTimes = false;
    CScriptedObserver downloadObserver;
    CDownloadThread download(std::move(downloadRecord));
    ASSERT_TRUE(RunJob(download, downloadObserver, 60s));
    STransferJob uploadRecord = STransferJob::Of(EJobKind::Upload);
    AimAt(uploadRecord, *m_pServer, true);
    uploadRecord.RemoteFolder() = "/";
    uploadRecord.entries = {LocalEntry(m_local.Path() / "up/up.bin")};
    uploadRecord.bVerify = uploadRecord.bKeepTimes = false;
    CScriptedObserver uploadObserver;
    CUploadThread upload(std::move(uploadRecord));
    ASSERT_TRUE(RunJob(upload, uploadObserver, 60s));

    for (const CScriptedObserver* pObserver : {&downloadObserver, &uploadObserver}) {
        EXPECT_TRUE(pObserver->m_bSuccess) << pObserver->m_strResult;
        for (const char* pszCommand : {"SIZE", "MDTM", "MFMT"})
            EXPECT_FALSE(HasCommandAfterTheTransfer(*pObserver, pszCommand)) << pszCommand;
    }
    EXPECT_NE(ModifiedTime(m_local.Path() / "down.bin"), kPastTime);
    EXPECT_NE(ModifiedTime(m_pServer->PathOf("up.bin")), kPastTime);
}

INSTANTIATE_TEST_SUITE_P(, RealServerChecks, ::testing::Values(EServer::Pyftpd, EServer::Vsftpd), ServerName);

// From vsftpd to pyftpdlib: the sizes compared on both, the source's MDTM time sent by MFMT. The other
// way the target has no way to take a time, and is sent none.
TEST(RealServerRelayChecks, SizesComparedAndTheTimeGoesWhereItCan) {
    SetTextLanguage(ELanguage::English);
    for (bool bToPyftpd : {true, false}) {
        SCOPED_TRACE(bToPyftpd ? "vsftpd to pyftpd" : "pyftpd to vsftpd");
        CPyftpdServer pyftpd;
        CVsftpdServer vsftpd;
        CRealFtpServer& source = bToPyftpd ? static_cast<CRealFtpServer&>(vsftpd) : pyftpd;
        CRealFtpServer& target = bToPyftpd ? static_cast<CRealFtpServer&>(pyftpd) : vsftpd;
        const std::string strData = RandomBytes(100 * 1024 + 9, 23);
        SetModified(source.MakeFile("r.bin", strData), kPastTime);
        ASSERT_TRUE(pyftpd.Start()) << pyftpd.Error();
        BIVANE_START_VSFTPD_OR_SKIP(vsftpd);
        STransferJob jobRecord = STransferJob::Of(EJobKind::Relay);
        jobRecord.source.login.strHost = source.Host();
        jobRecord.source.login.nPort = source.Port();
        jobRecord.source.login.user = source.User();
        jobRecord.source.login.password = source.Password();
        jobRecord.target.login.strHost = target.Host();
        jobRecord.target.login.nPort = target.Port();
        jobRecord.target.login.user = target.User();
        jobRecord.target.login.password = target.Password();
        jobRecord.source.login.bPassive = jobRecord.target.login.bPassive = true;
        jobRecord.source.strFolder = jobRecord.target.strFolder = "/";
        jobRecord.entries = {FileEntry("r.bin", strData.size())};
        CScriptedObserver observer;
        CDownloadUploadThread job(std::move(jobRecord));
        ASSERT_TRUE(RunJob(job, observer, 60s));

        EXPECT_TRUE(observer.m_bSuccess) << observer.m_strResult;
        EXPECT_TRUE(target.ReadFile("r.bin") == strData);
        const std::vector<std::string> info = observer.Trace(ETraceKind::Info);
        EXPECT_THAT(info, Contains(FormatTextArgs(T::VerifiedSize, {std::to_string(strData.size())})));
        if (bToPyftpd) {
            EXPECT_EQ(ModifiedTime(target.PathOf("r.bin")), kPastTime);
            EXPECT_THAT(info, Contains(FormatTextArgs(T::TimeSentWith, {UtcText(kPastTime), "MFMT"})));
        } else {
            EXPECT_NE(ModifiedTime(target.PathOf("r.bin")), kPastTime);
            EXPECT_THAT(info, Contains(Tx(T::TimeNoCommand)));
        }
    }
}
