#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/StoreThread.h"

#include <memory>
#include <vector>

// Copies files and folder trees from one FTP server to another, the bytes passing through this
// process. The source's selected entries (bare names in m_strSourceFolder) go to m_strTargetFolder.
// An entry may also be a path below m_strSourceFolder (as a retry has them): it lands at the same
// path below the target folder, the folders on the way made; each part must be a safe name. With
// m_nParallel above 1 each lane has a login on either server. The target folder is made when it is
// missing; a file the target has already is a question and is replaced only by a complete, checked
// copy, as with uploads (see CStoreTargets).
class CDownloadUploadThread : public CStoreThread {
public:
    CDownloadUploadThread();
    ~CDownloadUploadThread() override;

    std::unique_ptr<CTransferThread> MakeRetry() const override;

    ERemoteProtocol m_eSourceProtocol = ERemoteProtocol::Ftp;
    std::string m_strSourceHost;
    std::string m_strSourceUser;
    std::string m_strSourcePassword;
    int m_nSourcePort = 21;
    bool m_bSourcePassive = false;
    EFtpSecurity m_eSourceSecurity = EFtpSecurity::Plain;
    ECharset m_eSourceCharset = ECharset::Auto;
    std::shared_ptr<CNameFinding> m_pSourceNameFinding = std::make_shared<CNameFinding>();
    std::string m_strSourceFolder;
    ERemoteProtocol m_eTargetProtocol = ERemoteProtocol::Ftp;
    std::string m_strTargetHost;
    std::string m_strTargetUser;
    std::string m_strTargetPassword;
    int m_nTargetPort = 21;
    bool m_bTargetPassive = false;
    EFtpSecurity m_eTargetSecurity = EFtpSecurity::Plain;
    ECharset m_eTargetCharset = ECharset::Auto;
    std::shared_ptr<CNameFinding> m_pTargetNameFinding = std::make_shared<CNameFinding>();
    std::string m_strTargetFolder;
    // With a single file among the entries: the name it gets on the target, in place of its own.
    std::string m_strTargetName;

protected:
    void DoTransfer() override;
    const SText& CompletionText() const override;
    const SText& CancelText() const override;
    const SText& FailedFilesText() const override;
    const SText& SkippedFilesText() const override;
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
    SRemoteLogin SourceLogin() const;
    SRemoteLogin TargetLogin() const;
    bool ConnectLane(int nLane);
    // One listed file or folder on a lane; false when the job is to stop (a question was answered so).
    bool HandleItem(int nLane, CFileStatus file, int nFilesLeft);
    void RunLane(int nLane, const CFileStatusArray& files);
    // strFailure: the reason of a Failed one.
    EStored RelayFile(int nLane, const CFileStatus& file, const std::string& strTarget, int nFilesLeft,
                      std::string& strFailure);
    void ReconnectIfLost(int nLane);

    std::vector<std::unique_ptr<SLane>> m_lanes; // the first made when the job starts
};
