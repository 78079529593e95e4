#include "transfer/DownloadUploadThread.h"

#include "model/RemotePath.h"
#include "model/SafeName.h"
#include "transfer/TransferTexts.h"

#include <cctype>

namespace T = TransferTexts;

CDownloadUploadThread::CDownloadUploadThread(STransferJob record)
    : CStoreThread(WithKind(std::move(record), EJobKind::Relay)) {}

CDownloadUploadThread::~CDownloadUploadThread() {
    Stop();
}

void CDownloadUploadThread::DisconnectAll() {
    for (const std::unique_ptr<SLane>& pLane : m_lanes) {
        pLane->pSource->Disconnect();
        pLane->pTarget->Disconnect();
    }
}

std::unique_ptr<CDownloadUploadThread::SLane> CDownloadUploadThread::MakeLane() const {
    auto pLane = std::make_unique<SLane>();
    pLane->pSource = MakeSession(m_record.source.login.eProtocol);
    pLane->pTarget = MakeSession(m_record.target.login.eProtocol);
    return pLane;
}

bool CDownloadUploadThread::ConnectLane(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    // The target first: a target that refuses the login ends the job before the source is bothered.
    return ConnectLoop(*lane.pTarget, TargetLogin(), nLane) &&
           ConnectLoop(*lane.pSource, SourceLogin(), nLane);
}

bool CDownloadUploadThread::LogIn() {
    m_lanes.push_back(MakeLane());
    return ConnectLane(0);
}

void CDownloadUploadThread::EnterFolders() {
    SLane& first = *m_lanes.front();
    ChangeFolder(*first.pSource, m_record.source.strFolder);
    bool bMade = false;
    if (const SRemoteResult entered =
            first.targetFolders.EnterOrMake(*first.pTarget, m_record.target.strFolder, bMade);
        !entered)
        throw CJobFailure{entered.ReplyOrText()};
    if (bMade)
        m_targets.MadeFolder(m_record.target.strFolder);
}

bool CDownloadUploadThread::Collect(CFileStatusArray& files) {
    SLane& first = *m_lanes.front();
    for (const CFileStatus& entry : m_record.entries) {
        const bool bPath = entry.m_szFullName.find('/') != std::string::npos;
        if (!IsSafeSelectedPath(entry.m_szFullName)) {
            FileFailed(entry, entry.m_szFullName, FormatTextArgs(T::UnsafeName, {entry.m_szFullName}));
            continue;
        }
        if (entry.m_attribute & FILE_ATTRIBUTE_FOLDER) {
            CollectFolder(*first.pSource, entry.m_szFullName, files);
        } else if (bPath) {
            CFileStatus file = entry;
            file.m_szFullName = JoinRemotePath(m_record.source.strFolder, entry.m_szFullName);
            files.push_back(std::move(file));
            m_nTotalBytes += entry.m_size;
        } else {
            files.push_back(entry);
            m_nTotalBytes += entry.m_size;
        }
        if (IsCancelled())
            return false;
    }
    CountFilesIn(files);
    return true;
}

void CDownloadUploadThread::AddLane() {
    m_lanes.push_back(MakeLane());
    m_lanes.back()->targetFolders = m_lanes.front()->targetFolders;
    m_lanes.back()->targetFolders.ForgetPlace();
}

bool CDownloadUploadThread::LogInLane(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    if (LanesStopped())
        return false;
    try {
        return ConnectLane(nLane);
    } catch (const CJobFailure& failure) {
        ReportLaneLoginFailed(lane.pTarget->IsConnected() ? m_record.source.login.strHost
                                                          : m_record.target.login.strHost,
                              failure.strText);
        lane.pTarget->Disconnect();
        return false;
    }
}

void CDownloadUploadThread::LogOutLane(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    lane.pSource->Disconnect();
    lane.pTarget->Disconnect();
}

bool CDownloadUploadThread::RemoveMovedFolder(const CFileStatus& folder) {
    ReconnectIfLost(0);
    return RemoveRemoteSource(*m_lanes.front()->pSource, folder, folder.m_szFullName);
}

