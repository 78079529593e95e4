#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint8_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint8_t FILE_ATTRIBUTE_FOLDER = 0x10;

// One directory entry, remote or local. Sizes and times are 64-bit so that files of 4 GiB and more
// and dates after 2038 come through whole.
struct CFileStatus {
    std::int64_t m_ctime = 0; // seconds since 1970 UTC
    std::int64_t m_mtime = 0;
    std::int64_t m_atime = 0;
    std::uint64_t m_size = 0;
    // FILE_ATTRIBUTE_FOLDER for folders; FILE_ATTRIBUTE_READONLY where the listing says its owner may
    // not write it (a remote entry's permissions, from LIST or MLSD's unix.mode).
    std::uint8_t m_attribute = 0;
    std::uint8_t _m_padding = 0; // carried along by copies, never interpreted
    std::string m_szFullName;    // the bytes the server sent; no length limit
    std::string m_strLinkTarget; // for symbolic links: the text after " -> "
    // The listing marked it as a symbolic link ("l" of LIST, "OS.unix=slink" of MLSD). Servers do not
    // all mark them: pyftpdlib's MLSD shows a link as what it points to.
    bool m_bLink = false;
    // MLSD's "unique" fact (RFC 3659 7.5.2): the same for every name of one file or folder on the
    // server, so that a link to a folder tells which folder it leads to. Empty where not given.
    std::string m_strUnique;
    // The permission bits (07777 of a POSIX mode) where the listing gave them as a number (SFTP's
    // attributes); 0 where it gave none.
    std::uint32_t m_nMode = 0;
    // The owner's and the group's names where the listing gave them; empty otherwise.
    std::string m_strOwner, m_strGroup;
    // The times are the server's own to the second, in UTC (a machine listing's modify fact), not
    // read off a listing line meant for people.
    bool m_bExactTime = false;
};

using CFileStatusArray = std::vector<CFileStatus>;
