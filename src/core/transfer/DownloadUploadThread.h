#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/TransferThread.h"

#include <memory>
#include <vector>

// Copies files and folder trees from one FTP server to another, the bytes passing through this
// process. The source's selected entries (bare names in m_strSourceFolder) go to m_strTargetFolder.
// An entry may also be a path below m_strSourceFolder (as a retry has them): it lands at the same
// path below the target folder, the folders on the way made; each part must be a safe name. With
// m_nParallel above 1 each lane has a login on either server.
class CDownloadUploadThread : public CTransferThread {
public:
    CDownloadUploadThread();
    ~CDownloadUploadThread() override;

    std::unique_ptr<CTransferThread> MakeRetry() const override;

    std::string m_strSourceHost;
    std::string m_strSourceUser;
    std::string m_strSourcePassword;
    int m_nSourcePort = 21;
    bool m_bSourcePassive = false;
    EFtpSecurity m_eSourceSecurity = EFtpSecurity::Plain;
    ECharset m_eSourceCharset = ECharset::Auto;
    std::string m_strSourceFolder;
    std::string m_strTargetHost;
    std::string m_strTargetUser;
    std::string m_strTargetPassword;
    int m_nTargetPort = 21;
    bool m_bTargetPassive = false;
    EFtpSecurity m_eTargetSecurity = EFtpSecurity::Plain;
    ECharset m_eTargetCharset = ECharset::Auto;
    std::string m_strTargetFolder;

protected:
    void DoTransfer() override;
    const SText& CompletionText() const override;
    const SText& CancelText() const override;
    const SText& FailedFilesText() const override;
    void DisconnectAll() override;

private:
    // One login on either server, the target's folders made and where the source is.
    struct SLane {
        CFtpConnectionEx source;
        CFtpConnectionEx target;
        CRemoteFolderMaker targetFolders;
        std::string strSourceCurrent;
    };
    bool ConnectLane(int nLane);
    void HandleItem(int nLane, CFileStatus file);
    void RunLane(int nLane, const CFileStatusArray& files);
    bool RelayFile(int nLane, const CFileStatus& file, const std::string& strTarget);
    void ReconnectIfLost(int nLane);

    std::vector<std::unique_ptr<SLane>> m_lanes; // the first made with the job
};
