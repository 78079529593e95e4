#pragma once

#include "model/FileStatus.h"

#include <cstdint>
#include <string>

// The answers to "replace the existing file?".
enum class EReplaceAnswer { Yes, YesToAll, No, Cancel };
// The answers to "resume the existing, shorter file?": No overwrites it, Skip leaves it as it is.
enum class EResumeAnswer { Yes, No, Skip, Cancel };

// What the replace question shows: the existing file and the one that would replace it.
struct SReplaceQuestion {
    std::string strFileName; // the existing file's name
    int nFilesLeft = 0;      // files the job still has, this one included
    std::string strExisting; // "size KB (bytes)\r\ndate" of the existing file
    std::string strNew;      // the same of the incoming file
    std::string strLocalPath;
};

struct SResumeQuestion {
    std::string strFileName;
    std::string strText; // the whole question
    std::uint64_t nLocalSize = 0;
    std::uint64_t nRemoteSize = 0;
    std::string strLocalPath;
    // What would be resumed is not the file at strLocalPath but an earlier download of the same server
    // file that was interrupted (nLocalSize bytes of it came); No downloads it again from the start.
    bool bPartial = false;
};

struct SProgress {
    int nPercent = 0; // of the whole job; never above 100 and never backwards
    std::uint64_t nDoneBytes = 0;
    std::uint64_t nTotalBytes = 0;
    // Files only, folders not counted. The total is known once the job has collected what it copies
    // (0 before); a file counts as done once it was dealt with: copied, skipped or failed.
    std::uint64_t nDoneFiles = 0;
    std::uint64_t nTotalFiles = 0;
};

enum class ETraceKind { Info, Command, Reply, Error };

// How a job reports to whoever started it, in place of a dialog and posted messages. Every call comes
// on one of the job's threads (its worker, or one of the workers of a job with several connections),
// never two at once; a window-side observer hands them to its own thread. A question blocks the job
// until it returns.
class ITransferObserver {
public:
    virtual ~ITransferObserver() = default;

    virtual void OnCaption(const std::string& strText) { (void)strText; }
    // Once, when the job's first login succeeded (a copy between servers: when both are logged in):
    // the job went from connecting to running.
    virtual void OnLoggedIn() {}
    virtual void OnFirstLine(const std::string& strText) { (void)strText; }
    virtual void OnSecondLine(const std::string& strText) { (void)strText; }
    virtual void OnProgress(const SProgress& progress) { (void)progress; }
    virtual EReplaceAnswer AskReplace(const SReplaceQuestion& question) {
        (void)question;
        return EReplaceAnswer::Cancel;
    }
    virtual EResumeAnswer AskResume(const SResumeQuestion& question) {
        (void)question;
        return EResumeAnswer::Cancel;
    }
    // A file or folder stored on the server (uploads, server-to-server copies); its name is the full
    // remote path, the rest is the source's.
    virtual void OnNewEntry(const CFileStatus& entry) { (void)entry; }
    // A move removed the source of a file or folder once its copy was in place (a folder: once all of it
    // went); its name is the full path on the source server. Not for local sources.
    virtual void OnSourceRemoved(const CFileStatus& entry) { (void)entry; }
    // A file or folder the job could not copy, and why; it goes on with the others.
    virtual void OnFileFailed(const std::string& strName, const std::string& strReason) {
        (void)strName;
        (void)strReason;
    }
    // The job's connections' commands, replies and errors, and the job's own notes.
    virtual void OnTrace(ETraceKind eKind, const std::string& strText) {
        (void)eKind;
        (void)strText;
    }
    // Once, when the job has ended: its result text, and whether it did everything it was asked.
    virtual void OnDone(const std::string& strResult, bool bSuccess) {
        (void)strResult;
        (void)bSuccess;
    }
};
