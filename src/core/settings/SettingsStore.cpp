#include "settings/SettingsStore.h"

namespace {
std::pair<std::string, std::string> MakeKey(std::string_view section, std::string_view key) {
    return {std::string(section), std::string(key)};
}
} // namespace

const CMemorySettingsStore::Value* CMemorySettingsStore::Find(std::string_view section,
                                                              std::string_view key) const {
    auto it = m_values.find(MakeKey(section, key));
    return it == m_values.end() ? nullptr : &it->second;
}

bool CMemorySettingsStore::Contains(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

std::optional<int> CMemorySettingsStore::ReadInt(std::string_view section, std::string_view key) {
    const Value* pValue = Find(section, key);
    if (pValue == nullptr || !std::holds_alternative<int>(*pValue))
        return std::nullopt;
    return std::get<int>(*pValue);
}

std::optional<std::string> CMemorySettingsStore::ReadString(std::string_view section, std::string_view key) {
    const Value* pValue = Find(section, key);
    if (pValue == nullptr || !std::holds_alternative<std::string>(*pValue))
        return std::nullopt;
    return std::get<std::string>(*pValue);
}

std::optional<std::vector<std::uint8_t>> CMemorySettingsStore::ReadBinary(std::string_view section,
                                                                          std::string_view key) {
    const Value* pValue = Find(section, key);
    if (pValue == nullptr || !std::holds_alternative<std::vector<std::uint8_t>>(*pValue))
        return std::nullopt;
    return std::get<std::vector<std::uint8_t>>(*pValue);
}

void CMemorySettingsStore::WriteInt(std::string_view section, std::string_view key, int nValue) {
    m_values[MakeKey(section, key)] = nValue;
}

void CMemorySettingsStore::WriteString(std::string_view section, std::string_view key,
                                       std::string_view value) {
    m_values[MakeKey(section, key)] = std::string(value);
}

void CMemorySettingsStore::WriteBinary(std::string_view section, std::string_view key,
                                       const std::vector<std::uint8_t>& value) {
    m_values[MakeKey(section, key)] = value;
}

void CMemorySettingsStore::Remove(std::string_view section, std::string_view key) {
    m_values.erase(MakeKey(section, key));
}
