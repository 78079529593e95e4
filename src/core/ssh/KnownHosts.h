#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// OpenSSH's known_hosts files: which host keys the user trusts for which hosts. Each line is
//     [@revoked|@cert-authority] host-patterns key-type base64-key [comment]
// where host-patterns is a comma list of names with "*" and "?" wildcards, "!" before a name that
// must not match, "[host]:port" for a port other than 22, or one hashed name "|1|salt|hmac" (the
// HMAC-SHA1 of the name under the salt, both base64). Lines that cannot be read are skipped, as
// OpenSSH skips them; a certificate authority's line is not used here.

enum class EHostKeyStatus {
    Known,   // a line trusts this very key for the host
    Unknown, // no line names a key of this type for the host
    Changed, // a line names another key of the same type for the host: refuse loudly
    Revoked, // a @revoked line names this key for the host: refuse
};

struct SHostKeyCheck {
    EHostKeyStatus eStatus = EHostKeyStatus::Unknown;
    // The line (from 1) that decided: for Changed, the line of the other key; for Unknown, a line
    // that trusts a key of another type for the host (0 when none does).
    std::size_t nLine = 0;
    // For Changed, and Unknown with a line: the key type on that line.
    std::string strLineKeyType;
};

class CKnownHosts {
public:
    CKnownHosts() = default;
    explicit CKnownHosts(std::string_view text);

    // Reads the file; a missing file is an empty one. False, with strError, when it exists and cannot
    // be read.
    bool Load(const std::filesystem::path& path, std::string& strError);

    // The answer for the key a host presented. strHost is the name (or address) the user connected to;
    // keyBlob the key in SSH's wire format, whose type strKeyType names ("ssh-ed25519").
    SHostKeyCheck Check(std::string_view strHost, int nPort, std::string_view strKeyType,
                        std::string_view keyBlob) const;

    // How many lines were read as entries, and the numbers of those skipped as malformed.
    std::size_t EntryCount() const { return m_arrEntries.size(); }
    const std::vector<std::size_t>& SkippedLines() const { return m_arrSkipped; }

private:
    enum class EMarker { None, Revoked, CertAuthority };
    struct SEntry {
        std::size_t nLine = 0;
        EMarker eMarker = EMarker::None;
        std::string strHosts;
        std::string strKeyType;
        std::string keyBlob;
    };

    void ParseLine(std::string_view line, std::size_t nLine);

    std::vector<SEntry> m_arrEntries;
    std::vector<std::size_t> m_arrSkipped;
};

// The name a known_hosts line gives a host: the host in lower case for port 22, "[host]:port" for
// any other.
std::string KnownHostsName(std::string_view strHost, int nPort);
// Whether a line's host-patterns field names strName (a KnownHostsName): a hashed name equal to it, or
// a list in which a name matches and no negated name does.
bool MatchHostPatterns(std::string_view strPatterns, std::string_view strName);
// One line for known_hosts, with its line end: "name key-type base64". With bHash the name is hashed
// under a fresh random salt, as OpenSSH's HashKnownHosts writes it.
std::string KnownHostsLine(std::string_view strHost, int nPort, std::string_view strKeyType,
                           std::string_view keyBlob, bool bHash);
// Appends a line to the file, after a line end when the file's last line lacks one, and flushes it to
// the disk before returning; the other lines stay byte for byte. A missing file is made (0600, its
// folder 0700). A crash leaves at worst a partial last line, which readers skip. False, with strError.
bool AppendKnownHost(const std::filesystem::path& path, std::string_view line, std::string& strError);

// The fingerprint as OpenSSH prints it: "SHA256:" and the base64 of the key's SHA-256, no padding.
std::string HostKeyFingerprint(std::string_view keyBlob);
// The key type the blob names ("ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa"); empty when the blob
// is too short to name one.
std::string HostKeyTypeName(std::string_view keyBlob);

// Base64 (RFC 4648) as known_hosts uses it. Decoding refuses anything but the alphabet and "="
// padding at the end.
std::string Base64Encode(std::string_view data, bool bPad = true);
std::optional<std::string> Base64Decode(std::string_view text);
