// Which SSH library should carry the SFTP sessions: libssh 0.10 and libssh2 1.10 (Debian 12's) side by
// side with OpenSSH's own sftp client, one file down and up against one OpenSSH server, in interleaved
// rounds. Run by bench/sftp-libraries, which starts the server (on 127.0.0.1 or behind bench/wan-link)
// and calls this program once per link.
//
// Every copy is one child process (this program again, with --child, or sftp), so that wall time, CPU
// time and max RSS come from wait4() the same way for all three. The server's files are on the same
// machine (its namespace shares the file system), so every copy is checked by SHA-256 against its source
// right here; a wrong copy is printed and not counted.
//
// How each client keeps requests in flight:
// - libssh download: sftp_async_read_begin() for --depth requests of --chunk bytes ahead, answers taken
//   in order and written at their offsets; a short answer is asked for again from where it ended.
// - libssh upload: 0.10 has no asynchronous write. sftp_write() sends the whole call as one
//   SSH_FXP_WRITE and waits for its status, so the only lever is the size of each call (--write-chunk,
//   252 KiB: OpenSSH's sftp-server takes messages up to 256 KiB and ends the session at a larger one).
// - libssh2: libssh2_sftp_read() reads ahead up to four times the buffer given (capped at 8 MiB) in
//   30,000-byte requests; libssh2_sftp_write() sends the whole buffer given as 30,000-byte requests and
//   returns what has been acknowledged. The upload keeps the buffer (--buffer) full: the unacknowledged
//   tail is passed again at the front of the next call, as libssh2 requires, with new data behind it.
// - sftp: its defaults (-B 32768 -R 64) unless --sftp-args says otherwise.

#include "BenchCommon.h"
#include "UniqueFd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct SOptions {
    std::string strHost = "127.0.0.1";
    int nPort = 22;
    std::string strUser = "root";
    std::string strIdentity;   // private key; the public key is beside it with ".pub"
    std::string strKnownHosts; // OpenSSH's format
    std::string strCipher = "aes128-ctr";
    std::string strMac = "hmac-sha2-256";
    fs::path remoteDir; // the server's folder, also reachable here
    fs::path localDir;
    std::uint64_t nSizeMiB = 64;
    int nRounds = 3;
    std::string strLabel = "loopback";
    std::string strServerCgroup; // a cpuacct cgroup holding sshd
    std::vector<std::string> arrTools{"libssh", "libssh2", "sftp"};
    std::size_t nDepth = 64;               // libssh: read requests in flight
    std::size_t nChunk = 64 * 1024;        // libssh: bytes per read request
    std::size_t nWriteChunk = 252 * 1024;  // libssh: bytes per sftp_write()
    std::size_t nBuffer = 8 * 1024 * 1024; // libssh2: the buffer of each read or write call
    std::vector<std::string> arrSftpArgs;  // extra arguments of sftp, e.g. -R 256
    std::string strSftp = "/usr/bin/sftp";
    // TCP_NODELAY on the libraries' sockets, as a client of ours would set it: with Nagle's algorithm a
    // small request or window adjustment waits until the previous segment is acknowledged (at 20 ms that
    // halves libssh's download). --nagle measures without it.
    bool bNoDelay = true;
    // --child TOOL get|put REMOTE LOCAL
    std::string strChildTool, strChildDir, strChildRemote, strChildLocal;
};

[[noreturn]] void Fail(const std::string& strText) {
    throw std::runtime_error(strText);
}

std::vector<std::string> Split(const std::string& strText, char cSep) {
    std::vector<std::string> arr;
    std::stringstream stream(strText);
    for (std::string strPart; std::getline(stream, strPart, cSep);)
        if (!strPart.empty())
            arr.push_back(strPart);
    return arr;
}

