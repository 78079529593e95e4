#include "app/QtSettingsStore.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace {
QString KeyPath(std::string_view section, std::string_view key) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
           QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}
} // namespace

std::optional<int> CQtSettingsStore::ReadInt(std::string_view section, std::string_view key) {
    QVariant value = m_settings.value(KeyPath(section, key));
    if (!value.isValid())
        return std::nullopt;
    bool bOk = false;
    int nValue = value.toInt(&bOk);
    if (!bOk)
        return std::nullopt;
    return nValue;
}

std::optional<std::string> CQtSettingsStore::ReadString(std::string_view section, std::string_view key) {
    QVariant value = m_settings.value(KeyPath(section, key));
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::vector<std::uint8_t>> CQtSettingsStore::ReadBinary(std::string_view section,
                                                                      std::string_view key) {
    QVariant value = m_settings.value(KeyPath(section, key));
    if (!value.isValid() || !value.canConvert<QByteArray>())
        return std::nullopt;
    QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void CQtSettingsStore::WriteInt(std::string_view section, std::string_view key, int nValue) {
    m_settings.setValue(KeyPath(section, key), nValue);
}

void CQtSettingsStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    m_settings.setValue(KeyPath(section, key),
                        QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void CQtSettingsStore::WriteBinary(std::string_view section, std::string_view key,
                                   const std::vector<std::uint8_t>& value) {
    m_settings.setValue(KeyPath(section, key), QByteArray(reinterpret_cast<const char*>(value.data()),
                                                          static_cast<qsizetype>(value.size())));
}

void CQtSettingsStore::Remove(std::string_view section, std::string_view key) {
    m_settings.remove(KeyPath(section, key));
}

bool CQtSettingsStore::Flush() {
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}
