#pragma once

#include <optional>
#include <span>
#include <string>

class ISettingsStore;

// Every settings key of the program, with its section, type and default. Whoever reads or writes a
// setting names it through one of these, so a key's spelling and default exist once.

enum class ESettingType {
    Integer, // a number; nMin..nMax is the range a stored value must lie in to be used
    String,
    Binary,
};

// Defaults that depend on the machine the program runs on.
enum class EDefaultSource {
    Fixed,        // nDefault / pszDefault
    HomeFolder,   // the user's home folder
    EmailAddress, // $EMAIL when set, else the built-in address
};

enum class EWrittenBy {
    Exit,    // copied from the members at exit
    Options, // written at once when the options sheet closes with OK
    Owner,   // read and written by the part of the program that owns it
    Never,   // read only
};

struct SSettingKey {
    const char* pszSection;
    const char* pszKey;
    ESettingType eType;
    int nDefault = 0;
    int nMin = 0;
    int nMax = 0;
    const char* pszDefault = "";
    EDefaultSource eDefault = EDefaultSource::Fixed;
    EWrittenBy eWrittenBy = EWrittenBy::Owner;
};

namespace SettingKeys {

inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kToolbarState = "ToolbarState";
inline constexpr const char* kGeneral = "General";

constexpr SSettingKey Flag(const char* pszKey, int nDefault, EWrittenBy eWrittenBy,
                           const char* pszSection = kSettings) {
    return {pszSection, pszKey, ESettingType::Integer, nDefault, 0, 1, "", EDefaultSource::Fixed, eWrittenBy};
}
constexpr SSettingKey Choice(const char* pszKey, int nDefault, int nMax) {
    return {kSettings, pszKey, ESettingType::Integer, nDefault,        0,
            nMax,      "",     EDefaultSource::Fixed, EWrittenBy::Exit};
}
constexpr SSettingKey Text(const char* pszKey, EDefaultSource eDefault, EWrittenBy eWrittenBy,
                           const char* pszDefault = "") {
    return {kSettings, pszKey, ESettingType::String, 0, 0, 0, pszDefault, eDefault, eWrittenBy};
}
constexpr SSettingKey Bytes(const char* pszSection, const char* pszKey) {
    return {pszSection, pszKey, ESettingType::Binary, 0, 0, 0, "", EDefaultSource::Fixed, EWrittenBy::Owner};
}

inline constexpr SSettingKey ConfirmCopy = Flag("ConfirmCopy", 1, EWrittenBy::Options);
inline constexpr SSettingKey ConfirmDelete = Flag("ConfirmDelete", 1, EWrittenBy::Options);
inline constexpr SSettingKey ConfirmExit = Flag("ConfirmExit", 1, EWrittenBy::Options);
inline constexpr SSettingKey ConfirmMove = Flag("ConfirmMove", 1, EWrittenBy::Options);
inline constexpr SSettingKey ShowSelAlways = Flag("ShowSelAlways", 0, EWrittenBy::Options);
inline constexpr SSettingKey SelectFolders = Flag("SelectFolders", 0, EWrittenBy::Options);
inline constexpr SSettingKey ShowTitleBar = Flag("ShowTitleBar", 1, EWrittenBy::Exit);
// View styles: 0 small icons, 1 large icons, 2 list, 3 details. Sort: 0 name, 1 size, 2 type, 3 date.
inline constexpr SSettingKey LeftViewStyle = Choice("LeftViewStyle", 1, 3);
inline constexpr SSettingKey LeftSort = Choice("LeftSort", 0, 3);
inline constexpr SSettingKey LeftSortAscending = Flag("LeftSortAscending", 1, EWrittenBy::Exit);
inline constexpr SSettingKey LeftTraceVisible = Flag("LeftTraceVisible", 0, EWrittenBy::Exit);
inline constexpr SSettingKey LeftCurrentFolder =
    Text("LeftCurrentFolder", EDefaultSource::HomeFolder, EWrittenBy::Exit);
inline constexpr SSettingKey RightViewStyle = Choice("RightViewStyle", 1, 3);
inline constexpr SSettingKey RightSort = Choice("RightSort", 0, 3);
inline constexpr SSettingKey RightSortAscending = Flag("RightSortAscending", 1, EWrittenBy::Exit);
inline constexpr SSettingKey RightTraceVisible = Flag("RightTraceVisible", 0, EWrittenBy::Exit);
inline constexpr SSettingKey RightCurrentFolder =
    Text("RightCurrentFolder", EDefaultSource::HomeFolder, EWrittenBy::Exit);
inline constexpr SSettingKey Email = Text("Email", EDefaultSource::EmailAddress, EWrittenBy::Exit);
inline constexpr SSettingKey PassiveMode = Flag("PassiveMode", 0, EWrittenBy::Exit);
inline constexpr SSettingKey CloseOnDisconnect = Flag("CloseOnDisconnect", 1, EWrittenBy::Exit);
// Seconds an idle FTP pane's login waits before it sends NOOP, so that it is not dropped; 0 sends none.
inline constexpr SSettingKey KeepAlive = Choice("KeepAlive", 60, 3600);
// Seconds to wait for the replies that come when the server has done its work (the one after the
// data, a checksum of a file, the answer to the password); at least 60 (kMinSlowReply).
inline constexpr SSettingKey SlowReplyTimeout = Choice("SlowReplyTimeout", 60, 3600);
inline constexpr int kMinSlowReply = 60;
// Each copied file is compared with its source where the server can tell (a checksum, else the size).
inline constexpr SSettingKey VerifyTransfers = Flag("VerifyTransfers", 1, EWrittenBy::Exit);
// Copied files get their source's modification time.
inline constexpr SSettingKey KeepFileTimes = Flag("KeepFileTimes", 1, EWrittenBy::Exit);
// How many transfer jobs run at once; 0 for no limit. Later jobs wait for their turn.
inline constexpr SSettingKey MaxParallelJobs = Choice("MaxParallelJobs", 0, 16);
// The transfer list under the panes: shown or not, and its height in pixels (0: tall enough for eight
// rows in the window's font, as a first start has it).
inline constexpr SSettingKey TransferListVisible = Flag("TransferListVisible", 0, EWrittenBy::Exit);
inline constexpr SSettingKey TransferListHeight = Choice("TransferListHeight", 0, 4000);
inline constexpr SSettingKey ShowDriveBar = Flag("ShowDriveBar", 1, EWrittenBy::Owner);
inline constexpr SSettingKey HideProgressDlg = Flag("HideProgressDlg", 0, EWrittenBy::Never);
inline constexpr SSettingKey LastFtpVisit = Text("LastFtpVisit", EDefaultSource::Fixed, EWrittenBy::Owner);
// The stored site list; its byte format limits it to 4095 bytes.
inline constexpr SSettingKey FtpSites = Bytes(kSettings, "FtpSites");
// The options of the stored sites that "FtpSites" has no field for (its byte format stays as it is):
// one line per site, see SiteList.h.
inline constexpr SSettingKey FtpSiteOptions =
    Text("FtpSiteOptions", EDefaultSource::Fixed, EWrittenBy::Owner);
// The interface language: "zh_TW", "en", or empty to follow the user's locale. Chosen on the options
// sheet and read only at start-up.
inline constexpr SSettingKey Language = Text("Language", EDefaultSource::Fixed, EWrittenBy::Options);
inline constexpr SSettingKey ToolbarShowTextLabels =
    Flag("Toolbar1ShowTextLabels", 1, EWrittenBy::Owner, kToolbarState);
inline constexpr SSettingKey ToolbarLargeIcons =
    Flag("Toolbar1LargeIcons", 1, EWrittenBy::Owner, kToolbarState);
inline constexpr SSettingKey ToolbarLayout = Bytes(kToolbarState, "Toolbar1");
// Positions and visibility of the main window's bars (QMainWindow::saveState).
inline constexpr SSettingKey BarState = Bytes(kGeneral, "State");

// All of the above, for listing and checking.
std::span<const SSettingKey* const> All();

} // namespace SettingKeys

// Integer reads: a missing value, or one outside the key's range, gives the default.
int ReadSettingInt(ISettingsStore& store, const SSettingKey& key);
// Flags: a missing value gives the default; any stored number other than 0 is on.
bool ReadSettingFlag(ISettingsStore& store, const SSettingKey& key);
// String reads: a missing value gives `fallback` (the key's default, resolved by the caller for
// the keys whose default depends on the machine).
std::string ReadSettingString(ISettingsStore& store, const SSettingKey& key, const std::string& fallback);
std::string ReadSettingString(ISettingsStore& store, const SSettingKey& key);

void WriteSetting(ISettingsStore& store, const SSettingKey& key, int nValue);
void WriteSetting(ISettingsStore& store, const SSettingKey& key, const std::string& value);
