#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The smallest FTP client that can drive the fixtures in their own tests: blocking sockets with a
// receive time-out, one command and its reply at a time. It is written apart from the engine and
// from the fixtures' socket helpers on purpose, so that a fault in either cannot hide itself here.
class CRawFtpClient {
public:
    struct SReply {
        int nCode = 0;       // 0 when no complete reply came
        std::string strText; // the lines without CR LF, joined by "\n"
    };

    // One socket with its receive and send time-outs; closed by the destructor.
    class CSocket {
    public:
        CSocket() = default;
        explicit CSocket(int nFd) : m_nFd(nFd) { SetTimeouts(); }
        ~CSocket() { Close(); }
        CSocket(CSocket&& other) noexcept : m_nFd(other.m_nFd) { other.m_nFd = -1; }
        CSocket& operator=(CSocket&& other) noexcept {
            Close();
            m_nFd = other.m_nFd;
            other.m_nFd = -1;
            return *this;
        }

        int Fd() const { return m_nFd; }
        bool IsOpen() const { return m_nFd >= 0; }
        void Close() {
            if (m_nFd >= 0)
                ::close(m_nFd);
            m_nFd = -1;
        }
        bool SendAll(std::string_view data) const {
            while (!data.empty()) {
                const ssize_t nSent = ::send(m_nFd, data.data(), data.size(), MSG_NOSIGNAL);
                if (nSent <= 0)
                    return false;
                data.remove_prefix(static_cast<std::size_t>(nSent));
            }
            return true;
        }
        // Everything until the peer closes. *pbFailed tells that the stream ended with an error (a
        // reset, or the time-out) rather than an orderly close.
        std::string ReadAll(bool* pbFailed = nullptr) const {
            std::string strData;
            char arrBuffer[65536];
            for (;;) {
                const ssize_t nReceived = ::recv(m_nFd, arrBuffer, sizeof(arrBuffer), 0);
                if (nReceived > 0) {
                    strData.append(arrBuffer, static_cast<std::size_t>(nReceived));
                    continue;
                }
                if (pbFailed != nullptr)
                    *pbFailed = nReceived < 0;
                return strData;
            }
        }

