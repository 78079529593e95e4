#pragma once

#include "transfer/RemoteFolderMaker.h"
#include "transfer/TransferThread.h"

#include <sys/types.h>

#include <memory>
#include <set>
#include <vector>

// Copies local files and folder trees into a folder on an FTP server (m_strRemoteFolder). m_entries
// holds one record per selected local item with its full local path. Existing remote files are
// replaced without a question. What lands below m_strRemoteFolder is each path below the selected
// items' folder, or below m_strLocalFolder when that is set (a retry sets it: its entries may lie
// deeper down, and each must lie below it); the remote folders on the way are made.
class CUploadThread : public CTransferThread {
public:
    CUploadThread();
    ~CUploadThread() override;

    // A local folder that could not be read is a failed folder; the retry reads it again. (A remote
    // folder that cannot be made or entered ends the job.)
    std::unique_ptr<CTransferThread> MakeRetry() const override;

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
    // One login of the job, and the remote folders it made and is in.
    struct SLane {
        CFtpConnectionEx connection;
        CRemoteFolderMaker folders;
    };
    // One listed file or folder on a lane.
    void HandleItem(int nLane, CFileStatus file);
    void RunLane(int nLane, const CFileStatusArray& files);
    bool UploadFile(int nLane, const std::string& strLocal, const std::string& strRemote);
    void ReconnectIfLost(int nLane);

    std::vector<std::unique_ptr<SLane>> m_lanes; // the first made with the job
    std::string m_strBase;                       // the local folder the remote paths are taken below
};
