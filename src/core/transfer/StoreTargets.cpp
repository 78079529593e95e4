#include "transfer/StoreTargets.h"

#include "ftp/FtpTexts.h"
#include "model/RemotePath.h"
#include "transfer/TransferTexts.h"
#include "transfer/TransferThread.h"
#include "util/Format.h"

#include <ctime>

namespace T = TransferTexts;

namespace {

// RNFR and RNTO one by one, so that a refused RNFR (no renames on this server) tells apart from a
// refused RNTO (no rename over an existing file). Only a permanent refusal (5xx) says so; anything
// else (a lost login, a reply that is none) is a failure of this rename alone.
enum class ERename { Done, FromRefused, ToRefused, Failed };

ERename RenameStep(IRemoteSession& ftp, const std::string& strFrom, const std::string& strTo,
                   SRemoteResult& step) {
    step = ftp.Quote("RNFR " + strFrom);
    if (step.nReply != 350)
        return step.nReply / 100 == 5 && ftp.IsConnected() ? ERename::FromRefused : ERename::Failed;
    step = ftp.Quote("RNTO " + strTo);
    if (step.nReply / 100 == 2)
        return ERename::Done;
    return step.nReply / 100 == 5 && ftp.IsConnected() ? ERename::ToRefused : ERename::Failed;
}

// Passes on what a connection reports, except the error an empty listing raises: a folder with
// nothing in it is what a job that stores files expects, and no fault of it.
class CQuietEmptyListing : public CRemoteEventSink {
public:
    explicit CQuietEmptyListing(IRemoteSession& ftp) : m_ftp(ftp), m_pSink(ftp.EventSink()) {
        m_ftp.SetEventSink(this);
    }
    ~CQuietEmptyListing() override { m_ftp.SetEventSink(m_pSink); }
    CQuietEmptyListing(const CQuietEmptyListing&) = delete;
    CQuietEmptyListing& operator=(const CQuietEmptyListing&) = delete;

    void OnCommandSent(const std::string& strText) override {
        Pass(&CRemoteEventSink::OnCommandSent, strText);
    }
    void OnReplyLine(const std::string& strText) override { Pass(&CRemoteEventSink::OnReplyLine, strText); }
    void OnListLine(const std::string& strText) override { Pass(&CRemoteEventSink::OnListLine, strText); }
    void OnInfo(const std::string& strText) override { Pass(&CRemoteEventSink::OnInfo, strText); }
    void OnError(const std::string& strText) override {
        if (strText != Tx(FtpTexts::FileNotFound))
            Pass(&CRemoteEventSink::OnError, strText);
    }

private:
    void Pass(void (CRemoteEventSink::*pfn)(const std::string&), const std::string& strText) {
        if (m_pSink)
            (m_pSink->*pfn)(strText);
    }
    IRemoteSession& m_ftp;
    CRemoteEventSink* m_pSink;
};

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

CStoreTargets::EFound CStoreTargets::Find(IRemoteSession& ftp, const std::string& strFolder,
                                          const std::string& strName, CFileStatus& existing, bool bFew) {
    std::lock_guard lock(m_mutex);
    const std::string strKey = FolderKey(strFolder);
    auto it = m_listings.find(strKey);
    if (it == m_listings.end() && bFew && ftp.OffersSize()) {
        std::uint64_t nSize = 0;
        const SRemoteResult sized = ftp.GetSize(strName, nSize);
        if (sized) {
            existing = CFileStatus{};
            existing.m_szFullName = strName;
            existing.m_size = nSize;
            std::int64_t nTime = 0;
            if (ftp.GetModificationTime(strName, nTime)) {
                existing.m_mtime = nTime;
                existing.m_bExactTime = true;
            }
            return EFound::File;
        }
        // 550: no such file (RFC 3659 4.2), or a folder, which a store is refused on anyway.
        return ftp.IsConnected() && sized.nReply == 550 ? EFound::Nothing : EFound::Unknown;
    }
    if (it == m_listings.end()) {
        bool bListed = false;
        {
            CQuietEmptyListing quiet(ftp);
            bListed = ftp.List().Listed();
        }
        // A lost login may list the folder after the next one; a refusal stands.
        if (!bListed && !ftp.IsConnected())
            return EFound::Unknown;
        std::optional<std::map<std::string, CFileStatus>> listing;
        if (bListed) {
            listing.emplace();
            for (const CFileStatus& entry : ftp.Entries())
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

CStoreTargets::EPlaced CStoreTargets::Place(IRemoteSession& ftp, const std::string& strWritten,
                                            const std::string& strName, SRemoteResult& failure) {
    if (strWritten == strName)
        return EPlaced::Done;
    if (!m_bDeleteFirst) {
        switch (RenameStep(ftp, strWritten, strName, failure)) {
        case ERename::Done:
            return EPlaced::Done;
        case ERename::Failed:
            return EPlaced::Failed;
        case ERename::FromRefused:
            m_bNoRename = true;
            m_fnTrace(ETraceKind::Error, FormatTextArgs(T::NoRenameWritesInPlace, {strName}));
            ftp.Remove(strWritten);
            return EPlaced::WriteAgain;
        case ERename::ToRefused:
            m_bDeleteFirst = true;
            break;
        }
    }
    // Some servers (those on Windows among them) rename only to a name that is free.
    m_fnTrace(ETraceKind::Info, FormatTextArgs(T::DeletedBeforeRename, {strName}));
    ftp.Remove(strName);
    if (RenameStep(ftp, strWritten, strName, failure) == ERename::Done)
        return EPlaced::Done;
    return EPlaced::Failed;
}

void CStoreTargets::Discard(IRemoteSession& ftp, const SRemoteResult& stored, const std::string& strWritten,
                            const std::string& strName, bool bKeep) {
    if ((bKeep && strWritten == strName) || !stored.bStoreBegan)
        return;
    if (!ftp.IsConnected()) {
        m_fnTrace(ETraceKind::Info, strWritten == strName
                                        ? FormatTextArgs(T::PartialLeftOnServer, {strName})
                                        : FormatTextArgs(T::HiddenCopyLeftOnServer, {strWritten, strName}));
        return;
    }
    ftp.Remove(strWritten);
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
