#pragma once

#include "model/FileStatus.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

// What the folder monitor tells its pane about one entry. The numbers are those the pane's handler
// switches on; codes 2 to 6 all mean "refresh this row".
enum EFolderChange : int {
    FCHG_ADDED = 0,      // an entry that is not in the snapshot exists now
    FCHG_REMOVED = 1,    // a snapshot entry can no longer be found
    FCHG_SIZE = 2,       // its size changed
    FCHG_ATTRIBUTES = 3, // its attribute byte changed
    FCHG_CREATED = 4,    // its creation time changed
    FCHG_MODIFIED = 5,   // its last-write time changed
    FCHG_ACCESSED = 6,   // its last-access time changed
};

// The status the snapshot keeps of one entry: what a change is detected by, nothing more, so that a
// folder of 100,000 entries stays small in memory. Times are whole seconds since 1970 UTC, 64-bit.
struct SFolderEntryStatus {
    // The attribute byte in the port's form: folder, hidden (the name begins with "."), read-only (not
    // writable by the user). System and archive do not exist on Linux and are never set.
    static constexpr std::uint8_t kReadOnly = 0x01;
    static constexpr std::uint8_t kHidden = 0x02;
    static constexpr std::uint8_t kFolder = FILE_ATTRIBUTE_FOLDER;

    std::int64_t m_ctime = 0; // the inode's status-change time: Linux keeps no creation time in stat
    std::int64_t m_mtime = 0;
    std::int64_t m_atime = 0;
    std::uint64_t m_size = 0;
    std::uint8_t m_attribute = 0;

    bool operator==(const SFolderEntryStatus&) const = default;
};

// The snapshot of one folder and its comparison with what is on disk now. Keys are full paths, as the
// folder enumeration builds them (the folder with one "/" and the name), compared byte for byte, so a
// change of letter case alone is a removal and an addition.
//
// Symbolic links are entries of their own: their status is the link's, never its target's, so a
// link to a large tree costs one status read and a change behind a link is not this folder's change.
class CFolderSnapshot {
public:
    using StopFn = std::function<bool()>;
    using ReportFn = std::function<void(EFolderChange eChange, const std::string& strPath)>;

    // Trailing "/" are removed from strFolder and one is appended ("/" stays "/").
    explicit CFolderSnapshot(std::string strFolder);

    const std::string& GetFolder() const { return m_strFolder; }
    std::size_t GetCount() const { return m_mapFiles.size(); }

    // Compares the folder with the snapshot and brings the snapshot up to date, in two passes:
    // first every snapshot entry (in the map's own order): gone → FCHG_REMOVED and the key is dropped;
    // else the first difference in the order size, attributes, creation, last-write, last-access is
    // reported (at most one code per entry) and the record replaced. Then every entry of the folder
    // ("." and ".." skipped) that is not a key yet: FCHG_ADDED and a new record. So removals and changes
    // always come before additions, and a rename inside the folder is the old path's removal followed by
    // the new one's addition.
    //
    // With bSnapshot nothing is reported (the first scan, which only fills the snapshot). An addition of
    // the drag placeholder "deleteme.!!!" (any letter case) is never reported; its removal is.
    // fnStop is asked before every entry of both passes; when it says true the scan returns false at
    // once, and the snapshot holds every change reported so far, so the next scan reports the rest.
    // A folder that cannot be read has nothing to add: when it was deleted, the scan reports the removal
    // of everything it held.
    bool Scan(bool bSnapshot, const StopFn& fnStop, const ReportFn& fnReport);

    // Reads the status of one entry without following a link. False when it cannot be read (gone).
    static bool ReadEntryStatus(const std::string& strPath, SFolderEntryStatus& status);
    // The code of the first difference from old to new, in the order of the comparison; none when the
    // two are alike.
    static std::optional<EFolderChange> FirstDifference(const SFolderEntryStatus& old,
                                                        const SFolderEntryStatus& now);

private:
    std::string m_strFolder;
    std::unordered_map<std::string, SFolderEntryStatus> m_mapFiles;
};
