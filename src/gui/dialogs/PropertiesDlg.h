#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <thread>

class QLineEdit;

// The properties of one local file, folder or link: name, type, place, size, time, permissions, laid
// out as the FTP pane's properties are (CPropertiesForm).
//
// A folder's size is the sum of the files below it. Counting a large tree takes long, so a worker
// thread walks it and posts its totals to the window thread as it goes; closing the dialog stops the
// walk. The walk never follows a symbolic link and visits each folder once, so it ends even when the
// tree holds links back up or a folder mounted inside itself.
//
// A link shows what it points to, as a pane does (a link to a file has the file's size, time and
// permissions), apart from its type and target rows; a folder behind a link is not counted, because
// the walk does not follow links.
class CPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    // What the walk of a folder has found so far.
    struct SFolderCount {
        std::uint64_t m_nBytes = 0;
        std::uint64_t m_nFiles = 0;
        std::uint64_t m_nFolders = 0;
        bool m_bUnreadable = false; // some folder below could not be listed
    };

    // Reads strPath at once; when it cannot be read, ErrorCode() is not 0 and the dialog is empty.
    explicit CPropertiesDlg(const QString& strPath, QWidget* pParent = nullptr);
    ~CPropertiesDlg() override;

    // The errno of the failed look-up of the path, 0 when it was read.
    int ErrorCode() const { return m_nError; }
    // True while a folder's walk goes on.
    bool IsCounting() const { return m_bCounting; }

    // Shows the properties of strPath in a window of its own (not modal, so that the user can go on
    // working while a large folder is counted) that is deleted when it is closed. When strPath
    // cannot be read, shows the system's error instead and returns false.
    static bool ShowProperties(QWidget* pOwner, const QString& strPath);

public slots:
    void done(int nResult) override;

private:
    void StartCount(const QString& strFolder);
    void OnCountProgress(const SFolderCount& count, bool bDone);

    int m_nError = 0;
    bool m_bCounting = false;
    QLineEdit* m_pSize = nullptr;
    QLineEdit* m_pContents = nullptr;
    // Last, so that it is stopped and joined before anything the worker's posts reach is destroyed.
    std::jthread m_thread;
};
