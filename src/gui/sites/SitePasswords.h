#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Where the site manager keeps passwords; the program's one uses the desktop keyring.
class ISitePasswords {
public:
    virtual ~ISitePasswords() = default;
    virtual bool IsAvailable() = 0; // passwords can be stored at all
    virtual std::optional<QString> Read(const QString& strSite) = 0;
    virtual bool Write(const QString& strSite, const QString& strPassword) = 0;
    virtual bool Remove(const QString& strSite) = 0;
};

// Passwords held for this run only: for tests, and for a desktop without a keyring, where a password
// typed once should still serve until the program ends. bAvailable is what IsAvailable answers, so a
// test can play a desktop without a keyring.
class CMemorySitePasswords : public ISitePasswords {
public:
    explicit CMemorySitePasswords(bool bAvailable = true) : m_bAvailable(bAvailable) {}

    bool IsAvailable() override { return m_bAvailable; }
    std::optional<QString> Read(const QString& strSite) override {
        const auto it = m_passwords.constFind(strSite);
        if (it == m_passwords.constEnd())
            return std::nullopt;
        return *it;
    }
    bool Write(const QString& strSite, const QString& strPassword) override {
        m_passwords.insert(strSite, strPassword);
        return true;
    }
    bool Remove(const QString& strSite) override {
        m_passwords.remove(strSite);
        return true;
    }

    const QHash<QString, QString>& All() const { return m_passwords; }

private:
    bool m_bAvailable;
    QHash<QString, QString> m_passwords;
};