bool CDownloadUploadThread::CopyItem(int nLane, const CFileStatus& item, int nFilesLeft) {
    CFileStatus file = item;
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    std::size_t i = CommonPrefixLengthNoCase(file.m_szFullName, m_record.source.strFolder);
    if (!IsSafeRelativePath(file.m_szFullName.substr(i))) {
        FileFailed(file, file.m_szFullName, FormatTextArgs(T::UnsafeName, {file.m_szFullName}));
        FileDone(file, nLane, false);
        return true;
    }
    std::string strTarget = JoinRemotePath(m_record.target.strFolder, file.m_szFullName.substr(i));
    if (file.m_attribute & FILE_ATTRIBUTE_FOLDER) {
        ReconnectIfLost(nLane);
        if (lane.targetFolders.Make(*lane.pTarget, strTarget))
            m_targets.MadeFolder(strTarget);
        file.m_szFullName = strTarget;
        NewEntry(file);
        return true;
    }
    if (!m_record.strTargetName.empty())
        strTarget = JoinRemotePath(m_record.target.strFolder, m_record.strTargetName);
    const std::string strSource = file.m_szFullName.find('/') == std::string::npos
                                      ? JoinRemotePath(m_record.source.strFolder, file.m_szFullName)
                                      : file.m_szFullName;
    if (m_record.bMove && strSource == strTarget &&
        m_record.source.login.strHost == m_record.target.login.strHost &&
        m_record.source.login.nPort == m_record.target.login.nPort) {
        // A copy onto itself would leave nothing once the source is removed.
        FileFailed(file, strSource, Tx(T::SameSourceAndTarget));
        FileDone(file, nLane, false);
        return true;
    }
    std::string strFailure;
    const EStored eStored = RelayFile(nLane, file, strTarget, nFilesLeft, strFailure);
    return StoreDone(eStored, file, nLane, strFailure, strTarget, [&](const CFileStatus& source) {
        RemoveRemoteSource(*lane.pSource, source, strSource);
    });
}

void CDownloadUploadThread::ReconnectIfLost(int nLane) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    if (IsCancelled())
        return;
    // A login idle while a question waited may have been ended by the server meanwhile.
    if (!lane.pTarget->IsConnected() || lane.pTarget->EndedWhileIdle()) {
        Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_record.target.login.strHost}));
        lane.targetFolders.Forget();
        if (!ConnectLoop(*lane.pTarget, TargetLogin(), nLane))
            throw CJobFailure{Tx(m_record.bMove ? T::MoveCancelled : T::UploadCancelled)};
    }
    if (!lane.pSource->IsConnected() || lane.pSource->EndedWhileIdle()) {
        Trace(ETraceKind::Info, FormatTextArgs(T::Reconnecting, {m_record.source.login.strHost}));
        lane.strSourceCurrent.clear();
        if (!ConnectLoop(*lane.pSource, SourceLogin(), nLane))
            throw CJobFailure{Tx(m_record.bMove ? T::MoveCancelled : T::UploadCancelled)};
    }
}

CDownloadUploadThread::EStored CDownloadUploadThread::RelayFile(int nLane, const CFileStatus& file,
                                                                const std::string& strTarget, int nFilesLeft,
                                                                std::string& strFailure) {
    SLane& lane = *m_lanes[static_cast<std::size_t>(nLane)];
    IRemoteSession& source = *lane.pSource;
    IRemoteSession& target = *lane.pTarget;
    auto [strSourceFolder, strSourceName] = SplitAfterLastSlash(file.m_szFullName);
    const std::string strTargetFolder = SplitAfterLastSlash(strTarget).first;
    SRemoteRelayResult relayed;
    const auto lost = [&](IRemoteSession& side) {
        return LoginLost(side, &side == &source ? relayed.source : relayed.target);
    };
    SStoreSteps steps;
    // C++20 lets a lambda capture a structured binding; clang 14 (the fuzz build) does not yet.
    steps.fnEnter = [&, &strSourceFolder = strSourceFolder] {
        ReconnectIfLost(nLane);
        std::string strFolder = strSourceFolder.empty() ? m_record.source.strFolder : strSourceFolder;
        if (strFolder != lane.strSourceCurrent) {
            ChangeFolder(source, strFolder);
            lane.strSourceCurrent = strFolder;
        }
        if (strTargetFolder.empty())
            return;
        if (const SRemoteResult entered = lane.targetFolders.MakeAndEnter(target, strTargetFolder); !entered)
            throw CJobFailure{entered.ReplyOrText()};
    };
    steps.fnSend = [&, &strSourceName = strSourceName](const std::string& strWritten, bool bAppend,
                                                       std::uint64_t nResumeAt, std::string& strSendFailure) {
        relayed = ::RelayFile(source, strSourceName, target, strWritten, true, bAppend ? nResumeAt : 0,
                              ProgressFn(nLane), bAppend);
        strSendFailure = relayed.Text();
        return relayed.target;
    };
    steps.fnLoginLost = [&] { return lost(source) || lost(target); };
    steps.fnDropLostLogins = [&] {
        for (IRemoteSession* pLost : {&source, &target})
            if (lost(*pLost))
                pLost->Disconnect();
    };
    steps.fnCheck = [&, &strSourceName = strSourceName](const std::string& strWritten) {
        return CheckRelayCopy(source, strSourceName, target, strWritten);
    };
    steps.fnKeepTime = [&, &strSourceName = strSourceName](const std::string& strName) {
        return KeepRelayTime(source, file, strSourceName, target, strName);
    };
    return StoreFile(target, file, strTarget, m_record.source.login.strHost, true, nFilesLeft, steps,
                     strFailure);
}
