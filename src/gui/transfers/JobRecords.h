#pragma once

#include "transfer/TransferJob.h"

#include <string>

class CTrustedCertificates;

// What the jobs of a pane take from it besides a login: the certificates the user trusts, the waits
// of its logins, and whether copies and moves ask before they replace a file.
struct SJobSettings {
    CTrustedCertificates* pTrusted = nullptr;
    SRemoteTimeouts timeouts;
    bool bConfirmCopy = true;
    bool bConfirmMove = true;
};

// The records of the jobs the window starts, each from the server side of a pane (its login and a
// folder) and the settings; the job list makes and runs the job of one. With bMove each source goes
// once its copy is in place and checked, and the replace question follows the confirmation of moves.

// The entries of remote.strFolder into the local folder.
STransferJob DownloadRecord(const SJobSide& remote, const CFileStatusArray& entries,
                            const std::string& strLocalFolder, bool bMove, const SJobSettings& settings);
// A download into a folder just made for it: nothing there to ask about.
STransferJob FetchRecord(const SJobSide& remote, const CFileStatusArray& entries,
                         const std::string& strLocalFolder, const SJobSettings& settings);
// Local items (full paths) into remote.strFolder.
STransferJob UploadRecord(const SJobSide& remote, const CFileStatusArray& entries, bool bMove,
                          const SJobSettings& settings);
// An opened copy that changed, back over the server's file it was made of: the user just said to put
// it there, and its start need not be the server's, so it neither asks nor resumes.
STransferJob EditedCopyRecord(const SJobSide& remote, const CFileStatus& copy, const SJobSettings& settings);
// From one server's folder into another's, each side on its own login; the settings are those of the
// target's pane.
STransferJob RelayRecord(const SJobSide& source, const SJobSide& target, const CFileStatusArray& entries,
                         bool bMove, const SJobSettings& settings);
