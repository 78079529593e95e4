#pragma once

#include "local/LocalOperationObserver.h"
#include "util/Texts.h"
#include "util/WorkerJob.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

enum class ELocalOperation { Copy, Move, Delete, Rename };

// Copy, move, delete or rename of a selection of local paths, on a worker thread of its own (the
// CWorkerJob shell). The owner fills the record, calls Start(), and learns the end through the
// observer's OnDone; Stop() cancels and waits. The record must not be touched while the operation runs.
//
// Copy and Move put each source into the folder m_strTarget (made when missing). Rename gives the
// single source the name m_strTarget in its own folder. Delete removes the sources for good: there
// is no recycle bin. Symbolic links are handled as links everywhere and never followed.
class CLocalFileOperation : public CWorkerJob {
public:
    CLocalFileOperation();
    ~CLocalFileOperation() override;
    CLocalFileOperation(const CLocalFileOperation&) = delete;
    CLocalFileOperation& operator=(const CLocalFileOperation&) = delete;

    // The record.
    ELocalOperation m_eOperation = ELocalOperation::Copy;
    std::vector<std::string> m_arrSources; // full paths
    std::string m_strTarget;               // a folder (Copy, Move) or the new name (Rename)
    // Off: an existing item is replaced without the question, as with the confirmation setting off.
    bool m_bConfirmReplace = true;
    ILocalOperationObserver* m_pObserver = nullptr;

    // Start(), Cancel(), IsCancelled(), Wait(), Stop(), GetResultText() and Succeeded() come from the
    // shell. A cancel abandons the file being copied, and removes it.

    // Valid once the operation has ended.
    int FailedCount() const { return m_nFailed; }
    int SkippedCount() const { return m_nSkipped; }

private:
    struct SEntry {
        std::string strName;
        struct stat st {};
    };

    SJobResult Work() override;
    void Finished() override;
    void DoCopyOrMove(bool bMove);
    void DoDelete();
    void DoRename();

    void CountTree(const std::string& strPath, const struct stat& st, int nDepth);
    void TransferNode(const std::string& strSource, const std::string& strTarget, const struct stat& stSource,
                      int nDepth, bool bMove);
    void MoveByRename(const std::string& strSource, const std::string& strTarget, const struct stat& stSource,
                      int nDepth);
    void CopyFolder(const std::string& strSource, const std::string& strTarget, const struct stat& stSource,
                    int nDepth, bool bMove);
    bool CopyFile(const std::string& strSource, const std::string& strTarget, const struct stat& stSource);
    bool CopyLink(const std::string& strSource, const std::string& strTarget, const struct stat& stSource);
    // -1: cancelled; otherwise 0 or the errno of the failed read or write.
    int CopyData(int fdIn, int fdOut, std::uint64_t& nCopied, bool& bWriteError);
    bool DeleteNode(int dfdParent, const std::string& strName, const std::string& strPath, bool bFolder,
                    int nDepth);

    // True when the item may be replaced; false when it is to be left (skipped or cancelled).
    bool ConfirmReplace(const std::string& strSource, const struct stat& stSource,
                        const std::string& strTarget, const struct stat& stTarget);
    // The entries of a folder without "." and "..", sorted by name; false with errno set when it
    // cannot be read.
    static bool ListFolder(const std::string& strPath, std::vector<SEntry>& arrEntries);

    void ShowItem(const SText& text, const std::string& strPath, const std::string& strTargetFolder);
    void ItemDone(std::uint64_t nBytes);
    void ShowProgress(std::uint64_t nCurrentBytes);
    void Fail(const std::string& strPath, const std::string& strReason);
    void FailErrno(const std::string& strPath, const SText& text, int nError);

    std::uint64_t m_nTotalBytes = 0;
    std::uint64_t m_nDoneBytes = 0;
    std::uint64_t m_nTotalItems = 0;
    std::uint64_t m_nDoneItems = 0;
    int m_nLastPercent = 0;
    bool m_bReplaceAll = false;
    dev_t m_targetDevice = 0;
    std::vector<char> m_arrBuffer; // for file systems copy_file_range does not serve
    bool m_bItemShown = false;
    std::chrono::steady_clock::time_point m_lastItemShown;
    bool m_bProgressShown = false;
    std::chrono::steady_clock::time_point m_lastProgressShown;
    std::string m_strLastReason;
    // What ended the operation before its items (an unusable target, not one item to rename): its
    // result.
    std::string m_strEnded;
    int m_nFailed = 0;
    int m_nSkipped = 0;
};

// Whether a name typed for a local item can be used in its folder: not empty, not "." or "..", and
// without "/" or NUL.
bool IsValidLocalName(const std::string& strName);