        static CSocket Connect(const std::string& strHost, uint16_t nPort) {
            sockaddr_storage storage{};
            socklen_t nLength = 0;
            if (!MakeAddress(strHost, nPort, storage, nLength))
                return {};
            CSocket socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (!socket.IsOpen() ||
                ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&storage), nLength) != 0)
                return {};
            return socket;
        }
        // A listener on the host with a free port, for active mode.
        static CSocket Listen(const std::string& strHost, uint16_t& nPort) {
            sockaddr_storage storage{};
            socklen_t nLength = 0;
            if (!MakeAddress(strHost, 0, storage, nLength))
                return {};
            CSocket socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (!socket.IsOpen() ||
                ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&storage), nLength) != 0 ||
                ::listen(socket.Fd(), 1) != 0 ||
                ::getsockname(socket.Fd(), reinterpret_cast<sockaddr*>(&storage), &nLength) != 0)
                return {};
            nPort = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                                       : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);
            return socket;
        }
        CSocket Accept() const {
            pollfd ready{m_nFd, POLLIN, 0};
            if (::poll(&ready, 1, kTimeoutSeconds * 1000) != 1)
                return {};
            return CSocket(::accept4(m_nFd, nullptr, nullptr, SOCK_CLOEXEC));
        }

    private:
        static bool MakeAddress(const std::string& strHost, uint16_t nPort, sockaddr_storage& storage,
                                socklen_t& nLength) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
            auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
            if (::inet_pton(AF_INET, strHost.c_str(), &v4.sin_addr) == 1) {
                v4.sin_family = AF_INET;
                v4.sin_port = htons(nPort);
                nLength = sizeof(v4);
                return true;
            }
            if (::inet_pton(AF_INET6, strHost.c_str(), &v6.sin6_addr) == 1) {
                v6.sin6_family = AF_INET6;
                v6.sin6_port = htons(nPort);
                nLength = sizeof(v6);
                return true;
            }
            return false;
        }
        void SetTimeouts() const {
            if (m_nFd < 0)
                return;
            const timeval timeout{kTimeoutSeconds, 0};
            ::setsockopt(m_nFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            ::setsockopt(m_nFd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        }

        int m_nFd = -1;
    };

    static constexpr int kTimeoutSeconds = 20;

    // Connects and reads the greeting.
    SReply Connect(uint16_t nPort, const std::string& strHost = "127.0.0.1") {
        m_strHost = strHost;
        m_control = CSocket::Connect(strHost, nPort);
        m_strInput.clear();
        return m_control.IsOpen() ? ReadReply() : SReply{};
    }
    void Close() { m_control.Close(); }
    const CSocket& Control() const { return m_control; }

    SReply Command(const std::string& strLine) {
        if (!m_control.SendAll(strLine + "\r\n"))
            return {};
        return ReadReply();
    }

    // One line without its line end (CR LF or LF); empty when the connection ended first.
    std::optional<std::string> ReadLine() {
        for (;;) {
            const std::size_t nEnd = m_strInput.find('\n');
            if (nEnd != std::string::npos) {
                std::string strLine = m_strInput.substr(0, nEnd);
                m_strInput.erase(0, nEnd + 1);
                if (!strLine.empty() && strLine.back() == '\r')
                    strLine.pop_back();
                return strLine;
            }
            char arrBuffer[4096];
            const ssize_t nReceived = ::recv(m_control.Fd(), arrBuffer, sizeof(arrBuffer), 0);
            if (nReceived <= 0)
                return std::nullopt;
            m_strInput.append(arrBuffer, static_cast<std::size_t>(nReceived));
        }
    }

    // A reply of RFC 959: "ddd-" opens a multi-line reply that "ddd " of the same code ends.
    SReply ReadReply() {
        SReply reply;
        std::string strCode;
        for (;;) {
            const auto strLine = ReadLine();
            if (!strLine)
                return {};
            if (!reply.strText.empty())
                reply.strText += '\n';
            reply.strText += *strLine;
            if (strCode.empty()) {
                if (strLine->size() < 3)
                    return {};
                strCode = strLine->substr(0, 3);
                if (strLine->size() > 3 && (*strLine)[3] == '-')
                    continue;
            } else if (!(strLine->starts_with(strCode) && (strLine->size() == 3 || (*strLine)[3] == ' '))) {
                continue;
            }
            reply.nCode = std::atoi(strCode.c_str());
            return reply;
        }
    }

    // PASV, then a data connection to the port it names; the host it names goes to pstrHost and is not
    // used (the data connection goes to the control connection's host, as the engine's will).
    SReply Pasv(CSocket& data, std::string* pstrHost = nullptr) {
        const SReply reply = Command("PASV");
        unsigned arrValues[6] = {};
        const std::size_t nOpen = reply.strText.find('(');
        if (reply.nCode != 227 || nOpen == std::string::npos ||
            std::sscanf(reply.strText.c_str() + nOpen, "(%u,%u,%u,%u,%u,%u)", &arrValues[0], &arrValues[1],
                        &arrValues[2], &arrValues[3], &arrValues[4], &arrValues[5]) != 6)
            return reply;
        if (pstrHost != nullptr)
            *pstrHost = std::to_string(arrValues[0]) + "." + std::to_string(arrValues[1]) + "." +
                        std::to_string(arrValues[2]) + "." + std::to_string(arrValues[3]);
        data = CSocket::Connect(m_strHost, static_cast<uint16_t>(arrValues[4] * 256 + arrValues[5]));
        return reply;
    }

    SReply Epsv(CSocket& data) {
        const SReply reply = Command("EPSV");
        unsigned nPort = 0;
        const std::size_t nOpen = reply.strText.find("(|||");
        if (reply.nCode == 229 && nOpen != std::string::npos &&
            std::sscanf(reply.strText.c_str() + nOpen, "(|||%u|)", &nPort) == 1)
            data = CSocket::Connect(m_strHost, static_cast<uint16_t>(nPort));
        return reply;
    }

    // PORT (or EPRT when bExtended) naming a new listener, which the server then connects to.
    SReply Port(CSocket& listener, bool bExtended = false) {
        uint16_t nPort = 0;
        listener = CSocket::Listen(m_strHost, nPort);
        if (bExtended)
            return Command("EPRT |" + std::string(m_strHost.find(':') == std::string::npos ? "1" : "2") +
                           "|" + m_strHost + "|" + std::to_string(nPort) + "|");
        std::string strHost = m_strHost;
        for (char& c : strHost)
            if (c == '.')
                c = ',';
        return Command("PORT " + strHost + "," + std::to_string(nPort / 256) + "," +
                       std::to_string(nPort % 256));
    }

private:
    std::string m_strHost;
    CSocket m_control;
    std::string m_strInput;
};