SOptions Parse(int argc, char** argv) {
    SOptions opt;
    auto next = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            Fail(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    auto number = [&](int& i) -> std::uint64_t {
        const std::string strArg = argv[i];
        const std::string strValue = next(i);
        char* pEnd = nullptr;
        const unsigned long long n = std::strtoull(strValue.c_str(), &pEnd, 10);
        if (strValue.empty() || *pEnd != '\0')
            Fail(strArg + ": a number, not '" + strValue + "'");
        return n;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--host")
            opt.strHost = next(i);
        else if (strArg == "--port")
            opt.nPort = static_cast<int>(number(i));
        else if (strArg == "--user")
            opt.strUser = next(i);
        else if (strArg == "--identity")
            opt.strIdentity = next(i);
        else if (strArg == "--known-hosts")
            opt.strKnownHosts = next(i);
        else if (strArg == "--cipher")
            opt.strCipher = next(i);
        else if (strArg == "--mac")
            opt.strMac = next(i);
        else if (strArg == "--remote-dir")
            opt.remoteDir = next(i);
        else if (strArg == "--local-dir")
            opt.localDir = next(i);
        else if (strArg == "--size")
            opt.nSizeMiB = number(i);
        else if (strArg == "--rounds")
            opt.nRounds = static_cast<int>(number(i));
        else if (strArg == "--label")
            opt.strLabel = next(i);
        else if (strArg == "--server-cgroup")
            opt.strServerCgroup = next(i);
        else if (strArg == "--tools")
            opt.arrTools = Split(next(i), ',');
        else if (strArg == "--depth")
            opt.nDepth = number(i);
        else if (strArg == "--chunk")
            opt.nChunk = number(i) * 1024;
        else if (strArg == "--write-chunk")
            opt.nWriteChunk = number(i) * 1024;
        else if (strArg == "--buffer")
            opt.nBuffer = number(i) * 1024;
        else if (strArg == "--sftp-args")
            opt.arrSftpArgs = Split(next(i), ' ');
        else if (strArg == "--sftp")
            opt.strSftp = next(i);
        else if (strArg == "--nagle")
            opt.bNoDelay = false;
        else if (strArg == "--nodelay")
            opt.bNoDelay = true;
        else if (strArg == "--child") {
            opt.strChildTool = next(i);
            opt.strChildDir = next(i);
            opt.strChildRemote = next(i);
            opt.strChildLocal = next(i);
        } else if (strArg == "--help") {
            std::cout
                << "sftp-libraries --host H --port P --identity KEY --known-hosts FILE --remote-dir DIR\n"
                   "  --local-dir DIR [--size MIB] [--rounds N] [--label TEXT] [--server-cgroup DIR]\n"
                   "  [--tools libssh,libssh2,sftp] [--cipher C] [--mac M] [--depth N] [--chunk KIB]\n"
                   "  [--write-chunk KIB] [--buffer KIB] [--sftp-args 'ARGS'] [--nagle]\n"
                   "Run through bench/sftp-libraries, which starts the server.\n";
            std::exit(0);
        } else
            Fail("unknown argument " + strArg + " (--help)");
    }
    if (opt.nDepth == 0 || opt.nChunk == 0 || opt.nWriteChunk == 0 || opt.nBuffer == 0)
        Fail("--depth, --chunk, --write-chunk and --buffer must be above zero");
    if (opt.strIdentity.empty() || opt.strKnownHosts.empty())
        Fail("--identity and --known-hosts are needed");
    return opt;
}

void WriteAllAt(int nFd, const char* pData, std::size_t nSize, std::uint64_t nOffset) {
    while (nSize > 0) {
        const ssize_t n = ::pwrite(nFd, pData, nSize, static_cast<off_t>(nOffset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail(ErrnoText("write"));
        pData += n;
        nSize -= static_cast<std::size_t>(n);
        nOffset += static_cast<std::uint64_t>(n);
    }
}

// ---- libssh ----

struct SLibssh {
    ssh_session session = nullptr;
    sftp_session sftp = nullptr;
    ~SLibssh() {
        if (sftp)
            sftp_free(sftp);
        if (session) {
            ssh_disconnect(session);
            ssh_free(session);
        }
    }
    [[noreturn]] void Error(const std::string& strWhat) const {
        std::string strText = strWhat + ": " + ssh_get_error(session);
        if (sftp)
            strText += " (sftp error " + std::to_string(sftp_get_error(sftp)) + ")";
        Fail(strText);
    }
};

void LibsshConnect(const SOptions& opt, SLibssh& ssh) {
    ssh.session = ssh_new();
    if (!ssh.session)
        Fail("ssh_new");
    const unsigned int nPort = static_cast<unsigned int>(opt.nPort);
    const bool bNo = false;
    const int nNoDelay = opt.bNoDelay ? 1 : 0;
    // Only what is set here: no ~/.ssh/config of whoever runs the benchmark.
    if (ssh_options_set(ssh.session, SSH_OPTIONS_PROCESS_CONFIG, &bNo) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_HOST, opt.strHost.c_str()) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_PORT, &nPort) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_USER, opt.strUser.c_str()) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_NODELAY, &nNoDelay) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_KNOWNHOSTS, opt.strKnownHosts.c_str()) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_CIPHERS_C_S, opt.strCipher.c_str()) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_CIPHERS_S_C, opt.strCipher.c_str()) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_HMAC_C_S, opt.strMac.c_str()) < 0 ||
        ssh_options_set(ssh.session, SSH_OPTIONS_HMAC_S_C, opt.strMac.c_str()) < 0)
        ssh.Error("options");
    if (ssh_connect(ssh.session) != SSH_OK)
        ssh.Error("connect");
    if (ssh_session_is_known_server(ssh.session) != SSH_KNOWN_HOSTS_OK)
        ssh.Error("host key not in " + opt.strKnownHosts);
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(opt.strIdentity.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK)
        ssh.Error("key " + opt.strIdentity);
    const int nAuth = ssh_userauth_publickey(ssh.session, nullptr, key);
    ssh_key_free(key);
    if (nAuth != SSH_AUTH_SUCCESS)
        ssh.Error("log-in");
    ssh.sftp = sftp_new(ssh.session);
    if (!ssh.sftp || sftp_init(ssh.sftp) != SSH_OK)
        ssh.Error("sftp");
}

