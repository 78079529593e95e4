#pragma once

#include "frame/MountedVolumes.h"

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <QString>

class QWheelEvent;

// The address bar's combo: the mounted volumes with their icons and labels, the active pane's local
// location as a chain of indented folders under the volume that holds it, and an FTP location as one
// entry at the end. Inside the open list a folder shows only its last component; closed, and in the
// edit field, the full path.
//
// Picking an entry from the list (with the mouse, or with the keys in the list or in the closed combo)
// puts its path into the edit field and emits PathChosen; Enter in the edit field emits AddressEntered
// with the text as typed. Typed text never becomes an entry, and the wheel over the closed address
// bar does nothing, so that scrolling past it never opens a folder.
class CAddressComboBox : public QComboBox {
    Q_OBJECT
public:
    enum class EEntryKind { Volume, Folder, Ftp };

    // bEditable is chosen here, once: the address bar is editable, the select-drive dialog's list is not.
    explicit CAddressComboBox(QWidget* pParent = nullptr, bool bEditable = true);

    // Rebuilds the list from the machine's mounted volumes (ListMountedVolumes). No entry is selected
    // afterwards and the edit field is empty.
    void FillDrives();
    // The same from a list given by the caller, taken in SortVolumes' order.
    void FillDrives(const QList<SVolume>& volumes);

    // Shows a location: an empty one changes nothing. An "ftp://" address (in any case) replaces the
    // FTP entry and leaves the folder chain alone. A local path replaces the folder chain with the
    // folders from the volume that holds it down to the path itself, and drops the FTP entry. The
    // entry of the location is selected (none when no listed volume holds it) and the edit field
    // shows the location as given.
    void SetLocation(const QString& strLocation);

    // The selected entry's path: a volume's mount path, a folder's path as SetLocation got it, the FTP
    // address; empty with no selection.
    QString GetSelectedPath() const;

    EEntryKind GetEntryKind(int nIndex) const;
    QString GetEntryPath(int nIndex) const;
    // 0 for volumes and the FTP entry; 1 for a folder right under its volume, and so on.
    int GetEntryIndent(int nIndex) const;
    // The entry's text inside the open list: a folder's last component, any other entry's label.
    QString GetListText(int nIndex) const;

    // The volume entry whose mount path is the deepest one that holds strPath ("/home" holds
    // "/home/ann" but not "/homer"); -1 when none does.
    int FindVolume(const QString& strPath) const;

    // A volume's label: its kind's text for removable and optical media, else its name ("系統" for an
    // unnamed "/", "本機磁碟" for other unnamed ones), with the mount path in parentheses.
    static QString VolumeLabel(const SVolume& volume);
    // The FTP entry's icon: a globe, drawn here so that it looks the same in every icon theme.
    static QIcon FtpIcon();

signals:
    void PathChosen(const QString& strPath);
    void AddressEntered(const QString& strText);

protected:
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    void AddEntry(int nRow, EEntryKind eKind, const QString& strText, const QString& strPath, int nIndent,
                  const QIcon& icon);
    int InsertChain(const QString& strLocation);
    void RemoveFolderEntries();
    void RemoveFtpEntry();
    void OnActivated(int nIndex);

    QIcon m_iconFolder;
    QIcon m_iconFtp;
    // Set while the edit field reports that editing finished. QComboBox then selects an entry whose
    // text equals the typed one and reports it as activated; that is typing, not a pick from the list.
    bool m_bFinishingEdit = false;
};
