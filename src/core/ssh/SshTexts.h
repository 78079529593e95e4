#pragma once

#include "util/Texts.h"

// Texts of the SSH sessions: host keys, logins and the SFTP requests.
namespace SshTexts {

inline constexpr SText CannotReadKnownHosts{"無法讀取 %s：%s", "Cannot read %s: %s"};
inline constexpr SText CannotWriteKnownHosts{"無法寫入 %s：%s", "Cannot write %s: %s"};

inline constexpr SText NotOffered{"SFTP 工作階段尚未提供：%s", "Not offered by SFTP sessions yet: %s"};
inline constexpr SText NeedsUser{"SFTP 需要使用者名稱", "SFTP needs a user name"};
inline constexpr SText ConnectingTo{"連線到 %s 埠 %s", "Connecting to %s port %s"};
inline constexpr SText HostKeyIs{"主機金鑰 %s %s", "Host key %s %s"};
inline constexpr SText NoHostKey{"伺服器未出示主機金鑰", "The server showed no host key"};
inline constexpr SText HostKeyKnown{"主機金鑰已知（%s）", "The host key is known (%s)"};
inline constexpr SText HostKeyChanged{
    "警告：%s 的主機金鑰已變更！現在的 %s 金鑰是 %s，與 %s 所記錄的不同。可能有人正在攔截連線。拒絕連線。",
    "WARNING: the host key of %s has changed! Its %s key is now %s, not the one recorded at %s. Someone "
    "may be intercepting the connection. The connection is refused."};
inline constexpr SText HostKeyRevoked{"主機金鑰 %s %s 已被撤銷（%s）。拒絕連線。",
                                      "The host key %s %s is revoked (%s). The connection is refused."};
inline constexpr SText HostKeyUnknown{
    "未信任 %s 的主機金鑰 %s %s。拒絕連線。",
    "The host key of %s (%s %s) is not trusted. The connection is refused."};
inline constexpr SText HostKeyAdded{"主機金鑰已加入 %s", "The host key was added to %s"};
inline constexpr SText HostKeyTrustedOnce{"僅此次信任主機金鑰",
                                          "The host key is trusted for this login only"};
inline constexpr SText MethodsOffered{"伺服器提供的登入方式：%s",
                                      "The server offers these login methods: %s"};
inline constexpr SText LoggedInBy{"以 %s 登入", "Logged in by %s"};
inline constexpr SText NoAgent{"無法連線到 SSH agent", "Cannot reach the SSH agent"};
inline constexpr SText NoMethodWorked{"登入失敗：所試的方式均未被接受（伺服器提供：%s）",
                                      "Login failed: no method tried was accepted (the server offers: %s)"};
inline constexpr SText NotAFolder{"%s 不是資料夾", "%s is not a folder"};
inline constexpr SText FolderEmpty{"資料夾中沒有任何項目", "The folder holds no entry"};
inline constexpr SText ReadingFrom{"從位元組 %s 開始讀取", "Reading from byte %s"};
inline constexpr SText WritingFrom{"從位元組 %s 開始寫入", "Writing from byte %s"};

} // namespace SshTexts
