#pragma once

#include "transfer/TransferThread.h"

// Copies files and folder trees from an FTP server to the local disk. m_strRemoteFolder holds the
// selected entries (bare names); m_strLocalFolder is the target: a folder, or a file name when one file
// is copied under another name.
class CDownloadThread : public CTransferThread {
public:
    ~CDownloadThread() override;

    // The path relative to m_strRemoteFolder: the leading characters both share (compared without
    // regard to case) are dropped.
    std::string StripBaseFolder(const std::string& strRemotePath) const;
    // The local path of one listed file.
    std::string LocalPathOf(const std::string& strRemotePath, bool bTargetIsFolder) const;

protected:
    void DoTransfer() override;
    const SText& CompletionText() const override;
    const SText& CancelText() const override;
    const SText& FailedFilesText() const override;
    void DisconnectAll() override;

private:
    enum class EDecision { Download, Resume, Skip, Stop };
    EDecision Decide(const CFileStatus& file, const std::string& strLocal, int nFilesLeft);
    // One file; failures are counted and the job goes on.
    void DownloadFile(const CFileStatus& file, const std::string& strLocal, bool bResume);
    void ReconnectIfLost();
    void EnterFolder(const std::string& strFolder);

    CFtpConnectionEx m_connection;
    bool m_bReplaceAll = false;
    std::string m_strCurrentFolder; // where m_connection is, to spare a CWD per file
};