void LibsshGet(const SOptions& opt, SLibssh& ssh, int nFd) {
    sftp_file file = sftp_open(ssh.sftp, opt.strChildRemote.c_str(), O_RDONLY, 0);
    if (!file)
        ssh.Error("open " + opt.strChildRemote);
    sftp_attributes attrs = sftp_fstat(file);
    if (!attrs)
        ssh.Error("fstat");
    const std::uint64_t nSize = attrs->size;
    sftp_attributes_free(attrs);

    struct SRequest {
        std::uint32_t nId;
        std::uint64_t nOffset;
        std::uint32_t nLength;
    };
    std::deque<SRequest> arrQueue;
    // sftp_async_read_begin() asks at the handle's offset and moves it on; each request sets it first,
    // so that a short answer can be asked for again out of order.
    auto ask = [&](std::uint64_t nOffset, std::uint32_t nLength) {
        if (sftp_seek64(file, nOffset) < 0)
            ssh.Error("seek");
        const int nId = sftp_async_read_begin(file, nLength);
        if (nId < 0)
            ssh.Error("read request");
        arrQueue.push_back({static_cast<std::uint32_t>(nId), nOffset, nLength});
    };
    std::uint64_t nNext = 0;
    auto fill = [&] {
        while (nNext < nSize && arrQueue.size() < opt.nDepth) {
            const auto nLength =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(opt.nChunk, nSize - nNext));
            ask(nNext, nLength);
            nNext += nLength;
        }
    };
    std::vector<char> arrBuffer(opt.nChunk);
    fill();
    while (!arrQueue.empty()) {
        const SRequest request = arrQueue.front();
        arrQueue.pop_front();
        const int n = sftp_async_read(file, arrBuffer.data(), request.nLength, request.nId);
        if (n < 0)
            ssh.Error("read");
        if (n == 0)
            Fail("the file ended early, at " + std::to_string(request.nOffset));
        WriteAllAt(nFd, arrBuffer.data(), static_cast<std::size_t>(n), request.nOffset);
        if (static_cast<std::uint32_t>(n) < request.nLength)
            ask(request.nOffset + static_cast<std::uint64_t>(n),
                request.nLength - static_cast<std::uint32_t>(n));
        fill();
    }
    sftp_close(file);
}

