#pragma once

#include "remote/RemoteAddress.h"
#include "remote/RemoteSession.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// What to do with a local file that a download would replace.
enum class EExisting { Ask, Overwrite, NoClobber };

// The options of a volmar-ftp command line.
struct SOptions {
    bool bPassive = true;
    bool bTrace = false;
    bool bRecursive = false;
    bool bResume = false;
    bool bVerify = false;   // --verify: each copy is compared with its source after its transfer
    bool bKeepTimes = true; // --no-times turns it off: copies keep the time they were written at
    EExisting eExisting = EExisting::Ask;
    int nRetries = 1;
    int nRetryDelay = 10;
    std::optional<std::chrono::milliseconds> timeout;
    std::string strEmail;
    std::optional<EFtpSecurity> tls; // --tls; without it the address's scheme decides
    bool bInsecure = false;
    std::string strCaFile;
    ECharset eCharset = ECharset::Auto; // --charset: of the servers' names
    int nParallel = 1;                  // --parallel: files copied at once, each over a login of its own
};

// Ends the program with a usage error (status 2).
[[noreturn]] void UsageError(const std::string& strMessage);

SRemoteAddress ParseUrlArgument(const std::string& strArg);

// Says on stderr why a name from the command line cannot be used as a file name.
bool CheckName(const std::string& strName, const std::string& strWhat);

SRemoteTimeouts TimeoutsOf(const SOptions& options);

// The account an address logs in with: its user, or anonymous with the e-mail address as the
// password; a user's password from the URL, $VOLMAR_FTP_PASSWORD or the terminal (asked once).
struct SAccount {
    std::string strUser;
    std::string strPassword;
};
SAccount ResolveAccount(const SOptions& options, const SRemoteAddress& url);
// An address below the login folder ("~/...") made one from the server's root, by a login that asks
// where it starts; any other address is left as it is. False (the reason on stderr) when that login
// fails.
bool ResolveLoginFolder(const SOptions& options, SRemoteAddress& url);

// Prints a trace line on stderr with the trace window's prefix.
void PrintTraceLine(const char* pszPrefix, const std::string& strText);

// One login with the options and the address of the command line, its events on stderr.
class CSession : private CRemoteEventSink {
public:
    CSession(const SOptions& options, const SRemoteAddress& url, const SAccount& account);

    // Logs in. An address below the login folder ("~/...") is then made a path from the server's
    // root, so that Url() names the same place on every later login.
    bool Open();
    void Close() { m_pConnection->Disconnect(); }

    // Reports on stderr why an operation failed; always false.
    bool Fail(const SRemoteResult& failed);
    // Fails with the server's reply alone.
    bool Refused(const SRemoteResult& failed);
    // Changes folder; an empty folder is the current one.
    SRemoteResult ChangeTo(const std::string& strFolder);
    // The entry of `strName` in `strFolder`'s listing, when it is listed there.
    std::optional<CFileStatus> FindEntry(const std::string& strFolder, const std::string& strName);

    IRemoteSession& Connection() { return *m_pConnection; }
    const SRemoteAddress& Url() const { return m_url; }

private:
    // Makes an address below the login folder one from the server's root (the current folder, asked
    // right after the login).
    bool PathFromTheRoot();
    void OnCommandSent(const std::string& strText) override;
    void OnReplyLine(const std::string& strText) override;
    void OnError(const std::string& strText) override;
    void OnInfo(const std::string& strText) override;
    // The reason with the server's reply: its own, or when nothing came "the operation failed".
    static bool PrintReason(std::string strReason);

    const SOptions& m_options;
    SRemoteAddress m_url;
    SRemoteLogin m_login;                          // of the address and the account, with the options
    std::unique_ptr<IRemoteSession> m_pConnection; // of the address's protocol
};
