#include "transfers/JobRecords.h"

namespace {

// A record of the kind with the remote side and the settings every job of a pane shares. The
// certificate judge is the job list's, one for each job.
STransferJob RecordOf(EJobKind eKind, const SJobSide& remote, bool bMove, const SJobSettings& settings) {
    STransferJob job = STransferJob::Of(eKind);
    job.RemoteSide() = remote;
    job.SetTls(SFtpTlsOptions{{}, settings.pTrusted, nullptr});
    job.timeouts = settings.timeouts;
    job.bMove = bMove;
    job.bConfirmReplace = bMove ? settings.bConfirmMove : settings.bConfirmCopy;
    return job;
}

} // namespace

STransferJob DownloadRecord(const SJobSide& remote, const CFileStatusArray& entries,
                            const std::string& strLocalFolder, bool bMove, const SJobSettings& settings) {
    STransferJob job = RecordOf(EJobKind::Download, remote, bMove, settings);
    job.entries = entries;
    job.LocalFolder() = strLocalFolder;
    return job;
}

STransferJob FetchRecord(const SJobSide& remote, const CFileStatusArray& entries,
                         const std::string& strLocalFolder, const SJobSettings& settings) {
    STransferJob job = DownloadRecord(remote, entries, strLocalFolder, false, settings);
    job.bConfirmReplace = false;
    return job;
}

STransferJob UploadRecord(const SJobSide& remote, const CFileStatusArray& entries, bool bMove,
                          const SJobSettings& settings) {
    STransferJob job = RecordOf(EJobKind::Upload, remote, bMove, settings);
    job.entries = entries;
    return job;
}

STransferJob EditedCopyRecord(const SJobSide& remote, const CFileStatus& copy, const SJobSettings& settings) {
    STransferJob job = UploadRecord(remote, {copy}, false, settings);
    job.bConfirmReplace = false;
    job.bOfferResume = false;
    return job;
}

STransferJob RelayRecord(const SJobSide& source, const SJobSide& target, const CFileStatusArray& entries,
                         bool bMove, const SJobSettings& settings) {
    STransferJob job = RecordOf(EJobKind::Relay, source, bMove, settings);
    job.target = target;
    // The target's login checks its certificates against what the user trusts too.
    job.SetTls(SFtpTlsOptions{{}, settings.pTrusted, nullptr});
    job.entries = entries;
    return job;
}
