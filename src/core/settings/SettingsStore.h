#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Where the settings live. The program's store is QSettings("Kestavo", "Volmar Bivane") on the window
// side; the engine and its tests see only this interface.
//
// A read returns nothing when the value is missing or cannot be read as the asked type, so that the
// caller falls back to the key's default.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    virtual std::optional<int> ReadInt(std::string_view section, std::string_view key) = 0;
    virtual std::optional<std::string> ReadString(std::string_view section, std::string_view key) = 0;
    virtual std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                                std::string_view key) = 0;

    virtual void WriteInt(std::string_view section, std::string_view key, int nValue) = 0;
    virtual void WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;
    virtual void WriteBinary(std::string_view section, std::string_view key,
                             const std::vector<std::uint8_t>& value) = 0;
    virtual void Remove(std::string_view section, std::string_view key) = 0;

    // Makes what was written so far durable. False when the store could not be written.
    virtual bool Flush() = 0;
};

// A store held in memory: for the command-line tool and for tests.
class CMemorySettingsStore : public ISettingsStore {
public:
    using Value = std::variant<int, std::string, std::vector<std::uint8_t>>;

    std::optional<int> ReadInt(std::string_view section, std::string_view key) override;
    std::optional<std::string> ReadString(std::string_view section, std::string_view key) override;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                        std::string_view key) override;

    void WriteInt(std::string_view section, std::string_view key, int nValue) override;
    void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
    void WriteBinary(std::string_view section, std::string_view key,
                     const std::vector<std::uint8_t>& value) override;
    void Remove(std::string_view section, std::string_view key) override;
    bool Flush() override { return true; }

    bool Contains(std::string_view section, std::string_view key) const;
    std::size_t Size() const { return m_values.size(); }

private:
    const Value* Find(std::string_view section, std::string_view key) const;

    std::map<std::pair<std::string, std::string>, Value, std::less<>> m_values;
};
