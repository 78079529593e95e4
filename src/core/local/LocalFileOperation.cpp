#include "local/LocalFileOperation.h"

#include "local/LocalOperationTexts.h"
#include "model/FolderReader.h"
#include "model/SystemError.h"
#include "util/Format.h"
#include "util/LocalPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace T = LocalOperationTexts;

namespace {

// A tree nested deeper than this is not followed: only a bind mount of a folder inside itself gets
// there, and the walk would go on for ever.
constexpr int kMaxDepth = 256;
// Bytes per copy_file_range call and per read: a cancel request is seen between two of them.
constexpr std::size_t kKernelChunk = 8u << 20;
constexpr std::size_t kBufferSize = 1u << 20;
// Progress and item lines are shown at most this often, so that a folder of many small files does
// not flood the window thread.
constexpr auto kShowInterval = std::chrono::milliseconds(50);

std::string StripTrailingSlashes(std::string strPath) {
    while (strPath.size() > 1 && strPath.back() == '/')
        strPath.pop_back();
    return strPath;
}

// The folder part of a path with its "/", "./" for a bare name.
std::string FolderOf(const std::string& strPath) {
    const std::size_t iSlash = strPath.rfind('/');
    return iSlash == std::string::npos ? std::string("./") : strPath.substr(0, iSlash + 1);
}

std::string Join(const std::string& strFolder, const std::string& strName) {
    return !strFolder.empty() && strFolder.back() == '/' ? strFolder + strName : strFolder + "/" + strName;
}

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FormatLongTime(std::int64_t nTime) {
    const std::time_t t = static_cast<std::time_t>(nTime);
    std::tm local{};
    char szText[128] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(szText, sizeof szText, "%c", &local);
    return szText;
}

std::string Describe(const struct stat& st) {
    const auto nSize = static_cast<std::uint64_t>(st.st_size);
    return FormatTextArgs(T::ItemDescription,
                          {FormatSizeKB(nSize), FormatNumber(nSize), FormatLongTime(st.st_mtim.tv_sec)});
}

// The real path of strPath when it exists; otherwise that of its longest existing prefix followed by
// the rest, so that a target folder still to be made can be compared with a source.
std::string ResolvePath(const std::string& strPath) {
    std::string strHead = strPath;
    std::string strTail;
    for (int i = 0; i < 4096; ++i) {
        if (char* pszReal = realpath(strHead.c_str(), nullptr)) {
            std::string strReal(pszReal);
            std::free(pszReal);
            return strTail.empty() ? strReal : Join(strReal, strTail);
        }
        const std::size_t iSlash = strHead.rfind('/');
        if (iSlash == std::string::npos || strHead == "/")
            break;
        const std::string strPart = strHead.substr(iSlash + 1);
        if (!strPart.empty())
            strTail = strTail.empty() ? strPart : strPart + "/" + strTail;
        strHead = iSlash == 0 ? std::string("/") : strHead.substr(0, iSlash);
    }
    return strPath;
}

bool IsSameOrInside(const std::string& strPath, const std::string& strFolder) {
    if (strFolder == "/")
        return true;
    return strPath == strFolder ||
           (strPath.size() > strFolder.size() && strPath.compare(0, strFolder.size(), strFolder) == 0 &&
            strPath[strFolder.size()] == '/');
}

// rename(2) that never replaces: EEXIST when the target is there. A file system without
// RENAME_NOREPLACE gets the check and the rename as two steps.
int RenameNoReplace(const std::string& strFrom, const std::string& strTo) {
    if (renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int nError = errno;
    if (nError != EINVAL && nError != ENOSYS)
        return nError;
    struct stat st {};
    if (lstat(strTo.c_str(), &st) == 0)
        return EEXIST;
    return rename(strFrom.c_str(), strTo.c_str()) == 0 ? 0 : errno;
}

// A hidden name beside strTarget for the copy that is written until it is complete. The name is cut
// so that the suffix still fits within NAME_MAX.
std::string PartialStem(const std::string& strTarget) {
    const std::string strName = GetFileNamePart(strTarget);
    return FolderOf(strTarget) + "." + strName.substr(0, 200) + ".";
}

} // namespace

bool IsValidLocalName(const std::string& strName) {
    return !strName.empty() && strName != "." && strName != ".." && strName.find('/') == std::string::npos &&
           strName.find('\0') == std::string::npos;
}

CLocalFileOperation::CLocalFileOperation() = default;

CLocalFileOperation::~CLocalFileOperation() {
    Stop();
}

SJobResult CLocalFileOperation::Work() {
    static constexpr const SText* kCaption[] = {&T::Copying, &T::Moving, &T::Deleting, &T::Renaming};
    static constexpr const SText* kComplete[] = {&T::CopyComplete, &T::MoveComplete, &T::DeleteComplete,
                                                 &T::RenameComplete};
    static constexpr const SText* kCancelled[] = {&T::CopyCancelled, &T::MoveCancelled, &T::DeleteCancelled,
                                                  &T::RenameCancelled};
    static constexpr const SText* kFailed[] = {&T::CopyFailedItems, &T::MoveFailedItems,
                                               &T::DeleteFailedItems, &T::RenameFailed};
    const auto iOp = static_cast<std::size_t>(m_eOperation);
    if (m_pObserver)
        m_pObserver->OnCaption(Tx(*kCaption[iOp]));
    try {
        if (!IsCancelled()) {
            switch (m_eOperation) {
            case ELocalOperation::Copy:
                DoCopyOrMove(false);
                break;
            case ELocalOperation::Move:
                DoCopyOrMove(true);
                break;
            case ELocalOperation::Delete:
                DoDelete();
                break;
            case ELocalOperation::Rename:
                DoRename();
                break;
            }
        }
    } catch (const std::exception& e) {
        // Only running out of memory gets here; the items not reached are untouched.
        m_strEnded = e.what();
    }
    if (!m_strEnded.empty())
        return {m_strEnded, false};
    if (IsCancelled())
        return {Tx(*kCancelled[iOp]), false};
    if (m_nFailed > 0)
        return {m_eOperation == ELocalOperation::Rename
                    ? m_strLastReason
                    : FormatTextArgs(*kFailed[iOp], {std::to_string(m_nFailed)}),
                false};
    return {Tx(*kComplete[iOp]), true};
}

void CLocalFileOperation::Finished() {
    if (m_pObserver)
        m_pObserver->OnDone(GetResultText(), Succeeded());
}

void CLocalFileOperation::DoCopyOrMove(bool bMove) {
    std::string strTarget = StripTrailingSlashes(m_strTarget);
    if (strTarget.empty()) {
        m_strEnded = FormatTextArgs(T::CannotUseTarget, {m_strTarget, ErrorText(ENOENT)});
        return;
    }
    // Every source is looked at before anything is written, so that a refused one leaves no trace.
    struct STop {
        std::string strPath;
        struct stat st {};
    };
    std::vector<STop> arrTops;
    const std::string strResolvedTarget = ResolvePath(strTarget);
    for (const std::string& strSourceIn : m_arrSources) {
        STop top{StripTrailingSlashes(strSourceIn), {}};
        const std::string strName = GetFileNamePart(top.strPath);
        if (!IsValidLocalName(strName)) {
            Fail(top.strPath, FormatText(T::BadName, strName));
            continue;
        }
        if (lstat(top.strPath.c_str(), &top.st) != 0) {
            FailErrno(top.strPath, T::CannotRead, errno);
            continue;
        }
        if (S_ISDIR(top.st.st_mode) && IsSameOrInside(strResolvedTarget, ResolvePath(top.strPath))) {
            Fail(top.strPath, Tx(bMove ? T::MoveIntoItself : T::IntoItself));
            continue;
        }
        arrTops.push_back(std::move(top));
    }
    if (arrTops.empty())
        return;

    struct stat stTarget {};
    int nMakeError = 0;
    // The target is made without asking, as the desktop's copy did.
    if (stat(strTarget.c_str(), &stTarget) != 0 && !CreateDirectoryPath(strTarget))
        nMakeError = errno;
    int nTargetError = 0;
    if (stat(strTarget.c_str(), &stTarget) != 0)
        nTargetError = nMakeError != 0 ? nMakeError : errno;
    else if (!S_ISDIR(stTarget.st_mode))
        nTargetError = ENOTDIR;
    if (nTargetError != 0) {
        m_strEnded = FormatTextArgs(T::CannotUseTarget, {strTarget, ErrorText(nTargetError)});
        return;
    }
    m_targetDevice = stTarget.st_dev;

    for (const STop& top : arrTops) {
        // A move on one file system is one rename, whatever the size of the tree.
        if (bMove && top.st.st_dev == m_targetDevice)
            ++m_nTotalItems;
        else
            CountTree(top.strPath, top.st, 0);
    }
    ShowProgress(0);
    for (const STop& top : arrTops) {
        if (IsCancelled())
            return;
        TransferNode(top.strPath, Join(strTarget, GetFileNamePart(top.strPath)), top.st, 0, bMove);
    }
}

void CLocalFileOperation::CountTree(const std::string& strPath, const struct stat& st, int nDepth) {
    ++m_nTotalItems;
    if (S_ISREG(st.st_mode))
        m_nTotalBytes += static_cast<std::uint64_t>(st.st_size);
    if (!S_ISDIR(st.st_mode) || nDepth >= kMaxDepth || IsCancelled())
        return;
    std::vector<SEntry> arrEntries;
    if (!ListFolder(strPath, arrEntries))
        return; // reported when the copy gets there
    for (const SEntry& entry : arrEntries)
        CountTree(Join(strPath, entry.strName), entry.st, nDepth + 1);
}

void CLocalFileOperation::TransferNode(const std::string& strSource, const std::string& strTarget,
                                       const struct stat& stSource, int nDepth, bool bMove) {
    if (IsCancelled())
        return;
    ShowItem(bMove ? T::MovingItem : T::CopyingItem, strSource, FolderOf(strTarget));
    if (bMove) {
        const int nError = RenameNoReplace(strSource, strTarget);
        if (nError == 0) {
            ItemDone(0);
            return;
        }
        if (nError == EEXIST) {
            MoveByRename(strSource, strTarget, stSource, nDepth);
            return;
        }
        if (nError != EXDEV) {
            FailErrno(strSource, T::CannotMove, nError);
            ItemDone(0);
            return;
        }
        // Another file system: copied, then each source removed once its copy is complete.
    }
    if (S_ISDIR(stSource.st_mode)) {
        CopyFolder(strSource, strTarget, stSource, nDepth, bMove);
        return;
    }
    const std::uint64_t nSize = S_ISREG(stSource.st_mode) ? static_cast<std::uint64_t>(stSource.st_size) : 0;
    if (!S_ISREG(stSource.st_mode) && !S_ISLNK(stSource.st_mode)) {
        Fail(strSource, Tx(T::NotCopyable));
        ItemDone(0);
        return;
    }
    struct stat stTarget {};
    if (lstat(strTarget.c_str(), &stTarget) == 0) {
        if (SameInode(stSource, stTarget)) {
            Fail(strSource, Tx(T::SameItem));
            ItemDone(nSize);
            return;
        }
        if (S_ISDIR(stTarget.st_mode)) {
            Fail(strSource, Tx(T::FolderInTheWay));
            ItemDone(nSize);
            return;
        }
        if (!ConfirmReplace(strSource, stSource, strTarget, stTarget)) {
            ItemDone(nSize);
            return;
        }
    }
    const bool bCopied = S_ISREG(stSource.st_mode) ? CopyFile(strSource, strTarget, stSource)
                                                   : CopyLink(strSource, strTarget, stSource);
    if (bCopied && bMove && unlink(strSource.c_str()) != 0)
        FailErrno(strSource, T::SourceKept, errno);
    if (!IsCancelled())
        ItemDone(nSize);
}

void CLocalFileOperation::MoveByRename(const std::string& strSource, const std::string& strTarget,
                                       const struct stat& stSource, int nDepth) {
    struct stat stTarget {};
    if (lstat(strTarget.c_str(), &stTarget) != 0) {
        FailErrno(strSource, T::CannotMove, errno);
        ItemDone(0);
        return;
    }
    if (SameInode(stSource, stTarget)) {
        Fail(strSource, Tx(T::SameItem));
        ItemDone(0);
        return;
    }
    const bool bSourceFolder = S_ISDIR(stSource.st_mode);
    const bool bTargetFolder = S_ISDIR(stTarget.st_mode);
    if (bSourceFolder && bTargetFolder) {
        // Two folders merge: each item inside moves on its own and asks when it meets another.
        CopyFolder(strSource, strTarget, stSource, nDepth, true);
        return;
    }
    if (bSourceFolder != bTargetFolder) {
        Fail(strSource, Tx(bTargetFolder ? T::FolderInTheWay : T::FileInTheWay));
        ItemDone(0);
        return;
    }
    if (ConfirmReplace(strSource, stSource, strTarget, stTarget) &&
        rename(strSource.c_str(), strTarget.c_str()) != 0)
        FailErrno(strSource, T::CannotReplace, errno);
    ItemDone(0);
}

void CLocalFileOperation::CopyFolder(const std::string& strSource, const std::string& strTarget,
                                     const struct stat& stSource, int nDepth, bool bMove) {
    if (nDepth >= kMaxDepth) {
        Fail(strSource, Tx(T::TooDeep));
        return;
    }
    bool bCreated = false;
    struct stat stTarget {};
    if (lstat(strTarget.c_str(), &stTarget) == 0) {
        if (SameInode(stSource, stTarget)) {
            Fail(strSource, Tx(T::SameItem));
            ItemDone(0);
            return;
        }
        if (!S_ISDIR(stTarget.st_mode)) {
            Fail(strSource, Tx(T::FileInTheWay));
            ItemDone(0);
            return;
        }
    } else if (mkdir(strTarget.c_str(), 0700) != 0) {
        // Made private until its content is in; it gets the source's mode at the end.
        FailErrno(strTarget, T::CannotCreateFolder, errno);
        ItemDone(0);
        return;
    } else {
        bCreated = true;
    }
    std::vector<SEntry> arrEntries;
    if (!ListFolder(strSource, arrEntries)) {
        FailErrno(strSource, T::CannotReadFolder, errno);
        if (bCreated)
            rmdir(strTarget.c_str());
        ItemDone(0);
        return;
    }
    for (const SEntry& entry : arrEntries) {
        if (IsCancelled())
            break;
        TransferNode(Join(strSource, entry.strName), Join(strTarget, entry.strName), entry.st, nDepth + 1,
                     bMove);
    }
    if (bCreated) {
        // After the content, which changes the folder's time, and which a read-only mode would stop.
        chmod(strTarget.c_str(), stSource.st_mode & 07777);
        const timespec times[2] = {stSource.st_atim, stSource.st_mtim};
        utimensat(AT_FDCWD, strTarget.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    if (IsCancelled())
        return;
    // A folder that still holds something (an item skipped or failed, and named then) stays.
    if (bMove && rmdir(strSource.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST)
        FailErrno(strSource, T::SourceKept, errno);
    ItemDone(0);
}

bool CLocalFileOperation::CopyFile(const std::string& strSource, const std::string& strTarget,
                                   const struct stat& stSource) {
    (void)stSource;
    // O_NONBLOCK: should the file have become a FIFO since it was listed, opening it does not hang.
    const int fdIn = open(strSource.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fdIn < 0) {
        FailErrno(strSource, T::CannotRead, errno);
        return false;
    }
    struct stat stIn {};
    if (fstat(fdIn, &stIn) != 0 || !S_ISREG(stIn.st_mode)) {
        close(fdIn);
        Fail(strSource, Tx(T::NotCopyable));
        return false;
    }
    std::string strPartial = PartialStem(strTarget) + "XXXXXX";
    const int fdOut = mkostemp(strPartial.data(), O_CLOEXEC);
    if (fdOut < 0) {
        FailErrno(strTarget, T::CannotWrite, errno);
        close(fdIn);
        return false;
    }
    std::uint64_t nCopied = 0;
    bool bWriteError = false;
    const int nResult = CopyData(fdIn, fdOut, nCopied, bWriteError);
    bool bOk = nResult == 0;
    if (nResult > 0) {
        if (bWriteError)
            FailErrno(strTarget, T::CannotWrite, nResult);
        else
            FailErrno(strSource, T::CannotRead, nResult);
    }
    if (bOk) {
        fchmod(fdOut, stIn.st_mode & 07777);
        const timespec times[2] = {stIn.st_atim, stIn.st_mtim};
        futimens(fdOut, times);
        // The copy counts as complete only when both ends agree on its length.
        struct stat stEnd {};
        struct stat stOut {};
        if (fstat(fdIn, &stEnd) != 0 || fstat(fdOut, &stOut) != 0 ||
            static_cast<std::uint64_t>(stOut.st_size) != nCopied ||
            static_cast<std::uint64_t>(stEnd.st_size) != nCopied) {
            Fail(strSource,
                 FormatTextArgs(T::SizeMismatch, {FormatNumber(static_cast<std::uint64_t>(stOut.st_size)),
                                                  FormatNumber(static_cast<std::uint64_t>(stEnd.st_size))}));
            bOk = false;
        }
    }
    // Some file systems report a full disk only when the file is closed.
    if (close(fdOut) != 0 && bOk) {
        FailErrno(strTarget, T::CannotWrite, errno);
        bOk = false;
    }
    close(fdIn);
    if (bOk && rename(strPartial.c_str(), strTarget.c_str()) != 0) {
        FailErrno(strTarget, T::CannotReplace, errno);
        bOk = false;
    }
    if (!bOk)
        unlink(strPartial.c_str());
    return bOk;
}

int CLocalFileOperation::CopyData(int fdIn, int fdOut, std::uint64_t& nCopied, bool& bWriteError) {
    bool bKernel = true;
    for (;;) {
        if (IsCancelled())
            return -1;
        if (bKernel) {
            const ssize_t nDone = copy_file_range(fdIn, nullptr, fdOut, nullptr, kKernelChunk, 0);
            if (nDone == 0)
                return 0;
            if (nDone > 0) {
                nCopied += static_cast<std::uint64_t>(nDone);
                ShowProgress(nCopied);
                continue;
            }
            const int nError = errno;
            if (nError == EINTR)
                continue;
            // Offsets move only on success, so the plain loop takes over where the kernel stopped.
            if (nError == EXDEV || nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP ||
                nError == EPERM) {
                bKernel = false;
                continue;
            }
            bWriteError = nError == ENOSPC || nError == EDQUOT || nError == EFBIG;
            return nError;
        }
        if (m_arrBuffer.empty())
            m_arrBuffer.resize(kBufferSize);
        const ssize_t nRead = read(fdIn, m_arrBuffer.data(), m_arrBuffer.size());
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (nRead == 0)
            return 0;
        for (ssize_t nWritten = 0; nWritten < nRead;) {
            const ssize_t n =
                write(fdOut, m_arrBuffer.data() + nWritten, static_cast<std::size_t>(nRead - nWritten));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                bWriteError = true;
                return errno;
            }
            nWritten += n;
        }
        nCopied += static_cast<std::uint64_t>(nRead);
        ShowProgress(nCopied);
    }
}

bool CLocalFileOperation::CopyLink(const std::string& strSource, const std::string& strTarget,
                                   const struct stat& stSource) {
    std::vector<char> arrText(static_cast<std::size_t>(stSource.st_size) + 2);
    ssize_t nLength = -1;
    // The link may change between lstat and readlink; a full buffer means try a larger one.
    for (int i = 0; i < 8; ++i) {
        nLength = readlink(strSource.c_str(), arrText.data(), arrText.size());
        if (nLength < 0 || static_cast<std::size_t>(nLength) < arrText.size())
            break;
        arrText.resize(arrText.size() * 4);
    }
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= arrText.size()) {
        FailErrno(strSource, T::CannotRead, nLength < 0 ? errno : ENAMETOOLONG);
        return false;
    }
    const std::string strLinkText(arrText.data(), static_cast<std::size_t>(nLength));
    std::random_device device;
    std::mt19937 random(device());
    std::string strPartial;
    int nError = EEXIST;
    for (int i = 0; i < 100 && nError == EEXIST; ++i) {
        strPartial = PartialStem(strTarget) + std::to_string(random() % 1000000u);
        nError = symlink(strLinkText.c_str(), strPartial.c_str()) == 0 ? 0 : errno;
    }
    if (nError != 0) {
        FailErrno(strTarget, T::CannotWrite, nError);
        return false;
    }
    const timespec times[2] = {stSource.st_atim, stSource.st_mtim};
    utimensat(AT_FDCWD, strPartial.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (rename(strPartial.c_str(), strTarget.c_str()) != 0) {
        FailErrno(strTarget, T::CannotReplace, errno);
        unlink(strPartial.c_str());
        return false;
    }
    return true;
}

void CLocalFileOperation::DoDelete() {
    struct STop {
        std::string strPath;
        bool bFolder = false;
    };
    std::vector<STop> arrTops;
    for (const std::string& strSourceIn : m_arrSources) {
        const std::string strPath = StripTrailingSlashes(strSourceIn);
        const std::string strName = GetFileNamePart(strPath);
        if (!IsValidLocalName(strName)) {
            Fail(strPath, FormatText(T::BadName, strName));
            continue;
        }
        struct stat st {};
        if (lstat(strPath.c_str(), &st) != 0) {
            FailErrno(strPath, T::CannotDelete, errno);
            continue;
        }
        CountTree(strPath, st, 0);
        arrTops.push_back({strPath, S_ISDIR(st.st_mode)});
    }
    ShowProgress(0);
    for (const STop& top : arrTops) {
        if (IsCancelled())
            return;
        const int dfd = open(FolderOf(top.strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            FailErrno(top.strPath, T::CannotDelete, errno);
            continue;
        }
        DeleteNode(dfd, GetFileNamePart(top.strPath), top.strPath, top.bFolder, 0);
        close(dfd);
    }
}

bool CLocalFileOperation::DeleteNode(int dfdParent, const std::string& strName, const std::string& strPath,
                                     bool bFolder, int nDepth) {
    if (IsCancelled())
        return false;
    ShowItem(T::DeletingItem, strPath, std::string());
    if (bFolder) {
        if (nDepth >= kMaxDepth) {
            Fail(strPath, Tx(T::TooDeep));
            return false;
        }
        // Through the folder's descriptor, opened without following a link: a folder swapped for a
        // link meanwhile cannot lead the walk out of the tree.
        CFolderReader folder = CFolderReader::OpenAt(dfdParent, strName.c_str(), false);
        if (!folder.IsOpen()) {
            FailErrno(strPath, T::CannotReadFolder, folder.Error());
            ItemDone(0);
            return false;
        }
        std::vector<std::pair<std::string, bool>> arrEntries;
        while (const char* pszChild = folder.Next())
            arrEntries.emplace_back(pszChild, folder.IsFolder());
        std::sort(arrEntries.begin(), arrEntries.end());
        bool bAll = true;
        for (const auto& [strChild, bChildFolder] : arrEntries) {
            if (IsCancelled())
                break;
            bAll =
                DeleteNode(folder.Fd(), strChild, Join(strPath, strChild), bChildFolder, nDepth + 1) && bAll;
        }
        folder = CFolderReader();
        if (IsCancelled())
            return false;
        if (!bAll) {
            // What stopped it has been named; the folder stays with it.
            ItemDone(0);
            return false;
        }
    }
    const bool bOk = unlinkat(dfdParent, strName.c_str(), bFolder ? AT_REMOVEDIR : 0) == 0;
    if (!bOk)
        FailErrno(strPath, T::CannotDelete, errno);
    ItemDone(0);
    return bOk;
}

void CLocalFileOperation::DoRename() {
    if (m_arrSources.size() != 1) {
        m_strEnded = Tx(T::OneItemOnly);
        return;
    }
    const std::string strSource = StripTrailingSlashes(m_arrSources.front());
    if (!IsValidLocalName(m_strTarget)) {
        Fail(strSource, FormatText(T::BadName, m_strTarget));
        return;
    }
    struct stat stSource {};
    if (!IsValidLocalName(GetFileNamePart(strSource))) {
        Fail(strSource, FormatText(T::BadName, GetFileNamePart(strSource)));
        return;
    }
    if (lstat(strSource.c_str(), &stSource) != 0) {
        FailErrno(strSource, T::CannotRename, errno);
        return;
    }
    const std::string strTarget = FolderOf(strSource) + m_strTarget;
    m_nTotalItems = 1;
    ShowItem(T::RenamingItem, strSource, FolderOf(strSource));
    if (strTarget == strSource) {
        ItemDone(0);
        return;
    }
    const int nError = RenameNoReplace(strSource, strTarget);
    if (nError == EEXIST) {
        struct stat stTarget {};
        if (lstat(strTarget.c_str(), &stTarget) != 0)
            FailErrno(strSource, T::CannotRename, errno);
        else if (SameInode(stSource, stTarget))
            Fail(strSource, Tx(T::SameItem));
        else if (ConfirmReplace(strSource, stSource, strTarget, stTarget) &&
                 rename(strSource.c_str(), strTarget.c_str()) != 0)
            FailErrno(strSource, T::CannotReplace, errno);
    } else if (nError != 0) {
        FailErrno(strSource, T::CannotRename, nError);
    }
    ItemDone(0);
}

bool CLocalFileOperation::ConfirmReplace(const std::string& strSource, const struct stat& stSource,
                                         const std::string& strTarget, const struct stat& stTarget) {
    if (!m_bConfirmReplace || m_bReplaceAll)
        return true;
    if (m_pObserver == nullptr) {
        // Nobody to ask: the existing item is kept.
        ++m_nSkipped;
        return false;
    }
    SLocalReplaceQuestion question;
    question.strName = GetFileNamePart(strTarget);
    question.strExistingPath = strTarget;
    question.strSourcePath = strSource;
    question.nExistingSize = static_cast<std::uint64_t>(stTarget.st_size);
    question.nExistingTime = stTarget.st_mtim.tv_sec;
    question.nNewSize = static_cast<std::uint64_t>(stSource.st_size);
    question.nNewTime = stSource.st_mtim.tv_sec;
    question.strExisting = Describe(stTarget);
    question.strNew = Describe(stSource);
    question.nItemsLeft = m_nTotalItems > m_nDoneItems ? m_nTotalItems - m_nDoneItems : 1;
    switch (m_pObserver->AskReplace(question)) {
    case ELocalReplaceAnswer::ReplaceAll:
        m_bReplaceAll = true;
        return true;
    case ELocalReplaceAnswer::Replace:
        return true;
    case ELocalReplaceAnswer::Skip:
        ++m_nSkipped;
        return false;
    case ELocalReplaceAnswer::Cancel:
        break;
    }
    Cancel();
    return false;
}

bool CLocalFileOperation::ListFolder(const std::string& strPath, std::vector<SEntry>& arrEntries) {
    CFolderReader folder = CFolderReader::Open(strPath);
    while (const char* pszName = folder.Next()) {
        SEntry entry;
        entry.strName = pszName;
        // An entry gone since the listing keeps mode 0 and is reported as not copyable.
        if (!folder.Status(entry.st, false))
            entry.st = {};
        arrEntries.push_back(std::move(entry));
    }
    if (!folder.IsOpen() || folder.Error() != 0) {
        errno = folder.Error();
        return false;
    }
    std::sort(arrEntries.begin(), arrEntries.end(),
              [](const SEntry& a, const SEntry& b) { return a.strName < b.strName; });
    return true;
}

void CLocalFileOperation::ShowItem(const SText& text, const std::string& strPath,
                                   const std::string& strTargetFolder) {
    if (m_pObserver == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_bItemShown && now - m_lastItemShown < kShowInterval)
        return;
    m_bItemShown = true;
    m_lastItemShown = now;
    m_pObserver->OnFirstLine(FormatText(text, GetFileNamePart(strPath)));
    m_pObserver->OnSecondLine(strTargetFolder.empty() ? std::string()
                                                      : FormatText(T::ToFolder, strTargetFolder));
}

void CLocalFileOperation::ItemDone(std::uint64_t nBytes) {
    ++m_nDoneItems;
    m_nDoneBytes += nBytes;
    ShowProgress(0);
}

void CLocalFileOperation::ShowProgress(std::uint64_t nCurrentBytes) {
    if (m_pObserver == nullptr)
        return;
    SLocalProgress progress;
    progress.nDoneBytes = std::min(m_nDoneBytes + nCurrentBytes, std::max(m_nTotalBytes, m_nDoneBytes));
    progress.nTotalBytes = std::max(m_nTotalBytes, progress.nDoneBytes);
    progress.nDoneItems = m_nDoneItems;
    progress.nTotalItems = std::max(m_nTotalItems, m_nDoneItems);
    int nPercent = 0;
    if (progress.nTotalBytes > 0)
        nPercent = static_cast<int>(progress.nDoneBytes * 100 / progress.nTotalBytes);
    else if (progress.nTotalItems > 0)
        nPercent = static_cast<int>(progress.nDoneItems * 100 / progress.nTotalItems);
    nPercent = std::clamp(nPercent, m_nLastPercent, 100);
    const auto now = std::chrono::steady_clock::now();
    const bool bEnd = progress.nTotalItems > 0 && progress.nDoneItems == progress.nTotalItems;
    if (m_bProgressShown && nPercent == m_nLastPercent && !bEnd && now - m_lastProgressShown < kShowInterval)
        return;
    m_bProgressShown = true;
    m_lastProgressShown = now;
    m_nLastPercent = nPercent;
    progress.nPercent = nPercent;
    m_pObserver->OnProgress(progress);
}

void CLocalFileOperation::Fail(const std::string& strPath, const std::string& strReason) {
    ++m_nFailed;
    m_strLastReason = strReason;
    if (m_pObserver)
        m_pObserver->OnItemFailed(strPath, strReason);
}

void CLocalFileOperation::FailErrno(const std::string& strPath, const SText& text, int nError) {
    Fail(strPath, FormatText(text, ErrorText(nError)));
}
