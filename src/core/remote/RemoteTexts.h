#pragma once

#include "util/Texts.h"

// Texts of every remote session, whatever its protocol, and of those that use one.
namespace RemoteTexts {

inline constexpr SText ConnectionClosed{"與伺服器間之連線關閉", "The connection with the server was closed"};
inline constexpr SText NotConnected{"尚未連線", "Not connected"};
inline constexpr SText Cancelled{"已取消", "Cancelled"};
inline constexpr SText ReplyTimedOut{"等待伺服器回應逾時", "The server did not answer in time"};
inline constexpr SText CannotOpenFile{"無法開啟檔案 %s", "Cannot open file %s"};
inline constexpr SText CannotWriteFile{"無法寫入檔案 %s", "Cannot write file %s"};
inline constexpr SText UnsafeRemoteName{"略過不安全的名稱：%s", "Skipped an unsafe name: %s"};

} // namespace RemoteTexts
