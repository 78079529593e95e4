#pragma once

#include "settings/SettingsStore.h"

class QSettings;

// The settings store of the program: QSettings, which is the registry on Windows and an INI file
// under ~/.config on Linux. Sections are QSettings groups; strings are UTF-8 on the engine's side.
class CQtSettingsStore : public ISettingsStore {
public:
    explicit CQtSettingsStore(QSettings& settings) : m_settings(settings) {}

    std::optional<int> ReadInt(std::string_view section, std::string_view key) override;
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) override;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                        std::string_view key) override;

    void WriteInt(std::string_view section, std::string_view key, int nValue) override;
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
    void WriteBinary(std::string_view section, std::string_view key,
                     const std::vector<std::uint8_t>& value) override;
    void Remove(std::string_view section, std::string_view key) override;
    bool Flush() override;

    QSettings& Settings() { return m_settings; }

private:
    QSettings& m_settings;
};
