#include "settings/BivaneSettings.h"

#include "settings/CommandLine.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace K = SettingKeys;

SSettingsDefaults SSettingsDefaults::FromEnvironment() {
    SSettingsDefaults defaults;
    if (const char* pszHome = std::getenv("HOME"); pszHome != nullptr && *pszHome != '\0') {
        defaults.strHomeFolder = pszHome;
    } else {
        long nSize = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(nSize > 0 ? static_cast<std::size_t>(nSize) : 16384);
        passwd pw{};
        passwd* pResult = nullptr;
        if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &pResult) == 0 && pResult != nullptr)
            defaults.strHomeFolder = pw.pw_dir;
        else
            defaults.strHomeFolder = "/";
    }
    if (const char* pszEmail = std::getenv("EMAIL"); pszEmail != nullptr)
        defaults.strEmail = pszEmail;
    return defaults;
}

void CBivaneSettings::LoadSettings(ISettingsStore& store, const SSettingsDefaults& defaults) {
    m_bConfirmCopy = ReadSettingFlag(store, K::ConfirmCopy);
    m_bConfirmDelete = ReadSettingFlag(store, K::ConfirmDelete);
    m_bConfirmExit = ReadSettingFlag(store, K::ConfirmExit);
    m_bConfirmMove = ReadSettingFlag(store, K::ConfirmMove);
    m_bShowSelAlways = ReadSettingFlag(store, K::ShowSelAlways);
    m_bSelectFolders = ReadSettingFlag(store, K::SelectFolders);
    m_bShowTitleBar = ReadSettingFlag(store, K::ShowTitleBar);
    m_nLeftViewStyle = ReadSettingInt(store, K::LeftViewStyle);
    m_nLeftSort = ReadSettingInt(store, K::LeftSort);
    m_bLeftSortAscending = ReadSettingFlag(store, K::LeftSortAscending);
    m_bLeftTraceVisible = ReadSettingFlag(store, K::LeftTraceVisible);
    m_strLeftFolder = ReadSettingString(store, K::LeftCurrentFolder, defaults.strHomeFolder);
    m_nRightViewStyle = ReadSettingInt(store, K::RightViewStyle);
    m_nRightSort = ReadSettingInt(store, K::RightSort);
    m_bRightSortAscending = ReadSettingFlag(store, K::RightSortAscending);
    m_bRightTraceVisible = ReadSettingFlag(store, K::RightTraceVisible);
    m_strRightFolder = ReadSettingString(store, K::RightCurrentFolder, defaults.strHomeFolder);

    // A stored address wins over the environment's, which wins over the built-in one.
    std::string strEmailDefault = defaults.strEmail.empty() ? kBuiltInEmail : defaults.strEmail;
    m_strEmail = ReadSettingString(store, K::Email, strEmailDefault);
    m_bPassiveMode = ReadSettingFlag(store, K::PassiveMode);
    m_bCloseOnDisconnect = ReadSettingFlag(store, K::CloseOnDisconnect);
    m_nKeepAlive = ReadSettingInt(store, K::KeepAlive);
    m_nSlowReplyTimeout = ReadSettingInt(store, K::SlowReplyTimeout);
    m_bVerifyTransfers = ReadSettingFlag(store, K::VerifyTransfers);
    m_bKeepFileTimes = ReadSettingFlag(store, K::KeepFileTimes);
    m_nMaxParallelJobs = ReadSettingInt(store, K::MaxParallelJobs);
    m_bTransferListVisible = ReadSettingFlag(store, K::TransferListVisible);
    m_nTransferListHeight = ReadSettingInt(store, K::TransferListHeight);
}

void CBivaneSettings::ApplyCommandLine(const CBivaneCommandLineInfo& cmdInfo) {
    if (!cmdInfo.m_strLeftArg.empty())
        m_strLeftFolder = cmdInfo.m_strLeftArg;
    if (!cmdInfo.m_strRightArg.empty())
        m_strRightFolder = cmdInfo.m_strRightArg;
}

void CBivaneSettings::SaveSettingsAtExit(ISettingsStore& store) const {
    WriteSetting(store, K::LeftViewStyle, m_nLeftViewStyle);
    WriteSetting(store, K::LeftSort, m_nLeftSort);
    WriteSetting(store, K::LeftSortAscending, m_bLeftSortAscending);
    WriteSetting(store, K::LeftTraceVisible, m_bLeftTraceVisible);
    WriteSetting(store, K::LeftCurrentFolder, m_strLeftFolder);
    WriteSetting(store, K::ShowTitleBar, m_bShowTitleBar);
    WriteSetting(store, K::RightViewStyle, m_nRightViewStyle);
    WriteSetting(store, K::RightSort, m_nRightSort);
    WriteSetting(store, K::RightSortAscending, m_bRightSortAscending);
    WriteSetting(store, K::RightTraceVisible, m_bRightTraceVisible);
    WriteSetting(store, K::RightCurrentFolder, m_strRightFolder);
    WriteSetting(store, K::Email, m_strEmail);
    WriteSetting(store, K::PassiveMode, m_bPassiveMode);
    WriteSetting(store, K::CloseOnDisconnect, m_bCloseOnDisconnect);
    WriteSetting(store, K::KeepAlive, m_nKeepAlive);
    WriteSetting(store, K::SlowReplyTimeout, m_nSlowReplyTimeout);
    WriteSetting(store, K::VerifyTransfers, m_bVerifyTransfers);
    WriteSetting(store, K::KeepFileTimes, m_bKeepFileTimes);
    WriteSetting(store, K::MaxParallelJobs, m_nMaxParallelJobs);
    WriteSetting(store, K::TransferListVisible, m_bTransferListVisible);
    WriteSetting(store, K::TransferListHeight, m_nTransferListHeight);
}

bool CBivaneSettings::SaveOptions(ISettingsStore& store) const {
    WriteSetting(store, K::ConfirmCopy, m_bConfirmCopy);
    WriteSetting(store, K::ConfirmDelete, m_bConfirmDelete);
    WriteSetting(store, K::ConfirmExit, m_bConfirmExit);
    WriteSetting(store, K::ConfirmMove, m_bConfirmMove);
    WriteSetting(store, K::ShowSelAlways, m_bShowSelAlways);
    WriteSetting(store, K::SelectFolders, m_bSelectFolders);
    return store.Flush();
}
