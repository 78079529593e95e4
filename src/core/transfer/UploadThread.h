#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/StoreThread.h"

#include <sys/types.h>

#include <memory>
#include <set>
#include <vector>

// Copies local files and folder trees into a folder on a server (the record's target folder, made
// level by level when it is missing). The entries hold one record per selected local item with its
// full local path. What lands below the target folder is each path below the selected items' folder,
// or below the record's source folder when that is set (a retry sets it: its entries may lie deeper
// down, and each must lie below it); the remote folders on the way are made. A file that is there already is
// a question, as with downloads (see CStoreTargets), and is replaced only once its copy is complete and
// checked.
class CUploadThread : public CStoreThread {
public:
    explicit CUploadThread(STransferJob record = STransferJob::Of(EJobKind::Upload));
    ~CUploadThread() override;

    // Adds every file and folder below a local folder to `files`, the folder itself first. Links to
    // files are followed; a folder reached twice (through a link) is not entered again.
    bool CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files);

protected:
    // A local folder that could not be read is a failed folder; the retry reads it again. (A remote
    // folder that cannot be made or entered ends the job.) The retry's entries are full local paths,
    // as selected items are; the folder they are taken below goes with them.
    void ShapeRetry(STransferJob& retry) const override;
    bool LogIn() override;
    void EnterFolders() override;
    bool Collect(CFileStatusArray& items) override;
    // A folder is made on the server; a file is stored (see CStoreThread::StoreFile).
    bool CopyItem(int nLane, const CFileStatus& item, int nFilesLeft) override;
    void AddLane() override;
    bool LogInLane(int nLane) override;
    void LogOutLane(int nLane) override;
    bool RemoveMovedFolder(const CFileStatus& folder) override { return RemoveLocalSource(folder); }
    const std::string& HostShown() const override { return m_record.Remote().strHost; }
    void DisconnectAll() override;

private:
    bool CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files,
                            std::set<std::pair<dev_t, ino_t>>& visited);
    // One login of the job, and the remote folders it made and is in.
    struct SLane {
        std::unique_ptr<IRemoteSession> pConnection;
        CRemoteFolderMaker folders;
    };
    // A new lane, its session not logged in.
    std::unique_ptr<SLane> MakeLane() const;
    // strFailure: the reason of a Failed one.
    EStored UploadFile(int nLane, const CFileStatus& file, const std::string& strRemote, int nFilesLeft,
                       std::string& strFailure);
    void ReconnectIfLost(int nLane);
    // A move: the local source of a file or folder that went, removed as a delete removes it; false
    // (reported as a failure) when it stays.
    bool RemoveLocalSource(const CFileStatus& item);

    std::vector<std::unique_ptr<SLane>> m_lanes; // the first made when the job starts
    std::string m_strBase;                       // the local folder the remote paths are taken below
};
