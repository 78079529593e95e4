#pragma once

#include "util/Texts.h"

// Texts of the SSH sessions: host keys, logins and the SFTP requests.
namespace SshTexts {

inline constexpr SText CannotReadKnownHosts{"無法讀取 %s：%s", "Cannot read %s: %s"};
inline constexpr SText CannotWriteKnownHosts{"無法寫入 %s：%s", "Cannot write %s: %s"};

} // namespace SshTexts
