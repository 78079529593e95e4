#pragma once

#include "util/Texts.h"

// Texts of the transfer jobs: their progress lines, questions and results.
namespace TransferTexts {

inline constexpr SText Copying{"複製...", "Copying..."};
inline constexpr SText ConnectingTo{"連線到 %s (第 %d / %d 次)", "Connecting to %s (attempt %d of %d)"};
inline constexpr SText CannotConnectTo{"無法連線至 %s (第  %d / %d 次)",
                                       "Cannot connect to %s (attempt %d of %d)"};
inline constexpr SText RetryingIn{" %d 秒之後重試...", " Retrying in %d seconds..."};
inline constexpr SText SearchingSubfolders{"正在子資料夾中搜尋檔案...", "Searching subfolders for files..."};
inline constexpr SText ResumeQuestion{
    "您要續傳 %s 這個檔案嗎？\n\n\n若您選擇否，原有檔案將被覆蓋！\"",
    "Do you want to resume the file %s?\n\n\nIf you choose No, the existing file "
    "will be overwritten!\""};
inline constexpr SText CopyingFile{"正在複製 '%s'", "Copying '%s'"};
inline constexpr SText FromTo{"自 '%s' 至 '%s'", "From '%s' to '%s'"};
inline constexpr SText Disconnecting{"中斷與 %s 之連線", "Disconnecting from %s"};
inline constexpr SText FileDescription{"%s (%s 位元組)\r\n%s", "%s (%s bytes)\r\n%s"};
inline constexpr SText FileError{"檔案錯誤 %d %s", "File error %d %s"};

inline constexpr SText DownloadComplete{"檔案下載完成", "File download complete"};
inline constexpr SText DownloadCancelled{"取消下載", "Download cancelled"};
inline constexpr SText UploadComplete{"檔上傳完成", "File upload complete"};
inline constexpr SText UploadCancelled{"取消上傳", "Upload cancelled"};
inline constexpr SText RelayComplete{"上傳完成", "Upload complete"};

// A job that lost files says how many; the trace names each one.
inline constexpr SText DownloadFailedFiles{"檔案下載完成，%d 個檔案失敗",
                                           "Download finished, %d files failed"};
inline constexpr SText UploadFailedFiles{"檔案上傳完成，%d 個檔案失敗", "Upload finished, %d files failed"};
inline constexpr SText RelayFailedFiles{"複製完成，%d 個檔案失敗", "Copy finished, %d files failed"};
inline constexpr SText FileFailed{"失敗：%s (%s)", "Failed: %s (%s)"};
inline constexpr SText UnsafeName{"拒絕不安全的名稱：%s", "Refused an unsafe name: %s"};
inline constexpr SText FolderLoop{"略過重複列出的資料夾：%s", "Skipped a folder listed again: %s"};
inline constexpr SText Reconnecting{"連線中斷，重新連線到 %s",
                                    "The connection was lost; connecting to %s again"};
inline constexpr SText CannotCreateFolder{"無法建立資料夾 %s", "Cannot create the folder %s"};

} // namespace TransferTexts
