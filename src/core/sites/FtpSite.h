#pragma once

#include "ftp/FtpSecurity.h"
#include "util/NameCoding.h"

#include <cstddef>
#include <string>

class CArchiveReader;
class CArchiveWriter;

// A stored FTP account. Strings hold UTF-8 bytes and go into "FtpSites" unchanged.
class CFtpSite {
public:
    // The fewest bytes one site takes in "FtpSites": five empty strings (1 byte each), the port and
    // the passive flag (4 bytes each). A count of sites is checked against it before anything is read.
    static constexpr std::size_t kMinSerializedBytes = 5 * 1 + 4 + 4;

    CFtpSite() = default;
    CFtpSite(const CFtpSite& other) = default;
    CFtpSite& operator=(const CFtpSite& other) = default;
    CFtpSite(CFtpSite&& other) noexcept = default;
    CFtpSite& operator=(CFtpSite&& other) noexcept = default;

    bool operator==(const CFtpSite& other) const = default;

    // Stored order: name, host, user, password, folder, port, passive (not the order of the members).
    void Serialize(CArchiveWriter& ar) const;
    // Reads the same fields. False when the bytes end early or a field is not of the stored form (a
    // passive flag other than 0 or 1 is damage: only 0 and 1 are ever written); the site may then hold
    // some of the fields, and the caller throws it away.
    bool Serialize(CArchiveReader& ar);

    std::string m_strHost;     // host name or address
    std::string m_strFolder;   // folder to open after login; empty: the server's initial folder
    std::string m_strName;     // display name, unique in the list
    std::string m_strPassword; // stored empty: passwords live in the desktop keyring
    std::string m_strUser;     // "anonymous" marks an anonymous site
    // Stored as 4 unsigned bytes; a value read back keeps its bits (a stored value above INT_MAX comes
    // back negative and is written back the same).
    int m_nPort = 21;
    bool m_bPassive = false;
    // Not in "FtpSites": kept in the value "FtpSiteOptions" beside it (SiteList.h).
    EFtpSecurity m_eSecurity = EFtpSecurity::Plain;
    ECharset m_eCharset = ECharset::Auto;
};