void LibsshPut(const SOptions& opt, SLibssh& ssh, int nFd) {
    sftp_file file = sftp_open(ssh.sftp, opt.strChildRemote.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!file)
        ssh.Error("open " + opt.strChildRemote);
    std::vector<char> arrBuffer(opt.nWriteChunk);
    for (;;) {
        const ssize_t nRead = ::read(nFd, arrBuffer.data(), arrBuffer.size());
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            Fail(ErrnoText("read"));
        if (nRead == 0)
            break;
        std::size_t nDone = 0;
        while (nDone < static_cast<std::size_t>(nRead)) {
            const ssize_t n =
                sftp_write(file, arrBuffer.data() + nDone, static_cast<std::size_t>(nRead) - nDone);
            if (n <= 0)
                ssh.Error("write");
            nDone += static_cast<std::size_t>(n);
        }
    }
    if (sftp_close(file) != SSH_OK)
        ssh.Error("close");
}

// ---- libssh2 ----

struct SLibssh2 {
    CUniqueFd socket;
    LIBSSH2_SESSION* session = nullptr;
    LIBSSH2_SFTP* sftp = nullptr;
    ~SLibssh2() {
        if (sftp)
            libssh2_sftp_shutdown(sftp);
        if (session) {
            libssh2_session_disconnect(session, "done");
            libssh2_session_free(session);
        }
        libssh2_exit();
    }
    [[noreturn]] void Error(const std::string& strWhat) const {
        char* pText = nullptr;
        libssh2_session_last_error(session, &pText, nullptr, 0);
        std::string strText = strWhat + ": " + (pText ? pText : "?");
        if (sftp)
            strText += " (sftp error " + std::to_string(libssh2_sftp_last_error(sftp)) + ")";
        Fail(strText);
    }
};

