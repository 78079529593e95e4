#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/StoreThread.h"

#include <memory>
#include <vector>

// Copies files and folder trees from one server to another, the bytes passing through this process.
// The source's selected entries (bare names in the record's source folder) go to its target folder.
// An entry may also be a path below the source folder (as a retry has them): it lands at the same
// path below the target folder, the folders on the way made; each part must be a safe name. With
// nParallel above 1 each lane has a login on either server. The target folder is made when it is
// missing; a file the target has already is a question and is replaced only by a complete, checked
// copy, as with uploads (see CStoreTargets).
class CDownloadUploadThread : public CStoreThread {
public:
    explicit CDownloadUploadThread(STransferJob record = STransferJob::Of(EJobKind::Relay));
    ~CDownloadUploadThread() override;

protected:
    bool LogIn() override;
    void EnterFolders() override;
    bool Collect(CFileStatusArray& items) override;
    // A folder is made on the target; a file is copied (see CStoreThread::StoreFile).
    bool CopyItem(int nLane, const CFileStatus& item, int nFilesLeft) override;
    void AddLane() override;
    bool LogInLane(int nLane) override;
    void LogOutLane(int nLane) override;
    bool RemoveMovedFolder(const CFileStatus& folder) override;
    const std::string& HostShown() const override { return m_record.source.login.strHost; }
    void DisconnectAll() override;

private:
    // One login on either server, the target's folders made and where the source is.
    struct SLane {
        std::unique_ptr<IRemoteSession> pSource;
        std::unique_ptr<IRemoteSession> pTarget;
        CRemoteFolderMaker targetFolders;
        std::string strSourceCurrent;
    };
    // A new lane, its sessions not logged in.
    std::unique_ptr<SLane> MakeLane() const;
    SRemoteLogin SourceLogin() const { return AsSent(m_record.source.login); }
    SRemoteLogin TargetLogin() const { return AsSent(m_record.target.login); }
    bool ConnectLane(int nLane);
    // strFailure: the reason of a Failed one.
    EStored RelayFile(int nLane, const CFileStatus& file, const std::string& strTarget, int nFilesLeft,
                      std::string& strFailure);
    void ReconnectIfLost(int nLane);

    std::vector<std::unique_ptr<SLane>> m_lanes; // the first made when the job starts
};
