#pragma once

#include <string>

class ISettingsStore;
class CBivaneCommandLineInfo;

// What the settings defaults need to know of the machine and the user.
struct SSettingsDefaults {
    std::string strHomeFolder; // default of both panes' folders
    std::string strEmail;      // the user's address from the environment; empty when unknown

    // $HOME (else the password database) and $EMAIL.
    static SSettingsDefaults FromEnvironment();
};

// The address sent as the password of anonymous logins when the user has given none.
inline constexpr const char* kBuiltInEmail = "bivane@example.com";

// The one in-memory copy of the application's settings. The application object holds it for the
// whole run; the frame, the panes and the options sheet read and update the members directly.
class CBivaneSettings {
public:
    bool m_bShowSelAlways = false;
    bool m_bConfirmCopy = true;
    bool m_bConfirmDelete = true;
    bool m_bConfirmExit = true;
    bool m_bConfirmMove = true;
    bool m_bSelectFolders = false;
    bool m_bShowTitleBar = true;
    int m_nLeftViewStyle = 1;
    int m_nLeftSort = 0;
    bool m_bLeftSortAscending = true;
    bool m_bLeftTraceVisible = false;
    std::string m_strLeftFolder;
    int m_nRightViewStyle = 1;
    int m_nRightSort = 0;
    bool m_bRightSortAscending = true;
    bool m_bRightTraceVisible = false;
    std::string m_strRightFolder;
    std::string m_strEmail;
    bool m_bPassiveMode = false;
    bool m_bCloseOnDisconnect = true;
    int m_nKeepAlive = 60;        // seconds, 0 = none
    int m_nSlowReplyTimeout = 60; // seconds, see SettingKeys::SlowReplyTimeout
    bool m_bVerifyTransfers = true;
    bool m_bKeepFileTimes = true;
    int m_nMaxParallelJobs = 0; // 0 = no limit
    bool m_bTransferListVisible = false;
    int m_nTransferListHeight = 0; // 0 = the list's own height (eight rows)

    // Reads every member, in the order of start-up, with the table's defaults.
    void LoadSettings(ISettingsStore& store, const SSettingsDefaults& defaults);

    // A non-empty folder given on the command line replaces the stored one.
    void ApplyCommandLine(const CBivaneCommandLineInfo& cmdInfo);

    // Writes what is kept at exit: view, sort, trace and folder of both sides, the title bars and the
    // FTP values. The confirmation and selection settings are not among them.
    void SaveSettingsAtExit(ISettingsStore& store) const;

    // Writes the confirmation and selection settings at once, as the options sheet does on OK, and
    // makes them durable. False when the store could not be written.
    bool SaveOptions(ISettingsStore& store) const;
};
