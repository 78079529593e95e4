#pragma once

#include "ftp/FtpSecurity.h"
#include "remote/RemoteAddress.h"
#include "settings/SettingsStore.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

struct SOptions;

// The server certificates volmar-ftp was told to trust always: one line per server,
// "host:port<TAB>SHA-256", in $XDG_CONFIG_HOME/volmar-ftp/trusted-certificates (~/.config when the
// variable is not set). The tool has no settings of the window side, so it keeps its own file; only
// the "TrustedCertificates" section is kept, the rest of the store is not written anywhere.
class CTrustFileStore : public CMemorySettingsStore {
public:
    explicit CTrustFileStore(std::filesystem::path path);

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) override;
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
    void Remove(std::string_view section, std::string_view key) override;
    bool Flush() override;

    static std::filesystem::path DefaultPath();

private:
    std::filesystem::path m_path;
    std::map<std::string, std::string, std::less<>> m_trusted;
};

// Asks on the terminal about a certificate that did not verify: its subject, issuer, validity and
// fingerprint, then "trust once, always, or reject". Without a terminal it rejects. With --insecure
// it accepts every certificate, with a warning on stderr each time.
class CToolJudge : public ICertificateJudge {
public:
    explicit CToolJudge(bool bInsecure) : m_bInsecure(bInsecure) {}
    ECertificateDecision Judge(const SCertificateCheck& check) override;

private:
    bool m_bInsecure;
};

// The security of a login: --tls when given, else the address's scheme.
EFtpSecurity SecurityOf(const SOptions& options, const SRemoteAddress& url);
// The TLS options of every login of this run (one trust file and one judge for all of them).
SFtpTlsOptions ToolTlsOptions(const SOptions& options);
