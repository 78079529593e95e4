#include "ToolTls.h"

#include "ToolSession.h"
#include "ftp/TrustedCertificates.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

std::string UtcText(std::int64_t nTime) {
    std::time_t t = static_cast<std::time_t>(nTime);
    std::tm tmUtc{};
    char szText[32] = "?";
    if (gmtime_r(&t, &tmUtc) != nullptr)
        std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M:%S UTC", &tmUtc);
    return szText;
}

bool IsTrustSection(std::string_view section) {
    return section == CTrustedCertificates::kSection;
}

} // namespace

CTrustFileStore::CTrustFileStore(fs::path path) : m_path(std::move(path)) {
    std::ifstream in(m_path);
    std::string strLine;
    while (std::getline(in, strLine)) {
        std::size_t nTab = strLine.find('\t');
        if (nTab != std::string::npos && nTab > 0)
            m_trusted[strLine.substr(0, nTab)] = strLine.substr(nTab + 1);
    }
}

fs::path CTrustFileStore::DefaultPath() {
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    fs::path folder;
    if (pszConfig != nullptr && *pszConfig == '/')
        folder = pszConfig;
    else if (const char* pszHome = std::getenv("HOME"); pszHome != nullptr && *pszHome != '\0')
        folder = fs::path(pszHome) / ".config";
    else
        folder = ".config";
    return folder / "volmar-ftp" / "trusted-certificates";
}

std::optional<std::string> CTrustFileStore::ReadString(std::string_view section, std::string_view key) {
    if (!IsTrustSection(section))
        return CMemorySettingsStore::ReadString(section, key);
    auto it = m_trusted.find(key);
    if (it == m_trusted.end())
        return std::nullopt;
    return it->second;
}

void CTrustFileStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsTrustSection(section))
        return CMemorySettingsStore::WriteString(section, key, value);
    m_trusted[std::string(key)] = std::string(value);
}

void CTrustFileStore::Remove(std::string_view section, std::string_view key) {
    if (!IsTrustSection(section))
        return CMemorySettingsStore::Remove(section, key);
    if (auto it = m_trusted.find(key); it != m_trusted.end())
        m_trusted.erase(it);
}

bool CTrustFileStore::Flush() {
    std::error_code error;
    fs::create_directories(m_path.parent_path(), error);
    // Written beside and renamed over, so that a full disk never leaves half a file of trust.
    const fs::path temporary = m_path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [strKey, strValue] : m_trusted)
            out << strKey << '\t' << strValue << '\n';
        out.flush();
        if (!out)
            return false;
    }
    fs::rename(temporary, m_path, error);
    return !error;
}

ECertificateDecision CToolJudge::Judge(const SCertificateCheck& check) {
    const std::string strServer = CTrustedCertificates::KeyOf(check.strHost, check.nPort);
    const std::string strProblems = CertificateProblemsText(check.problems);
    if (m_bInsecure) {
        std::fprintf(stderr, "volmar-ftp: warning: --insecure: accepting the certificate of %s (%s)\n",
                     strServer.c_str(), strProblems.c_str());
        return ECertificateDecision::TrustOnce;
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> pTty(
        isatty(STDIN_FILENO) == 1 ? std::fopen("/dev/tty", "r+") : nullptr, &std::fclose);
    FILE* pOut = pTty ? pTty.get() : stderr;
    std::fprintf(pOut,
                 "The certificate of %s cannot be trusted: %s\n"
                 "  subject:  %s\n  issuer:   %s\n  valid:    %s to %s\n  SHA-256:  %s\n",
                 strServer.c_str(), strProblems.c_str(), check.certificate.strSubject.c_str(),
                 check.certificate.strIssuer.c_str(), UtcText(check.certificate.nNotBefore).c_str(),
                 UtcText(check.certificate.nNotAfter).c_str(), check.certificate.strSha256.c_str());
    if (!check.strTrustedSha256.empty())
        std::fprintf(pOut, "  trusted before: %s\n", check.strTrustedSha256.c_str());
    if (!pTty) {
        std::fputs("volmar-ftp: no terminal to ask on: the certificate is rejected (see --ca-file)\n",
                   stderr);
        return ECertificateDecision::Reject;
    }
    for (int nAsked = 0; nAsked < 5; ++nAsked) {
        std::fputs("Trust it [o]nce, [a]lways, or [r]eject? ", pTty.get());
        std::fflush(pTty.get());
        char szLine[64] = {};
        if (std::fgets(szLine, sizeof szLine, pTty.get()) == nullptr)
            break;
        switch (szLine[0]) {
        case 'o':
        case 'O':
            return ECertificateDecision::TrustOnce;
        case 'a':
        case 'A':
            return ECertificateDecision::TrustAlways;
        case 'r':
        case 'R':
            return ECertificateDecision::Reject;
        default:
            break;
        }
    }
    return ECertificateDecision::Reject;
}

EFtpSecurity SecurityOf(const SOptions& options, const SRemoteAddress& url) {
    return options.tls ? *options.tls : url.eSecurity;
}

SFtpTlsOptions ToolTlsOptions(const SOptions& options) {
    // One of each for the run: the two logins of a copy share the file.
    static CTrustFileStore s_store(CTrustFileStore::DefaultPath());
    static CTrustedCertificates s_trusted(s_store);
    static CToolJudge s_judge(options.bInsecure);
    SFtpTlsOptions tls;
    tls.strCaFile = options.strCaFile;
    tls.pTrusted = &s_trusted;
    tls.pJudge = &s_judge;
    return tls;
}
