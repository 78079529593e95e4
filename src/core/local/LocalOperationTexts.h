#pragma once

#include "util/Texts.h"

// Texts of the local file operations: progress lines, the replace question, the reasons an item
// failed, and the results. A "%s" reason slot takes the system's error text.
namespace LocalOperationTexts {

inline constexpr SText Copying{"複製...", "Copying..."};
inline constexpr SText Moving{"移動...", "Moving..."};
inline constexpr SText Deleting{"刪除...", "Deleting..."};
inline constexpr SText Renaming{"重新命名...", "Renaming..."};
inline constexpr SText CopyingItem{"正在複製 '%s'", "Copying '%s'"};
inline constexpr SText MovingItem{"正在移動 '%s'", "Moving '%s'"};
inline constexpr SText DeletingItem{"正在刪除 '%s'", "Deleting '%s'"};
inline constexpr SText RenamingItem{"正在重新命名 '%s'", "Renaming '%s'"};
inline constexpr SText ToFolder{"至 '%s'", "To '%s'"};
inline constexpr SText ItemDescription{"%s (%s 位元組)\r\n%s", "%s (%s bytes)\r\n%s"};

inline constexpr SText CopyComplete{"檔案複製完成", "Copy complete"};
inline constexpr SText MoveComplete{"檔案移動完成", "Move complete"};
inline constexpr SText DeleteComplete{"檔案刪除完成", "Delete complete"};
inline constexpr SText RenameComplete{"重新命名完成", "Rename complete"};
inline constexpr SText CopyCancelled{"取消複製", "Copy cancelled"};
inline constexpr SText MoveCancelled{"取消移動", "Move cancelled"};
inline constexpr SText DeleteCancelled{"取消刪除", "Delete cancelled"};
inline constexpr SText RenameCancelled{"取消重新命名", "Rename cancelled"};
inline constexpr SText CopyFailedItems{"檔案複製完成，%d 個項目失敗", "Copy finished, %d items failed"};
inline constexpr SText MoveFailedItems{"檔案移動完成，%d 個項目失敗", "Move finished, %d items failed"};
inline constexpr SText DeleteFailedItems{"檔案刪除完成，%d 個項目失敗", "Delete finished, %d items failed"};
inline constexpr SText RenameFailed{"無法重新命名", "The rename failed"};
inline constexpr SText CannotUseTarget{"無法使用目的資料夾 %s (%s)", "Cannot use the target folder %s (%s)"};

inline constexpr SText CannotRead{"無法讀取來源 (%s)", "Cannot read the source (%s)"};
inline constexpr SText CannotReadFolder{"無法讀取資料夾 (%s)", "Cannot read the folder (%s)"};
inline constexpr SText CannotWrite{"無法寫入目的地 (%s)", "Cannot write the target (%s)"};
inline constexpr SText CannotCreateFolder{"無法建立資料夾 (%s)", "Cannot create the folder (%s)"};
inline constexpr SText CannotReplace{"無法取代原有項目 (%s)", "Cannot replace the existing item (%s)"};
inline constexpr SText CannotMove{"無法移動 (%s)", "Cannot move (%s)"};
inline constexpr SText CannotDelete{"無法刪除 (%s)", "Cannot delete (%s)"};
inline constexpr SText CannotRename{"無法重新命名 (%s)", "Cannot rename (%s)"};
inline constexpr SText SourceKept{"已複製，但無法刪除來源，來源保留 (%s)",
                                  "Copied, but the source could not be removed and stays (%s)"};
inline constexpr SText SizeMismatch{"複製後大小不符 (%s / %s 位元組)，來源保留",
                                    "The copy's size does not match (%s of %s bytes); the source stays"};
inline constexpr SText IntoItself{"無法將資料夾複製到它自己裡面", "A folder cannot be copied into itself"};
inline constexpr SText MoveIntoItself{"無法將資料夾移動到它自己裡面", "A folder cannot be moved into itself"};
inline constexpr SText SameItem{"來源與目的地相同", "The source and the target are the same"};
inline constexpr SText FolderInTheWay{"目的地已有同名資料夾", "A folder of that name is in the way"};
inline constexpr SText FileInTheWay{"目的地已有同名檔案", "A file of that name is in the way"};
inline constexpr SText NotCopyable{"不是檔案、資料夾或連結，未複製",
                                   "Not a file, folder or link; not copied"};
inline constexpr SText TooDeep{"資料夾層數過多，未處理", "Folders nested too deep; not handled"};
inline constexpr SText BadName{"不合法的名稱：%s", "Not a valid name: %s"};
inline constexpr SText OneItemOnly{"一次只能重新命名一個項目", "Only one item can be renamed at a time"};

} // namespace LocalOperationTexts
