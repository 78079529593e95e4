#pragma once

#include "util/Texts.h"

// Texts of the stored site list. "%d" takes the size limit in bytes.
namespace SiteTexts {

inline constexpr SText SitesDamaged{"儲存的 FTP 站台清單已損壞，無法讀取；原有內容已保留為 FtpSites.bak。",
                                    "The stored FTP site list is damaged and could not be read; its value "
                                    "was kept as FtpSites.bak."};
inline constexpr SText SitesTooLargeToRead{"儲存的 FTP 站台清單超過 %d 位元組，未讀取；原有內容已保留為 "
                                           "FtpSites.bak。",
                                           "The stored FTP site list is larger than %d bytes and was not "
                                           "read; its value was kept as FtpSites.bak."};
inline constexpr SText SitesBackupFailed{"儲存的 FTP 站台清單無法讀取，也無法保留為 FtpSites.bak；下次儲存"
                                         "時將被取代。",
                                         "The stored FTP site list could not be read, nor kept as "
                                         "FtpSites.bak; it will be replaced when the list is next saved."};
inline constexpr SText SitesTooLargeToSave{"站台清單超過 %d 位元組的上限，未儲存。",
                                           "The site list would take more than %d bytes, the limit for "
                                           "stored sites; it was not saved."};
inline constexpr SText SitesSaveFailed{"無法寫入設定，站台清單未儲存。",
                                       "The settings could not be written; the site list was not saved."};
inline constexpr SText NameExists{"站台名稱重複", "A site with this name already exists"};

} // namespace SiteTexts
