#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/TransferThread.h"

#include <sys/types.h>

#include <set>

// Copies local files and folder trees into a folder on an FTP server (m_strRemoteFolder). m_entries
// holds one record per selected local item with its full local path. Existing remote files are
// replaced without a question.
class CUploadThread : public CTransferThread {
public:
    ~CUploadThread() override;

    // Adds every file and folder below a local folder to `files`, the folder itself first. Links to
    // files are followed; a folder reached twice (through a link) is not entered again.
    bool CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files);

protected:
    void DoTransfer() override;
    const SText& CompletionText() const override;
    const SText& CancelText() const override;
    const SText& FailedFilesText() const override;
    void DisconnectAll() override;

private:
    bool CollectLocalFolder(const std::string& strFolder, CFileStatusArray& files,
                            std::set<std::pair<dev_t, ino_t>>& visited);
    bool UploadFile(const std::string& strLocal, const std::string& strRemote);
    void ReconnectIfLost();

    CFtpConnectionEx m_connection;
    CRemoteFolderMaker m_folders;
};
