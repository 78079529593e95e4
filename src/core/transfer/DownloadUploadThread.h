#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/TransferThread.h"

// Copies files and folder trees from one FTP server to another, the bytes passing through this
// process. The source's selected entries (bare names in m_strSourceFolder) go to m_strTargetFolder.
class CDownloadUploadThread : public CTransferThread {
public:
    CDownloadUploadThread();
    ~CDownloadUploadThread() override;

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
    bool RelayFile(const CFileStatus& file, const std::string& strTarget);
    void ReconnectIfLost();

    CFtpConnectionEx m_source;
    CFtpConnectionEx m_target;
    CRemoteFolderMaker m_targetFolders;
    std::string m_strSourceCurrent;
};
