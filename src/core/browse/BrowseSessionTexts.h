#pragma once

#include "util/Texts.h"

// Texts of a remote pane's browsing session (CBrowseSession).
namespace BrowseSessionTexts {

inline constexpr SText ConnectingTo{"連線到： %s...", "Connecting to %s..."};
inline constexpr SText LoggingInAgain{"取消後重新登入 %s", "Logging in to %s again after the cancel"};
inline constexpr SText LoginEnded{"伺服器結束了連線（%s），下一個動作時將重新登入",
                                  "The server ended the login (%s); the next request logs in again"};
inline constexpr SText LoggingInAgainToFolder{"重新登入 %s 並回到 %s",
                                              "Logging in to %s again and returning to %s"};
inline constexpr SText ConnectionLost{"與伺服器間之連線已中斷，請重新連線",
                                      "The connection with the server was lost; connect again"};
inline constexpr SText Superseded{"已由較新的資料夾變更取代", "Replaced by a newer change of folder"};
inline constexpr SText ItemsNotDeleted{"%d 個項目無法刪除", "%d items could not be deleted"};
inline constexpr SText ItemsNotMoved{"%d 個項目無法搬移", "%d items could not be moved"};
inline constexpr SText ExistsAtTarget{"目的地已有 %s，未搬移", "%s is there already; not moved"};
inline constexpr SText TargetNotListed{"無法讀取目的地資料夾 %s", "Cannot read the target folder %s"};
inline constexpr SText RefusedName{"拒絕不安全的名稱：%s", "Refused an unsafe name: %s"};

} // namespace BrowseSessionTexts
