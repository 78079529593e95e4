#include "settings/SettingsTable.h"

#include "settings/SettingsStore.h"

namespace SettingKeys {

std::span<const SSettingKey* const> All() {
    static constexpr const SSettingKey* kAll[] = {
        &ConfirmCopy,        &ConfirmDelete,
        &ConfirmExit,        &ConfirmMove,
        &ShowSelAlways,      &SelectFolders,
        &ShowTitleBar,       &LeftViewStyle,
        &LeftSort,           &LeftSortAscending,
        &LeftTraceVisible,   &LeftCurrentFolder,
        &RightViewStyle,     &RightSort,
        &RightSortAscending, &RightTraceVisible,
        &RightCurrentFolder, &Email,
        &PassiveMode,        &CloseOnDisconnect,
        &ShowDriveBar,       &HideProgressDlg,
        &LastFtpVisit,       &FtpSites,
        &Language,           &ToolbarShowTextLabels,
        &ToolbarLargeIcons,  &ToolbarLayout,
        &BarState,           &KeepAlive,
        &VerifyTransfers,    &KeepFileTimes,
        &MaxParallelJobs,    &TransferListVisible,
        &TransferListHeight, &SlowReplyTimeout,
    };
    return kAll;
}

} // namespace SettingKeys

int ReadSettingInt(ISettingsStore& store, const SSettingKey& key) {
    std::optional<int> value = store.ReadInt(key.pszSection, key.pszKey);
    if (!value || *value < key.nMin || *value > key.nMax)
        return key.nDefault;
    return *value;
}

bool ReadSettingFlag(ISettingsStore& store, const SSettingKey& key) {
    // Any number other than 0 is on, as the registry's Boolean values always were.
    return store.ReadInt(key.pszSection, key.pszKey).value_or(key.nDefault) != 0;
}

std::string ReadSettingString(ISettingsStore& store, const SSettingKey& key, const std::string& fallback) {
    return store.ReadString(key.pszSection, key.pszKey).value_or(fallback);
}

std::string ReadSettingString(ISettingsStore& store, const SSettingKey& key) {
    return ReadSettingString(store, key, key.pszDefault);
}

void WriteSetting(ISettingsStore& store, const SSettingKey& key, int nValue) {
    store.WriteInt(key.pszSection, key.pszKey, nValue);
}

void WriteSetting(ISettingsStore& store, const SSettingKey& key, const std::string& value) {
    store.WriteString(key.pszSection, key.pszKey, value);
}
