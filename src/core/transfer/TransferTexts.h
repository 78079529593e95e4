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
inline constexpr SText ResumePartialQuestion{
    "%s 的下載曾經中斷。您要從中斷處續傳嗎？\n\n\n若您選擇否，將從頭重新下載。",
    "The download of %s was interrupted. Do you want to resume it where it stopped?\n\n\nIf you choose "
    "No, it is downloaded again from the start."};
inline constexpr SText RestartRefused{"伺服器不接受續傳；整個檔案下載到暫存檔",
                                      "The server does not resume; the whole file goes to a temporary file"};
inline constexpr SText PartialNotRecorded{"無法寫入 %s：中斷後將無法續傳",
                                          "Cannot write %s: after an interruption no resume is possible"};
inline constexpr SText TryingFileAgain{"連線中斷，重新連線後再試一次 %s",
                                       "The connection was lost; %s is tried again after logging in again"};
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
// A job whose files were all copied, but some declined in a question, says how many.
inline constexpr SText DownloadSkippedFiles{"檔案下載完成，略過 %d 個檔案",
                                            "Download finished, %d files skipped"};
inline constexpr SText UploadSkippedFiles{"檔案上傳完成，略過 %d 個檔案",
                                          "Upload finished, %d files skipped"};
inline constexpr SText RelaySkippedFiles{"複製完成，略過 %d 個檔案", "Copy finished, %d files skipped"};
// A move: each source goes once its copy is in place and checked; what failed keeps its source.
inline constexpr SText Moving{"搬移...", "Moving..."};
inline constexpr SText MovingFile{"正在搬移 '%s'", "Moving '%s'"};
inline constexpr SText MoveComplete{"搬移完成", "Move complete"};
inline constexpr SText MoveCancelled{"取消搬移", "Move cancelled"};
inline constexpr SText MoveFailedFiles{"搬移完成，%d 個檔案失敗（保留其來源）",
                                       "Move finished, %d files failed (their sources are kept)"};
inline constexpr SText MoveSkippedFiles{"搬移完成，略過 %d 個檔案（保留其來源）",
                                        "Move finished, %d files skipped (their sources are kept)"};
inline constexpr SText SourceNotRemoved{"已複製，但無法刪除來源：%s",
                                        "copied, but the source could not be removed: %s"};
inline constexpr SText FolderKept{"資料夾未刪除：%s", "the folder stays: %s"};
inline constexpr SText SameSourceAndTarget{"來源與目的地是同一個檔案",
                                           "the source and the target are the same file"};
inline constexpr SText FileFailed{"失敗：%s (%s)", "Failed: %s (%s)"};
inline constexpr SText UnsafeName{"拒絕不安全的名稱：%s", "Refused an unsafe name: %s"};
inline constexpr SText FolderLoop{"略過重複列出的資料夾：%s", "Skipped a folder listed again: %s"};
inline constexpr SText LinkLoop{"未跟隨連結 %s：它指向上層的資料夾",
                                "Not followed: the link %s leads to a folder above it"};
inline constexpr SText Reconnecting{"連線中斷，重新連線到 %s",
                                    "The connection was lost; connecting to %s again"};
inline constexpr SText CannotCreateFolder{"無法建立資料夾 %s", "Cannot create the folder %s"};
// A trace line of a job of several logins, after the number of its login: "[lane 2] RETR a.txt".
inline constexpr SText LaneTrace{"[連線 %s] %s", "[lane %s] %s"};
inline constexpr SText LaneLoginFailed{"另一個連線無法登入 %s (%s)；其他連線繼續複製",
                                       "Another login to %s failed (%s); the others go on copying"};

// A file stored over one on the server goes under a hidden name first, and takes its place once it is
// complete and checked.
inline constexpr SText DeletedBeforeRename{"伺服器不能改名覆蓋現有檔案：改名之前先刪除 %s",
                                           "the server renames over no existing file: %s deleted just "
                                           "before the rename"};
