#include "sites/FtpSite.h"

#include "sites/ArchiveBytes.h"

#include <cstdint>

void CFtpSite::Serialize(CArchiveWriter& ar) const {
    ar.WriteString(m_strName);
    ar.WriteString(m_strHost);
    ar.WriteString(m_strUser);
    ar.WriteString(m_strPassword);
    ar.WriteString(m_strFolder);
    ar.WriteUInt32(static_cast<std::uint32_t>(m_nPort));
    ar.WriteUInt32(m_bPassive ? 1U : 0U);
}

bool CFtpSite::Serialize(CArchiveReader& ar) {
    std::uint32_t nPort = 0;
    std::uint32_t nPassive = 0;
    if (!ar.ReadString(m_strName) || !ar.ReadString(m_strHost) || !ar.ReadString(m_strUser) ||
        !ar.ReadString(m_strPassword) || !ar.ReadString(m_strFolder) || !ar.ReadUInt32(nPort) ||
        !ar.ReadUInt32(nPassive))
        return false;
    if (nPassive > 1)
        return false;
    m_nPort = static_cast<int>(nPort);
    m_bPassive = nPassive != 0;
    return true;
}
