#pragma once

#include "transfer/PartialDownload.h"
#include "transfer/TransferThread.h"

#include <memory>
#include <vector>

// Copies files and folder trees from a server to the local disk. The record's source folder holds the
// selected entries (bare names); its target folder is a local folder, or a file name when one file is
// copied under another name. An entry may also be a path below the source folder ("sub/x.bin", as
// a retry has them): it lands at the same path below the target, the folders on the way made; each
// part of it must be a safe name. A remote folder the server refuses to enter and a local folder that
// could not be made are failed folders; for the second, the files that failed in it are the retry's,
// and the folder itself only when none did (it was empty).
class CDownloadThread : public CTransferThread {
public:
    explicit CDownloadThread(STransferJob record = STransferJob::Of(EJobKind::Download));
    ~CDownloadThread() override;

    // The path relative to the source folder: the leading characters both share (compared without
    // regard to case) are dropped.
    std::string StripBaseFolder(const std::string& strRemotePath) const;
    // The local path of one listed file.
    std::string LocalPathOf(const std::string& strRemotePath, bool bTargetIsFolder) const;

protected:
    bool LogIn() override;
    void EnterFolders() override;
    bool Collect(CFileStatusArray& items) override;
    // A folder is made (an empty one too); a file is asked about when it is there, and fetched.
    bool CopyItem(int nLane, const CFileStatus& file, int nFilesLeft) override;
    void AddLane() override;
    bool LogInLane(int nLane) override;
    void LogOutLane(int nLane) override;
    bool RemoveMovedFolder(const CFileStatus& folder) override;
    const std::string& HostShown() const override { return m_record.Remote().strHost; }
    void DisconnectAll() override;

private:
    // One login of the job and where it is.
    struct SLane {
        std::unique_ptr<IRemoteSession> pConnection;
        std::string strCurrentFolder; // to spare a CWD per file
    };
    // A new lane, its session not logged in.
    std::unique_ptr<SLane> MakeLane() const;
    // Resume appends to the shorter local file; ResumePartial continues an interrupted download's
    // partial copy.
    enum class EDecision { Download, Resume, ResumePartial, Skip, Stop };
    EDecision Decide(const CFileStatus& file, const std::string& strLocal, int nFilesLeft);
    // How the copy of one file ended: in its place (and checked), failed (the failure is reported), or
    // unfinished (a cancel ended it).
    enum class EFetched { Placed, Failed, Unfinished };
    // One file; a failure is reported (its reason also in strFailure) and the job goes on.
    EFetched DownloadFile(int nLane, const CFileStatus& file, const std::string& strLocal,
                          EDecision eDecision, std::string& strFailure);
    // The server file a listed file is, for the record of its partial copy.
    SPartialSource SourceOf(const CFileStatus& file) const;
    void ReconnectIfLost(int nLane);

    std::vector<std::unique_ptr<SLane>> m_lanes; // the first made when the job starts
    bool m_bReplaceAll = false;
    bool m_bTargetIsFolder = false;
    bool m_bMakeParents = false; // an entry was a path: its folders are made before its file
};
