#pragma once

#include "remote/RemoteSession.h"
#include "transfer/TransferObserver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Where the files of an upload or a server-to-server copy land: what the target folders already hold
// (each listed once, a folder the job made not at all), and how a new file takes the place of one
// that is there. A file that replaces another is written under a hidden name beside it and renamed
// over it only when it is complete and checked, so that a transfer that fails, is cancelled or is
// found different leaves the old file whole. Shared by the lanes of one job.
// "size KB (bytes)\r\ndate" of a file, as the replace question shows it.
std::string DescribeForQuestion(std::uint64_t nSize, std::int64_t nTime);

// What to do with a file that is at the target (strPath, a local path or a server's): the questions
// every transfer asks. A shorter one may be resumed (where bCanResume), else it is to be replaced or
// left; "yes to all" sets bReplaceAll, which then answers every later file. The caller holds the
// job's lock: one question at a time. Without an observer nothing is replaced.
enum class EExistingWay { Replace, Resume, Skip, Stop };
EExistingWay DecideAboutExisting(ITransferObserver* pObserver, bool bConfirmReplace, bool bCanResume,
                                 const CFileStatus& existing, const CFileStatus& source,
                                 const std::string& strPath, int nFilesLeft, bool& bReplaceAll);

class CStoreTargets {
public:
    using TraceFn = std::function<void(ETraceKind eKind, const std::string& strText)>;
    explicit CStoreTargets(TraceFn fnTrace) : m_fnTrace(std::move(fnTrace)) {}

    // The hidden name a file that replaces strName is written under until it is in place.
    static std::string HiddenNameOf(const std::string& strName);

    // A folder the job made: nothing is in it, and it need not be listed.
    void MadeFolder(const std::string& strFolder);
    enum class EFound { Nothing, File, Folder, Unknown };
    // What strFolder (the session's current folder) holds under strName, with its record for a
    // file; Unknown when the server could not tell. The first look at a folder lists it; where the job
    // stores only a few files into it (bFew) and the server offers SIZE, each of them is asked about
    // instead (SIZE, and MDTM for the question when the file is there), which costs fewer commands
    // than a listing and reads no large folder whole.
    EFound Find(IRemoteSession& session, const std::string& strFolder, const std::string& strName,
                CFileStatus& existing, bool bFew);
    // At most this many files stored into a folder are asked about one by one (a listing takes TYPE,
    // PASV, LIST and its data connection).
    static constexpr std::size_t kAskAtMost = 4;

    // The name to write a file to: the hidden one when it replaces a file (or may: the folder could
    // not be listed) and the server renames, else its own.
    std::string NameToWrite(const std::string& strName, bool bReplacing) const;
    enum class EPlaced {
        Done,
        // The server renames nothing: the hidden copy is gone and the file is to be written again,
        // under its own name (NameToWrite gives that from now on).
        WriteAgain,
        Failed, // the rename's result says why
    };
    // Puts the file written as strWritten in strName's place (nothing when they are the same): a
    // rename onto it; a server that refuses to rename over an existing file has the old one deleted
    // just before the rename, and the trace says so.
    // `failure`: the result of the step that failed.
    EPlaced Place(IRemoteSession& session, const std::string& strWritten, const std::string& strName,
                  SRemoteResult& failure);
    // After a failed, cancelled or refused copy: what it wrote is removed while the login lasts (a
    // resumed file keeps its bytes, bKeep); a transfer the server refused outright (no bStoreBegan in its
    // result) wrote nothing. Without the
    // login it stays, and the trace says so: the old file is whole beside a hidden copy, or a new file is
    // there in part, to be resumed.
    void Discard(IRemoteSession& session, const SRemoteResult& stored, const std::string& strWritten,
                 const std::string& strName, bool bKeep);

    // DecideAboutExisting with the job's own "yes to all", which holds for every lane.
    using EWay = EExistingWay;
    EWay Decide(ITransferObserver* pObserver, bool bConfirmReplace, bool bCanResume,
                const CFileStatus& existing, const CFileStatus& source, const std::string& strPath,
                int nFilesLeft) {
        return DecideAboutExisting(pObserver, bConfirmReplace, bCanResume, existing, source, strPath,
                                   nFilesLeft, m_bReplaceAll);
    }

private:
    TraceFn m_fnTrace;
    bool m_bReplaceAll = false; // under the job's lock
    // Guards the listings: the lanes of a job look them up and fill them. A folder that could not be
    // listed maps to nothing.
    std::mutex m_mutex;
    std::map<std::string, std::optional<std::map<std::string, CFileStatus>>> m_listings;
    std::atomic<bool> m_bNoRename{false};    // no renames here: files go to their own names
    std::atomic<bool> m_bDeleteFirst{false}; // a rename over an existing file refused once
};
