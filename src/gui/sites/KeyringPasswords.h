#pragma once

#include "sites/SitePasswords.h"

#include <QString>

#include <optional>

// The sites' passwords in the desktop keyring (the Secret Service, through QtKeychain): service
// "Volmar Bivane", one entry per site name. The keyring answers asynchronously over D-Bus; each call
// here waits for its answer, running the event loop, for a few seconds at most, so that a keyring that
// hangs (a prompt nobody sees) cannot hang the program.
//
// Whether a keyring can be used at all is learnt by writing a probe entry once: QtKeychain gives the
// same error for "no keyring installed", "no session bus" and "locked and refused".
class CKeyringPasswords : public ISitePasswords {
public:
    explicit CKeyringPasswords(QString strService = QStringLiteral("Volmar Bivane"));

    bool IsAvailable() override;
    std::optional<QString> Read(const QString& strSite) override;
    bool Write(const QString& strSite, const QString& strPassword) override;
    bool Remove(const QString& strSite) override;

    // How long one request may take.
    static constexpr int kTimeoutMs = 5000;

private:
    QString m_strService;
    std::optional<bool> m_bAvailable;
};
