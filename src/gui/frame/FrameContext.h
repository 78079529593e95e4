#pragma once

#include "util/Texts.h"

#include <functional>

class CBivaneSettings;
class CLocalOperations;
class CMemorySitePasswords;
class CTransferJobs;
class CTrustedCertificates;
class ISettingsStore;
class ISitePasswords;

// What the main window takes from the running program, handed in by the application that makes it
// and outlives it: the settings the window reads and changes for this run (the application writes
// them back at exit), the store the bars' state, the site list and the settings sheet go to, the
// sites' passwords, the certificates the user trusts (for the FTP panes), the interface language
// (for the manual), and the program's transfer jobs and local file operations.
struct SFrameContext {
    CBivaneSettings& settings;
    ISettingsStore& store;
    // Asked for only when a site is looked up: opening the desktop keyring costs a D-Bus round trip
    // that a run which never uses a stored site should not pay.
    std::function<ISitePasswords&()> sitePasswords;
    // Passwords typed for this run only, where the keyring keeps none.
    CMemorySitePasswords& sessionPasswords;
    CTrustedCertificates* pTrusted = nullptr;
    ELanguage eLanguage = ELanguage::Chinese;
    CTransferJobs& jobs;
    CLocalOperations& localOperations;
};
