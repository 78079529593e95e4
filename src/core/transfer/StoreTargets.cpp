#include "transfer/StoreTargets.h"

#include "model/RemotePath.h"
#include "transfer/TransferTexts.h"
#include "transfer/TransferThread.h"
#include "util/Format.h"

#include <ctime>

namespace T = TransferTexts;

namespace {

// A folder as the listings are kept: "/up/" and "/up" are one.
std::string FolderKey(std::string strFolder) {
    while (strFolder.size() > 1 && strFolder.back() == '/')
        strFolder.pop_back();
    return strFolder;
}

} // namespace

std::string DescribeForQuestion(std::uint64_t nSize, std::int64_t nTime) {
    std::time_t t = static_cast<std::time_t>(nTime);
    std::tm local{};
    char szTime[128] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(szTime, sizeof szTime, "%c", &local);
    return FormatTextArgs(T::FileDescription, {FormatSizeKB(nSize), FormatNumber(nSize), szTime});
}

std::string CStoreTargets::HiddenNameOf(const std::string& strName) {
    return "." + strName + ".volmar-part";
}

void CStoreTargets::MadeFolder(const std::string& strFolder) {
    std::lock_guard lock(m_mutex);
    m_listings[FolderKey(strFolder)].emplace();
}

CStoreTargets::EFound CStoreTargets::Find(IRemoteSession& session, const std::string& strFolder,
                                          const std::string& strName, CFileStatus& existing, bool bFew) {
    std::lock_guard lock(m_mutex);
    const std::string strKey = FolderKey(strFolder);
    auto it = m_listings.find(strKey);
    if (it == m_listings.end() && bFew && session.OffersSize()) {
        std::uint64_t nSize = 0;
        const SRemoteResult sized = session.GetSize(strName, nSize);
        if (sized) {
            existing = CFileStatus{};
            existing.m_szFullName = strName;
            existing.m_size = nSize;
            std::int64_t nTime = 0;
            if (session.GetModificationTime(strName, nTime)) {
                existing.m_mtime = nTime;
                existing.m_bExactTime = true;
            }
            return EFound::File;
        }
        // 550: no such file (RFC 3659 4.2), or a folder, which a store is refused on anyway.
        return session.IsConnected() && sized.nReply == 550 ? EFound::Nothing : EFound::Unknown;
    }
    if (it == m_listings.end()) {
        // A folder with nothing in it is what a job that stores files expects, and no fault of it.
        const bool bListed = session.List(std::nullopt, IRemoteSession::EEmptyFolder::Expected).Listed();
        // A lost login may list the folder after the next one; a refusal stands.
        if (!bListed && !session.IsConnected())
            return EFound::Unknown;
        std::optional<std::map<std::string, CFileStatus>> listing;
        if (bListed) {
            listing.emplace();
            for (const CFileStatus& entry : session.Entries())
                if (entry.m_szFullName != "." && entry.m_szFullName != "..")
                    (*listing)[entry.m_szFullName] = entry;
        }
        it = m_listings.emplace(strKey, std::move(listing)).first;
    }
    if (!it->second)
        return EFound::Unknown;
    auto found = it->second->find(strName);
    if (found == it->second->end())
        return EFound::Nothing;
    existing = found->second;
    return (existing.m_attribute & FILE_ATTRIBUTE_FOLDER) ? EFound::Folder : EFound::File;
}

std::string CStoreTargets::NameToWrite(const std::string& strName, bool bReplacing) const {
    return bReplacing && !m_bNoRename ? HiddenNameOf(strName) : strName;
}

CStoreTargets::EPlaced CStoreTargets::Place(IRemoteSession& session, const std::string& strWritten,
                                            const std::string& strName, SRemoteResult& failure) {
    if (strWritten == strName)
        return EPlaced::Done;
    if (!m_bDeleteFirst) {
        failure = session.RenameOnto(strWritten, strName);
        if (failure)
            return EPlaced::Done;
        switch (failure.eRenameRefused) {
        case ERenameRefusal::None:
            return EPlaced::Failed;
        case ERenameRefusal::NoRenames:
            m_bNoRename = true;
            m_fnTrace(ETraceKind::Error, FormatTextArgs(T::NoRenameWritesInPlace, {strName}));
            session.Remove(strWritten);
            return EPlaced::WriteAgain;
        case ERenameRefusal::NotOverExisting:
            m_bDeleteFirst = true;
            break;
        }
    }
    // Some servers (those on Windows among them) rename only to a name that is free.
    m_fnTrace(ETraceKind::Info, FormatTextArgs(T::DeletedBeforeRename, {strName}));
    session.Remove(strName);
    failure = session.RenameOnto(strWritten, strName);
    return failure ? EPlaced::Done : EPlaced::Failed;
}

void CStoreTargets::Discard(IRemoteSession& session, const SRemoteResult& stored,
                            const std::string& strWritten, const std::string& strName, bool bKeep) {
    if ((bKeep && strWritten == strName) || !stored.bStoreBegan)
        return;
    if (!session.IsConnected()) {
        m_fnTrace(ETraceKind::Info, strWritten == strName
                                        ? FormatTextArgs(T::PartialLeftOnServer, {strName})
                                        : FormatTextArgs(T::HiddenCopyLeftOnServer, {strWritten, strName}));
        return;
    }
    session.Remove(strWritten);
}

EExistingWay DecideAboutExisting(ITransferObserver* pObserver, bool bConfirmReplace, bool bCanResume,
                                 const CFileStatus& existing, const CFileStatus& source,
                                 const std::string& strPath, int nFilesLeft, bool& bReplaceAll) {
    using EWay = EExistingWay;
    if (bReplaceAll)
        return EWay::Replace;
    const std::string strName = SplitAfterLastSlash(strPath).second;
    if (bCanResume && existing.m_size < source.m_size) {
        if (!pObserver)
            return EWay::Stop;
        SResumeQuestion question{strName, FormatTextArgs(T::ResumeQuestion, {strName}), existing.m_size,
                                 source.m_size, strPath};
        switch (pObserver->AskResume(question)) {
        case EResumeAnswer::Yes:
            return EWay::Resume;
        case EResumeAnswer::No:
            return EWay::Replace;
        case EResumeAnswer::Skip:
            return EWay::Skip;
        case EResumeAnswer::Cancel:
            return EWay::Stop;
        }
    }
    if (!bConfirmReplace)
        return EWay::Replace;
    if (!pObserver)
        return EWay::Stop;
    SReplaceQuestion question{strName, nFilesLeft, DescribeForQuestion(existing.m_size, existing.m_mtime),
                              DescribeForQuestion(source.m_size, source.m_mtime), strPath};
    switch (pObserver->AskReplace(question)) {
    case EReplaceAnswer::Yes:
        return EWay::Replace;
    case EReplaceAnswer::YesToAll:
        bReplaceAll = true;
        return EWay::Replace;
    case EReplaceAnswer::No:
        return EWay::Skip;
    case EReplaceAnswer::Cancel:
        break;
    }
    return EWay::Stop;
}