void Libssh2Connect(const SOptions& opt, SLibssh2& ssh) {
    if (libssh2_init(0) != 0)
        Fail("libssh2_init");
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* pList = nullptr;
    if (::getaddrinfo(opt.strHost.c_str(), std::to_string(opt.nPort).c_str(), &hints, &pList) != 0 || !pList)
        Fail("address " + opt.strHost);
    ssh.socket.Reset(::socket(pList->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int nConnect =
        ssh.socket.IsOpen() ? ::connect(ssh.socket.Get(), pList->ai_addr, pList->ai_addrlen) : -1;
    ::freeaddrinfo(pList);
    if (nConnect != 0)
        Fail(ErrnoText("connect"));
    const int nNoDelay = opt.bNoDelay ? 1 : 0;
    if (::setsockopt(ssh.socket.Get(), IPPROTO_TCP, TCP_NODELAY, &nNoDelay, sizeof nNoDelay) != 0)
        Fail(ErrnoText("TCP_NODELAY"));
    ssh.session = libssh2_session_init();
    if (!ssh.session)
        Fail("libssh2_session_init");
    if (libssh2_session_method_pref(ssh.session, LIBSSH2_METHOD_CRYPT_CS, opt.strCipher.c_str()) != 0 ||
        libssh2_session_method_pref(ssh.session, LIBSSH2_METHOD_CRYPT_SC, opt.strCipher.c_str()) != 0 ||
        libssh2_session_method_pref(ssh.session, LIBSSH2_METHOD_MAC_CS, opt.strMac.c_str()) != 0 ||
        libssh2_session_method_pref(ssh.session, LIBSSH2_METHOD_MAC_SC, opt.strMac.c_str()) != 0)
        ssh.Error("method preferences");
    if (libssh2_session_handshake(ssh.session, ssh.socket.Get()) != 0)
        ssh.Error("handshake");
    LIBSSH2_KNOWNHOSTS* pKnown = libssh2_knownhost_init(ssh.session);
    if (!pKnown ||
        libssh2_knownhost_readfile(pKnown, opt.strKnownHosts.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0)
        ssh.Error("known hosts " + opt.strKnownHosts);
    std::size_t nKeyLength = 0;
    int nKeyType = 0;
    const char* pKey = libssh2_session_hostkey(ssh.session, &nKeyLength, &nKeyType);
    const int nCheck =
        pKey ? libssh2_knownhost_checkp(pKnown, opt.strHost.c_str(), opt.nPort, pKey, nKeyLength,
                                        LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW, nullptr)
             : LIBSSH2_KNOWNHOST_CHECK_FAILURE;
    libssh2_knownhost_free(pKnown);
    if (nCheck != LIBSSH2_KNOWNHOST_CHECK_MATCH)
        Fail("host key not in " + opt.strKnownHosts + " (check " + std::to_string(nCheck) + ")");
    const std::string strPublic = opt.strIdentity + ".pub";
    if (libssh2_userauth_publickey_fromfile(ssh.session, opt.strUser.c_str(), strPublic.c_str(),
                                            opt.strIdentity.c_str(), nullptr) != 0)
        ssh.Error("log-in");
    ssh.sftp = libssh2_sftp_init(ssh.session);
    if (!ssh.sftp)
        ssh.Error("sftp");
}

void Libssh2Get(const SOptions& opt, SLibssh2& ssh, int nFd) {
    LIBSSH2_SFTP_HANDLE* pFile = libssh2_sftp_open(ssh.sftp, opt.strChildRemote.c_str(), LIBSSH2_FXF_READ, 0);
    if (!pFile)
        ssh.Error("open " + opt.strChildRemote);
    std::vector<char> arrBuffer(opt.nBuffer);
    std::uint64_t nOffset = 0;
    for (;;) {
        const ssize_t n = libssh2_sftp_read(pFile, arrBuffer.data(), arrBuffer.size());
        if (n < 0)
            ssh.Error("read");
        if (n == 0)
            break;
        WriteAllAt(nFd, arrBuffer.data(), static_cast<std::size_t>(n), nOffset);
        nOffset += static_cast<std::uint64_t>(n);
    }
    libssh2_sftp_close(pFile);
}

void Libssh2Put(const SOptions& opt, SLibssh2& ssh, int nFd) {
    LIBSSH2_SFTP_HANDLE* pFile =
        libssh2_sftp_open(ssh.sftp, opt.strChildRemote.c_str(),
                          LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644);
    if (!pFile)
        ssh.Error("open " + opt.strChildRemote);
    // [nStart, nEnd) is data given to libssh2 and not yet acknowledged, or not yet given.
    std::vector<char> arrBuffer(opt.nBuffer);
    std::size_t nStart = 0, nEnd = 0;
    bool bEof = false;
    for (;;) {
        if (!bEof && nEnd - nStart < arrBuffer.size() / 2) {
            if (nStart > 0) {
                std::memmove(arrBuffer.data(), arrBuffer.data() + nStart, nEnd - nStart);
                nEnd -= nStart;
                nStart = 0;
            }
            while (!bEof && nEnd < arrBuffer.size()) {
                const ssize_t nRead = ::read(nFd, arrBuffer.data() + nEnd, arrBuffer.size() - nEnd);
                if (nRead < 0 && errno == EINTR)
                    continue;
                if (nRead < 0)
                    Fail(ErrnoText("read"));
                if (nRead == 0)
                    bEof = true;
                nEnd += static_cast<std::size_t>(nRead);
            }
        }
        if (nStart == nEnd)
            break;
        const ssize_t n = libssh2_sftp_write(pFile, arrBuffer.data() + nStart, nEnd - nStart);
        if (n < 0)
            ssh.Error("write");
        nStart += static_cast<std::size_t>(n);
    }
    if (libssh2_sftp_close(pFile) != 0)
        ssh.Error("close");
}

int RunChild(const SOptions& opt) {
    const bool bGet = opt.strChildDir == "get";
    if (!bGet && opt.strChildDir != "put")
        Fail("--child TOOL get|put REMOTE LOCAL");
    const CUniqueFd fd(bGet
                           ? ::open(opt.strChildLocal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                           : ::open(opt.strChildLocal.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        Fail(ErrnoText("open " + opt.strChildLocal));
    if (opt.strChildTool == "libssh") {
        SLibssh ssh;
        LibsshConnect(opt, ssh);
        bGet ? LibsshGet(opt, ssh, fd.Get()) : LibsshPut(opt, ssh, fd.Get());
    } else if (opt.strChildTool == "libssh2") {
        SLibssh2 ssh;
        Libssh2Connect(opt, ssh);
        bGet ? Libssh2Get(opt, ssh, fd.Get()) : Libssh2Put(opt, ssh, fd.Get());
    } else
        Fail("unknown tool " + opt.strChildTool);
    return 0;
}

// ---- the parent ----

std::string Sha256(const fs::path& path) {
    const CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        Fail(ErrnoText("open " + path.string()));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        Fail("SHA-256");
    std::vector<char> arrBuffer(kBlock);
    for (;;) {
        const ssize_t n = ::read(fd.Get(), arrBuffer.data(), arrBuffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(ErrnoText("read " + path.string()));
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), arrBuffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nLength = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &nLength);
    std::string strHex;
    char szByte[3];
    for (unsigned int i = 0; i < nLength; ++i) {
        std::snprintf(szByte, sizeof szByte, "%02x", digest[i]);
        strHex += szByte;
    }
    return strHex;
}

// CPU time of everything in the server's cgroup (v1 cpuacct): sshd, its sessions and their
// sftp-server, in seconds; -1 without one. sshd's own count of reaped children misses an sftp-server
// whose session ends before it has reaped it (seen with libssh's disconnect), a cgroup keeps it.
double ServerCpu(const std::string& strCgroup) {
    if (strCgroup.empty())
        return -1;
    const std::string strUsage = ReadText(strCgroup + "/cpuacct.usage");
    return strUsage.empty() ? -1 : std::stod(strUsage) / 1e9;
}

// Waits a bounded time until only the listener is left in the server's cgroup, so that the session of
// the last client has ended and its time is counted.
void AwaitSessionsGone(const std::string& strCgroup) {
    if (strCgroup.empty())
        return;
    for (int i = 0; i < 400; ++i) {
        std::istringstream stream(ReadText(strCgroup + "/cgroup.procs"));
        int nProcesses = 0;
        for (std::string strPid; stream >> strPid;)
            ++nProcesses;
        if (nProcesses <= 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::cerr << "  (a server session outlived its client by 2 s; its time may count in the next run)\n";
}

struct SResult {
    std::vector<double> arrWall, arrCpu, arrServerCpu;
    long nMaxRssKiB = 0;
    int nFailed = 0;
};

// This program again, as the child that makes one copy with a library.
std::vector<std::string> ChildArgs(const SOptions& opt, const std::string& strSelf,
                                   const std::string& strTool, const std::string& strDir,
                                   const std::string& strRemote, const std::string& strLocal) {
    std::vector<std::string> arr{strSelf};
    auto add = [&arr](const char* pName, const std::string& strValue) {
        arr.push_back(pName);
        arr.push_back(strValue);
    };
    add("--host", opt.strHost);
    add("--port", std::to_string(opt.nPort));
    add("--user", opt.strUser);
    add("--identity", opt.strIdentity);
    add("--known-hosts", opt.strKnownHosts);
    add("--cipher", opt.strCipher);
    add("--mac", opt.strMac);
    add("--depth", std::to_string(opt.nDepth));
    add("--chunk", std::to_string(opt.nChunk / 1024));
    add("--write-chunk", std::to_string(opt.nWriteChunk / 1024));
    add("--buffer", std::to_string(opt.nBuffer / 1024));
    arr.push_back(opt.bNoDelay ? "--nodelay" : "--nagle");
    arr.insert(arr.end(), {"--child", strTool, strDir, strRemote, strLocal});
    return arr;
}

std::vector<std::string> SftpArgs(const SOptions& opt, const fs::path& batch) {
    std::vector<std::string> arr{opt.strSftp, "-q",
                                 "-F",        "/dev/null",
                                 "-b",        batch.string(),
                                 "-P",        std::to_string(opt.nPort),
                                 "-i",        opt.strIdentity,
                                 "-o",        "UserKnownHostsFile=" + opt.strKnownHosts,
                                 "-o",        "StrictHostKeyChecking=yes",
                                 "-o",        "BatchMode=yes",
                                 "-o",        "IdentitiesOnly=yes",
                                 "-o",        "Ciphers=" + opt.strCipher,
                                 "-o",        "MACs=" + opt.strMac};
    arr.insert(arr.end(), opt.arrSftpArgs.begin(), opt.arrSftpArgs.end());
    arr.push_back(opt.strUser + "@" + opt.strHost);
    return arr;
}

int RunRounds(const SOptions& opt, const std::string& strSelf) {
    if (opt.remoteDir.empty() || opt.localDir.empty())
        Fail("--remote-dir and --local-dir are needed");
    const std::uint64_t nSize = opt.nSizeMiB * kMiB;
    const fs::path source = opt.remoteDir / "source.bin";
    const fs::path upSource = opt.localDir / "upload-source.bin";
    std::cerr << "sftp-libraries: " << opt.strLabel << ": making " << opt.nSizeMiB
              << " MiB of random bytes\n";
    MakeRandomFile(source, nSize, NewSeed());
    fs::copy_file(source, upSource, fs::copy_options::overwrite_existing);
    const std::string strSum = Sha256(source);

    std::map<std::string, SResult> results; // "tool get|put"
    for (int nRound = 0; nRound < opt.nRounds && !g_bStop; ++nRound) {
        for (const std::string& strTool : opt.arrTools) {
            for (const std::string strDir : {"get", "put"}) {
                const bool bGet = strDir == "get";
                const fs::path remote = opt.remoteDir / (bGet ? "source.bin" : "uploaded.bin");
                const fs::path local = bGet ? opt.localDir / "downloaded.bin" : upSource;
                const fs::path target = bGet ? local : remote;
                std::vector<std::string> arrArgs;
                if (strTool == "sftp") {
                    const fs::path batch = opt.localDir / "batch";
                    std::ofstream(batch) << (bGet ? "get " + remote.string() + " " + local.string()
                                                  : "put " + local.string() + " " + remote.string())
                                         << "\n";
                    arrArgs = SftpArgs(opt, batch);
                } else
                    arrArgs = ChildArgs(opt, strSelf, strTool, strDir, remote.string(), local.string());
                SResult& result = results[strTool + " " + strDir];
                const double dServerBefore = ServerCpu(opt.strServerCgroup);
                SMeasure measure;
                std::string strError;
                const bool bRan =
                    RunMeasured(arrArgs, (opt.localDir / "child.log").string(), measure, strError);
                AwaitSessionsGone(opt.strServerCgroup);
                const double dServerAfter = ServerCpu(opt.strServerCgroup);
                std::string strGot;
                if (bRan) {
                    strGot = Sha256(target);
                    if (strGot != strSum)
                        strError = "the copy differs from its source (SHA-256 " + strGot + ")";
                }
                std::error_code error;
                fs::remove(target, error);
                char szLine[200];
                if (!bRan || strGot != strSum) {
                    ++result.nFailed;
                    std::cerr << "  round " << nRound + 1 << " " << strTool << " " << strDir
                              << ": FAILED, not counted: " << strError << "\n";
                    continue;
                }
                result.arrWall.push_back(measure.dWall);
                result.arrCpu.push_back(measure.dCpu);
                if (dServerBefore >= 0 && dServerAfter >= 0)
                    result.arrServerCpu.push_back(dServerAfter - dServerBefore);
                result.nMaxRssKiB = std::max(result.nMaxRssKiB, measure.nMaxRssKiB);
                std::snprintf(szLine, sizeof szLine, "  round %d %-8s %s: %7.3f s %7.1f MB/s, cpu %.3f s\n",
                              nRound + 1, strTool.c_str(), strDir.c_str(), measure.dWall,
                              static_cast<double>(nSize) / 1e6 / measure.dWall, measure.dCpu);
                std::cerr << szLine;
            }
        }
    }
    std::error_code error;
    fs::remove(source, error);
    fs::remove(upSource, error);

    std::printf("\n%s, %llu MiB, %d rounds, cipher %s, MAC %s\n", opt.strLabel.c_str(),
                static_cast<unsigned long long>(opt.nSizeMiB), opt.nRounds, opt.strCipher.c_str(),
                opt.strMac.c_str());
    std::printf("%-8s %-4s %10s %22s %12s %12s %10s %s\n", "tool", "dir", "MB/s med", "walls s", "cpu ms/MiB",
                "srv ms/MiB", "max RSS", "failed");
    for (const std::string& strTool : opt.arrTools) {
        for (const std::string strDir : {"get", "put"}) {
            const SResult& result = results[strTool + " " + strDir];
            std::string strWalls;
            for (double d : result.arrWall) {
                char sz[16];
                std::snprintf(sz, sizeof sz, "%s%.2f", strWalls.empty() ? "" : ",", d);
                strWalls += sz;
            }
            const double dMib = static_cast<double>(opt.nSizeMiB);
            const double dWall = MedianOf(result.arrWall);
            const double dMBps = dWall > 0 ? static_cast<double>(nSize) / 1e6 / dWall : 0;
            const double dCpu = MedianOf(result.arrCpu) * 1000 / dMib;
            const double dServer =
                result.arrServerCpu.empty() ? -1 : MedianOf(result.arrServerCpu) * 1000 / dMib;
            std::printf("%-8s %-4s %10.1f %22s %12.2f %12.2f %10s %d\n", strTool.c_str(), strDir.c_str(),
                        dMBps, strWalls.c_str(), dCpu, dServer, FormatRss(result.nMaxRssKiB).c_str(),
                        result.nFailed);
            // One line per figure for the driver's summary.
            std::printf("RESULT|%s|%s|%s|%.1f|%.2f|%.2f|%zu|%d\n", opt.strLabel.c_str(), strTool.c_str(),
                        strDir.c_str(), dMBps, dCpu, dServer, result.arrWall.size(), result.nFailed);
        }
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const SOptions opt = Parse(argc, argv);
        if (!opt.strChildTool.empty())
            return RunChild(opt);
        InstallStopHandlers();
        const std::string strSelf = fs::canonical("/proc/self/exe").string();
        return RunRounds(opt, strSelf);
    } catch (const std::exception& e) {
        std::cerr << "sftp-libraries: " << e.what() << "\n";
        return 1;
    }
}