inline constexpr SText NoRenameWritesInPlace{
    "伺服器不能改名：%s 直接寫入原檔名（傳輸失敗時檔案不完整）",
    "the server renames no file: %s is written under its own name (a failed transfer leaves it "
    "incomplete)"};
inline constexpr SText HiddenCopyLeftOnServer{"連線已中斷：隱藏的副本 %s 留在伺服器上，%s 保持原樣",
                                              "the login is gone: the hidden copy %s stays on the "
                                              "server, %s is as it was"};
inline constexpr SText PartialLeftOnServer{"連線已中斷：不完整的 %s 留在伺服器上，可以續傳",
                                           "the login is gone: the incomplete %s stays on the server, "
                                           "to be resumed"};
inline constexpr SText CannotPlaceCopy{"無法以新的副本取代 %s：%s（副本留作 %s）",
                                       "cannot put the new copy in the place of %s: %s (the copy is "
                                       "kept as %s)"};

// The check of a copy after its transfer, and its file time.
inline constexpr SText VerifiedChecksum{"驗證：%s 相符", "verified: %s matches"};
inline constexpr SText VerifiedSize{"驗證：大小 %s 相符", "verified: size %s matches"};
inline constexpr SText NotVerifiedNothingOffered{"未驗證：伺服器不提供檢查碼或大小",
                                                 "not verified: the server offers no checksum or size"};
inline constexpr SText NotVerifiedRelayNothingOffered{
    "未驗證：兩台伺服器沒有共同的檢查碼，也不都提供大小",
    "not verified: the servers offer no common checksum, nor both the size"};
inline constexpr SText NotVerifiedNoAnswer{"未驗證：伺服器未提供 %s（%s）",
                                           "not verified: the server gave no %s (%s)"};
inline constexpr SText NotVerifiedLocal{"未驗證：無法讀取 %s：%s", "not verified: cannot read %s: %s"};
inline constexpr SText SizeWord{"大小", "size"};
inline constexpr SText ChecksumDiffers{"伺服器上副本的 %s 與本機檔案不同",
                                       "%s of the server's copy differs from the local file"};
inline constexpr SText SizeDiffers{
    "伺服器上副本的大小（%s 位元組）與本機檔案（%s 位元組）不同",
    "The size of the server's copy (%s bytes) differs from the local file's (%s bytes)"};
inline constexpr SText StreamSizeDiffers{
    "伺服器上檔案的大小（%s 位元組）與傳輸的位元組數（%s）不同",
    "The size of the server's file (%s bytes) differs from the bytes that passed (%s)"};
inline constexpr SText RelayChecksumDiffers{"兩台伺服器上的 %s 不同", "%s differs between the two servers"};
inline constexpr SText RelaySizeDiffers{"兩台伺服器上的大小不同（%s 與 %s 位元組）",
                                        "The sizes on the two servers differ (%s and %s bytes)"};
inline constexpr SText TransferringAgain{"%s；重新傳輸此檔案", "%s; transferring the file again"};
inline constexpr SText TimeFromListing{"檔案時間設為 %s UTC（取自目錄列表）",
                                       "file time set to %s UTC (from the listing)"};
inline constexpr SText TimeFromMdtm{"檔案時間設為 %s UTC（取自 MDTM）",
                                    "file time set to %s UTC (from MDTM)"};
inline constexpr SText TimeSentWith{"伺服器上的檔案時間設為 %s UTC（%s）",
                                    "the server's file time set to %s UTC (%s)"};
inline constexpr SText TimeNotKnown{"未設定檔案時間：伺服器不提供確切時間",
                                    "file time not set: the server tells no exact time"};
inline constexpr SText TimeNoCommand{"未設定檔案時間：伺服器無法設定檔案時間",
                                     "file time not set: the server offers no command to set it"};
inline constexpr SText TimeNotSet{"未設定檔案時間：%s", "file time not set: %s"};

} // namespace TransferTexts
