#pragma once

#include "browse/BrowseSession.h"
#include "transfer/TransferJob.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QTimer;
class QWidget;

// A copy of a remote file made by open or edit: where it came from (with the login to put it back
// with, whatever the pane shows by then) and the state it was last seen or sent in.
struct SEditedCopy {
    QString strLocal;
    // The login and the folder of the remote file.
    SJobSide remote;
    QString strName;
    // The remote file's address as the question about the upload names it, without the password.
    QString strAddress;
    std::int64_t nSize = -1;
    std::int64_t nModifiedNs = -1;
    bool bAsking = false;
};

// The copies an FTP pane opened for viewing or editing, watched for changes. A copy that changes is
// offered for upload back to where it came from, one question at a time; a yes hands the copy to
// the upload function, which starts the job.
class CEditedCopies : public QObject {
public:
    using UploadFn = std::function<void(const SEditedCopy&)>;

    // pAsker owns this and is the parent of the questions.
    CEditedCopies(QWidget* pAsker, UploadFn upload);

    // Starts watching a copy that has just been downloaded; its present state counts as unchanged.
    void Watch(SEditedCopy copy);
    int Count() const { return static_cast<int>(m_arrCopies.size()); }

private:
    void CheckCopies();

    QWidget* m_pAsker;
    UploadFn m_upload;
    std::vector<SEditedCopy> m_arrCopies;
    QFileSystemWatcher* m_pCopyWatcher = nullptr;
    QTimer* m_pCopyCheck = nullptr;
};
