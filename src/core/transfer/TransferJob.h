#pragma once

#include "model/FileStatus.h"
#include "remote/RemoteSession.h"

#include <memory>
#include <string>

enum class EJobKind { Download, Upload, Relay };

// One end of a copy: a folder on a server with the login to it, or a local folder (the login is then
// not used).
struct SJobSide {
    SRemoteLogin login;
    std::string strFolder;
};

// What a transfer job is to do, as a value: the runner (CTransferThread) copies `entries` from the
// source to the target with the options below, and a retry is the same record with other entries.
//
// A download's target folder may be a file name, when one file is copied under another name. A
// download's or a relay's entries are bare names in the source folder, or paths below it (as a
// retry has them). An upload's entries are local items with their full paths; what lands below the
// target folder is each path below the source folder, or below the selected items' folder when that
// is empty.
struct STransferJob {
    EJobKind eKind = EJobKind::Download;
    SJobSide source;
    SJobSide target;
    CFileStatusArray entries;
    // With a single file among the entries of an upload or a relay: the name it gets at the target,
    // in place of its own.
    std::string strTargetName;
    // An upload: whether a shorter file on the server may be completed (the resume question). Not for
    // a file that is a changed copy of the server's own: its start need not be the same.
    bool bOfferResume = true;

    bool bConfirmReplace = true;
    // Attempts of each login, and the seconds between them.
    int nRetries = 1;
    int nRetryDelay = 10;
    SRemoteTimeouts timeouts;
    // Added to the worker thread's nice value (its own on Linux): a window's workers run below it.
    int nNice = 0;
    // After each file: its copy is compared with the source by what the server can tell (a checksum,
    // else the size); a copy that differs is transferred once more, and fails the second time.
    bool bVerify = true;
    // After each file: the copy gets the source's modification time where the servers tell and take
    // it.
    bool bKeepTimes = true;
    // Files copied at once, each over a login of its own (1 to CTransferThread::kMaxParallel; other
    // values are taken as the nearest of these). A login beyond the first that the server refuses
    // leaves the work to the others.
    int nParallel = 1;
    // A move: each file's source is removed once its copy is in place and checked (always checked,
    // whatever bVerify says), and each folder once all of it went, deepest first. A file that failed,
    // was skipped or cancelled keeps its source, and so do the folders above it. A local source goes
    // as a delete removes it (a link as the link); a remote one on the job's login to the source.
    bool bMove = false;

    // A record of the kind. What Auto finds out about the names of each server is shared by every
    // login to it; a window gives its jobs that of the pane's own login.
    static STransferJob Of(EJobKind eKind) {
        STransferJob job;
        job.eKind = eKind;
        job.source.login.pNameFinding = std::make_shared<CNameFinding>();
        job.target.login.pNameFinding = std::make_shared<CNameFinding>();
        return job;
    }

    // The server of a download or an upload (a relay's source), its folder, and the local folder.
    SJobSide& RemoteSide() { return eKind == EJobKind::Upload ? target : source; }
    const SJobSide& RemoteSide() const { return eKind == EJobKind::Upload ? target : source; }
    SRemoteLogin& Remote() { return RemoteSide().login; }
    const SRemoteLogin& Remote() const { return RemoteSide().login; }
    std::string& RemoteFolder() { return RemoteSide().strFolder; }
    const std::string& RemoteFolder() const { return RemoteSide().strFolder; }
    std::string& LocalFolder() { return eKind == EJobKind::Upload ? source.strFolder : target.strFolder; }
    const std::string& LocalFolder() const {
        return eKind == EJobKind::Upload ? source.strFolder : target.strFolder;
    }
    // What every TLS login of the job trusts: the CA file, the stored fingerprints, and the judge,
    // which is asked on the worker thread (and may block it until the user answers).
    void SetTls(const SFtpTlsOptions& tls) {
        source.login.tls = tls;
        target.login.tls = tls;
    }
};
